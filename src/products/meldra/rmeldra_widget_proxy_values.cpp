// The widget proxy's value traffic: the window's controls to the
// controller (with the two grouped controls), the controller's values and
// meter readings to the window, and the value texts.
#include <products_meldra/rmeldra_widget_proxy.h>

#include <core/logger/log.h>

#include <frame_view/ijox_gui_control.h>
#include <frame_view/ijox_meter_listener.h>

#include <plugin_controller/iplugin_controller.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/param_conversions.h>
#include <plugin_model/param_ids.h>

#include <algorithm>
#include <cstdio>

namespace JOX {

namespace {

// Iron Output, Iron Pad and Iron exist once for the unit, on channel 0, so their rows serve
// directly as parameter ids.
constexpr std::uint32_t IronOutputId = 3;
constexpr std::uint32_t IronPadId = 4;
constexpr std::uint32_t IronId = 5;
constexpr std::uint32_t UnitModeId = 129;
// Compared with the full tag and not with the row, so only the status on channel 0 counts.
constexpr std::uint32_t ConnectionStatusId = 103;
constexpr std::uint32_t VuRow = 50;
constexpr std::uint32_t VuClipRow = 51;

/// Rows whose window value is the plain value (a list index or a stepped
/// number); every other row exchanges the normalized value.
bool plainValued(std::uint32_t row)
{
    // Applies in both directions, through setHostParam and updateGUIParameter, so a row added here
    // changes what the window sends and what it gets. Iron Pad (row 4) travels as 3 for 3 dB,
    // Level (row 9) as a fraction from 0 to 1.
    switch (row) {
    case 4:
    case 13:
    case 15:
    case 18:
    case 52:
    case 130:
    case 131:
    case 132: return true;
    default: return false;
    }
}

std::string fixedText(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

} // namespace

void RMeldraWidgetProxy::setHostParam(std::uint32_t channel, std::uint32_t control, float value)
{
    if (controller() == nullptr)
        return;
    // The two grouped controls are taken out before the lookup, because they have no row and their
    // value is a movement in steps, not a position.
    if (control == OutputLink) {
        moveOutputLink(value);
        return;
    }
    if (control == MasterFader) {
        moveMasterFader(value);
        return;
    }
    std::uint32_t id = 0;
    if (!controlToParamId(control, channel, id))
        return;
    JOX_LOG(LogLevel::Trace, "setHostParam, channel: " << channel << ", paramId: " << id << ", valueIn: " << value);
    double normalized = value;
    DefaultParameterConfig description;
    if (plainValued(id % ParamIds::ChannelStride) && describe(id, description))
        normalized = plainToNormalized(description, value, true);
    // Clamped after the conversion, so whatever the window delivers, the controller gets a value
    // from 0 to 1.
    send(id, std::clamp(normalized, 0.0, 1.0));
}

// Moves Iron Output and Iron Pad by the same whole dB, so their difference is kept. With output
// 14, pad 3 and value 3 one step is made, to 15 and 4; then output has no room and the remaining 2
// are dropped. The limit of 0.9 lets a float just short of 1 count as a step. The caller has to
// make sure there is a controller.
void RMeldraWidgetProxy::moveOutputLink(float value)
{
    IPluginController* c = controller();
    double output = c->getParamPlain(IronOutputId);
    double pad = c->getParamPlain(IronPadId);
    // With Iron off the pair stays where it is and nothing is sent.
    if (c->getParamPlain(IronId) == 0.0)
        return;
    // Whole steps: both move together while both have room.
    while (value > 0.9f && pad < 15 && output < 15) {
        output += 1;
        pad += 1;
        value -= 1;
    }
    while (value < -0.9f && pad > 0 && output > -15) {
        output -= 1;
        pad -= 1;
        value += 1;
    }
    sendPlain(IronOutputId, output);
    sendPlain(IronPadId, pad);
}

// Picks the row the master fader moves, with its step and limits: Volume Trim when the unit mode
// is not 0, otherwise Level, also when there is no controller. The limits repeat the ranges in the
// parameter table and have to follow them.
RMeldraWidgetProxy::FaderTarget RMeldraWidgetProxy::faderTarget() const
{
    IPluginController* c = controller();
    if (c != nullptr && c->getParamPlain(UnitModeId) != 0.0)
        return {14, 0.2, 5, -10};
    return {9, 1, 15, -50};
}

// Works on members_ and faderValues_, which editMasterFader(true) has to fill first. All members
// move together as long as one of them has room, so their distances are kept: Levels 14 and 10
// with value 3 become 17 and 13 in faderValues_, and the opposite movement brings back 14 and 10.
// With Volume Trim as the target the same 3 moves each by 0.6.
void RMeldraWidgetProxy::moveMasterFader(float value)
{
    const FaderTarget target = faderTarget();
    const std::uint32_t channels = faderChannels();
    const auto anyMember = [&](auto test) {
        for (std::uint32_t ch = 0; ch < channels; ++ch)
            if (members_[ch] && test(faderValues_[ch]))
                return true;
        return false;
    };
    const auto moveMembers = [&](double by) {
        for (std::uint32_t ch = 0; ch < channels; ++ch)
            if (members_[ch])
                faderValues_[ch] += by;
    };
    // Without members anyMember is false, so the loop ends at once and nothing is sent below.
    while (value > 0.9f && anyMember([&](double v) { return v < target.max; })) {
        moveMembers(target.step);
        value -= 1;
    }
    while (value < -0.9f && anyMember([&](double v) { return v > target.min; })) {
        moveMembers(-target.step);
        value += 1;
    }
    for (std::uint32_t ch = 0; ch < channels; ++ch)
        if (members_[ch])
            sendPlain(ch * ParamIds::ChannelStride + target.row, faderValues_[ch]);
}

// Opens or closes the gesture for every channel that takes part. The values are read again on both
// calls, so a gesture starts from what the controller holds and leaves no leftover beyond the
// limits behind.
bool RMeldraWidgetProxy::editMasterFader(bool editing)
{
    JOX_LOG(LogLevel::Info, "MASTER_FADER_LINK edit: " << (editing ? 1 : 0));
    IPluginController* c = controller();
    const FaderTarget target = faderTarget();
    // A trim takes part even at its minimum of -10 dB; only a Level can be left out.
    const bool trims = target.row == 14;
    for (std::uint32_t ch = 0; ch < faderChannels(); ++ch) {
        const std::uint32_t id = ch * ParamIds::ChannelStride + target.row;
        faderValues_[ch] = c->getParamPlain(id);
        // A Level at the bottom of its range stays out of the gesture.
        if (editing)
            members_[ch] = trims || c->getParamNormalized(id) > 0.0;
        // members_ is chosen at the start and kept until the end, so each channel that got a begin
        // also gets its end, even if its Level has reached the bottom in between.
        if (members_[ch])
            (void)getEditManager().notifyEdit(id, editing, c);
    }
    return true;
}

// A grouped control has to open and close the edit of every parameter it moves, since the host
// sees only the single parameters. A control that is neither in the table nor grouped has nothing
// to announce and still gives true.
bool RMeldraWidgetProxy::notifyHostParamEdit(std::uint32_t channel, std::uint32_t control, bool editing)
{
    IPluginController* c = controller();
    if (c == nullptr)
        return false;
    std::uint32_t id = 0;
    if (controlToParamId(control, channel, id)) {
        JOX_LOG(LogLevel::Trace, "notifyHostParamEdit, channel: " << channel << ", paramId: " << id);
        return getEditManager().notifyEdit(id, editing, c);
    }
    if (control == OutputLink) {
        JOX_LOG(LogLevel::Info, "OUTPUT_LINK edit: " << (editing ? 1 : 0));
        (void)getEditManager().notifyEdit(IronPadId, editing, c);
        (void)getEditManager().notifyEdit(IronOutputId, editing, c);
        return true;
    }
    if (control == MasterFader)
        return editMasterFader(editing);
    return true;
}

// Splits the id back into channel and row, the reverse of controlToParamId. Rows without a control
// are ignored.
void RMeldraWidgetProxy::setParamEditState(std::uint32_t tag, bool editing)
{
    std::uint32_t control = 0;
    if (control_ && paramIdToControl(tag % ParamIds::ChannelStride, control))
        control_->setControlEditState(tag / ParamIds::ChannelStride, control, editing);
}

// The channel part of a meter's id selects the meter: 0 to 15 are the strips, 16 and 17 the master
// clips, 18 and 19 the master pair, 20 and 21 the output pair. VU on channel 19 thus goes to entry
// 1 of kind 1, the panel's MST R. The caller has to check that meterListener_ is set.
void RMeldraWidgetProxy::sendMeters(std::uint32_t row, std::uint32_t channel, double plain)
{
    IJOXMeterListener& meters = *meterListener_;
    if (row == VuRow) {
        if (channel < 16)
            meters.setMeterValue(channel, 0, meterToDisplay(plain, 0));
        else if (channel == 18 || channel == 19)
            meters.setMeterValue(channel - 18, 1, meterToDisplay(plain, 1));
        else if (channel == 20 || channel == 21)
            meters.setMeterValue(channel - 20, 6, meterToDisplay(plain, 6));
    } else if (row == VuClipRow && (channel == 16 || channel == 17)) {
        meters.setClipState(channel - 16, 1, plain != 0.0);
    }
}

// Resets the master and output meters and both clip indicators. The strip meters are not touched
// here.
void RMeldraWidgetProxy::clearMasterMeters()
{
    for (const std::uint32_t kind : {1u, 6u})
        for (std::uint32_t meter = 0; meter < 2; ++meter)
            meterListener_->setMeterValue(meter, kind, 0.0f);
    meterListener_->setClipState(0, 1, false);
    meterListener_->setClipState(1, 1, false);
}

void RMeldraWidgetProxy::updateGUIParameter(std::uint32_t tag, double normalized)
{
    if (!control_)
        return;
    const std::uint32_t row = tag % ParamIds::ChannelStride;
    const std::uint32_t channel = tag / ParamIds::ChannelStride;
    DefaultParameterConfig description;
    // Looked up by row, so the description of channel 0 serves every channel, also the meter
    // channels 16 to 21 beyond the strips. Without a description the plain value counts as 0.
    const bool described = describe(row, description);
    const double plain = described ? normalizedToPlain(description, normalized, true, false) : 0.0;
    // A unit-wide row has its one value on channel 0; a copy for another channel must not
    // overwrite the control.
    if (described && description.isSolitary() && channel != 0)
        return;
    if (meterListener_) {
        sendMeters(row, channel, plain);
        if (tag == ConnectionStatusId && plain != 0.0)
            clearMasterMeters();
    }
    std::uint32_t control = 0;
    // Meter rows have no control, so their updates end before this. If no text can be made, the
    // control still gets its value, with an empty text.
    if (paramIdToControl(row, control)) {
        std::string text;
        (void)getValueText(channel, control, normalized, text);
        control_->setControlValue(channel, control, static_cast<float>(plainValued(row) ? plain : normalized), text);
    }
    JOX_LOG(LogLevel::Trace, "GUI UPDATE tag: " << tag << ", value: " << normalized << ", valueHumanRaw: " << plain);
}

// Reads the current value from the controller and sends it down the same path as a change reported
// by it.
void RMeldraWidgetProxy::refreshGUIParameter(std::uint32_t tag)
{
    IPluginController* c = controller();
    if (c != nullptr && control_)
        updateGUIParameter(tag, c->getParamNormalized(tag));
}

// The bottom of Level reads MUTE instead of -50.00. Controls 1, 55 and 75 have whole-number steps
// and are shown without decimals, the others with two, such as -3.50. When the result is false,
// text is left as it was.
bool RMeldraWidgetProxy::getValueText(std::uint32_t channel, std::uint32_t control, double normalized,
                                      std::string& text)
{
    std::uint32_t id = 0;
    DefaultParameterConfig description;
    if (!controlToParamId(control, channel, id) || !describe(id, description))
        return false;
    const double plain = normalizedToPlain(description, normalized, true, false);
    if (control == 10)
        text = fixedText(normalized, 2); // the window already holds the plain pad
    else if (control == 22 && plain == description.getMin())
        text = "MUTE";
    else
        text = fixedText(plain, control == 1 || control == 55 || control == 75 ? 0 : 2);
    return true;
}

// For control 10 the plain number is passed through, so 3 stays 3; getValueText likewise prints
// that control's number unconverted. The two have to change together.
bool RMeldraWidgetProxy::getNormalized(std::uint32_t channel, std::uint32_t control, double plain, float& normalized)
{
    std::uint32_t id = 0;
    DefaultParameterConfig description;
    if (!controlToParamId(control, channel, id) || !describe(id, description))
        return false;
    normalized = static_cast<float>(control == 10 ? plain : plainToNormalized(description, plain, true));
    return true;
}

} // namespace JOX
