/*
 * Translates between the numbering of an editor window and parameter ids, in both directions.
 * Edits enter through setBandParam and setHostParam, are looked up in constant tables, converted
 * to normalized values and passed to the controller by send. Values from the controller arrive at
 * updateGUIParameter, which splits the tag, feeds the meters and sets either an EQ band or a
 * control. The text and conversion methods use the same tables. The constructor registers with the
 * controller, initializeGUIControl must attach a window before updates have an effect, and
 * releaseGUIControl undoes both.
 */
#include <products_crestor/crestor_panel.h>
#include <products_crestor/rvelmara_widget_proxy.h>

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>

#include <frame_view/ijox_gui_control.h>
#include <frame_view/ijox_gui_window.h>
#include <frame_view/ijox_meter_listener.h>
#include <frame_view/ijox_panel_view.h>

#include <plugin_controller/iplugin_controller.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/param_conversions.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace JOX {

namespace {

// A tag is channel * 2000 + parameter id: tag 2003 is parameter 3 on channel 1. Ids must therefore
// stay below 2000.
constexpr std::uint32_t TagStride = 2000;

/// What the window's controls show: control index, parameter, whether wheel
/// steps accelerate, decimals of the value text, and whether the control
/// exchanges the plain value (list index) instead of the normalized one.
struct ControlRow {
    std::uint32_t control;
    std::uint32_t paramId;
    bool accelerates;
    int decimals;
    bool plain;
};

// Control indices and parameter ids are separate number ranges that overlap: control 22 shows
// parameter 1, while parameter 22 sits on control 66. Both lookups below take the first match, so
// neither number may occur twice. The EQ band and high-pass parameters are left out, as bandParams
// holds them; an id must not be in both, because updateGUIParameter looks for a band first.
constexpr std::array<ControlRow, 26> controls{{
    {2, 0, false, 0, true},     {4, 28, true, 2, false},    {7, 131, false, 0, true},
    {8, 132, false, 0, true},   {15, 18, false, 0, false},  {16, 17, false, 0, true},
    {17, 13, true, 0, false},   {18, 12, true, 1, false},   {19, 15, false, 0, false},
    {20, 16, false, 0, true},   {22, 1, true, 2, false},    {23, 21, true, 0, false},
    {24, 23, true, 0, false},   {41, 138, false, 0, true},  {55, 26, true, 0, false},
    {58, 31, false, 0, false},  {59, 2, false, 0, false},   {60, 29, false, 0, false},
    {61, 30, false, 0, false},  {66, 22, false, 0, false},  {67, 20, true, 0, false},
    {68, 24, false, 0, false},  {69, 27, false, 0, false},  {70, 19, false, 0, false},
    {71, 11, false, 0, false},  {72, 14, true, 2, false},
}};

const ControlRow* rowOfControl(std::uint32_t control)
{
    for (const auto& row : controls)
        if (row.control == control)
            return &row;
    return nullptr;
}

const ControlRow* rowOfParam(std::uint32_t paramId)
{
    for (const auto& row : controls)
        if (row.paramId == paramId)
            return &row;
    return nullptr;
}

constexpr std::uint32_t NoParam = RVelmaraWidgetProxy::NoParam;

/// EQ band and value kind (0 frequency, 1 gain, 3 on/off) to parameter.
constexpr std::uint32_t bandParams[4][4] = {
    {6, 5, NoParam, 7},
    {9, 8, NoParam, 10},
    {3, NoParam, NoParam, 4},
    {25, NoParam, NoParam, NoParam},
};

// Reverse lookup in bandParams; band and kind are written only on a match. An id of NoParam is
// turned away, as it would otherwise match the first empty cell.
bool bandOf(std::uint32_t paramId, std::uint32_t& band, std::uint32_t& kind)
{
    for (std::uint32_t b = 0; b < 4; ++b)
        for (std::uint32_t k = 0; k < 4; ++k)
            if (bandParams[b][k] == paramId && paramId != NoParam) {
                band = b;
                kind = k;
                return true;
            }
    return false;
}

// Entry i is the frequency of list position i, so both arrays must keep the order and length of
// the names of parameters 6 and 9 in the parameter table.
constexpr double lowSteps[8] = {33, 60, 100, 150, 220, 300, 410, 500};
constexpr double highSteps[8] = {1800, 2800, 4100, 6000, 8200, 13000, 18000, 28000};

double nearestWhole(double value)
{
    return std::floor(value + 0.5);
}

std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

} // namespace

RVelmaraWidgetProxy::RVelmaraWidgetProxy(IPluginController* controller)
    : DefaultGUIEditor(controller)
{
    // Both base classes keep a controller of their own, so the pointer is given to each. Without a
    // controller the proxy can still be made; its edit methods then return early.
    AbstractJOXPluginControl::setController(controller);
    if (controller != nullptr) {
        controller->registerGUIUpdater(this);
        controller->registerNotifyManager(this);
    }
}

RVelmaraWidgetProxy::~RVelmaraWidgetProxy()
{
    JOX_TRACE_SCOPE("JOX::RVelmaraWidgetProxy::~RVelmaraWidgetProxy", LogLevel::Info);
    // Run here while the members still exist, so that neither window nor controller keeps a
    // pointer to the destroyed object. After an earlier release the guards inside skip the
    // unregistering.
    releaseGUIControl();
}

std::uint32_t RVelmaraWidgetProxy::getBandParamId(std::uint32_t band, std::uint32_t kind)
{
    return band < 4 && kind < 4 ? bandParams[band][kind] : NoParam;
}

std::uint32_t RVelmaraWidgetProxy::toParamId(std::uint32_t, std::uint32_t band, std::uint32_t kind)
{
    return getBandParamId(band, kind);
}

std::uint32_t RVelmaraWidgetProxy::toParamId(std::uint32_t, std::uint32_t control)
{
    const ControlRow* row = rowOfControl(control);
    return row != nullptr ? row->paramId : NoParam;
}

bool RVelmaraWidgetProxy::resolveParam(std::uint32_t control, std::uint32_t, std::uint32_t& paramId)
{
    const ControlRow* row = rowOfControl(control);
    if (row == nullptr)
        return false;
    paramId = row->paramId;
    return true;
}

void RVelmaraWidgetProxy::onUnresolved(std::uint32_t channel, std::uint32_t control, float value)
{
    // setHostParam repeats the lookup in the same table, so a control that has no row is dropped
    // there without a message.
    setHostParam(channel, control, value);
}

bool RVelmaraWidgetProxy::accelerates(std::uint32_t control)
{
    const ControlRow* row = rowOfControl(control);
    return row != nullptr && row->accelerates;
}

std::uint32_t RVelmaraWidgetProxy::controlOf(std::uint32_t paramId)
{
    const ControlRow* row = rowOfParam(paramId);
    return row != nullptr ? row->control : NoParam;
}

std::uint32_t RVelmaraWidgetProxy::nearestFrequencyIndex(std::uint32_t band, double hertz)
{
    const double* steps = band == 0 ? lowSteps : highSteps;
    // The target is rounded to whole hertz first. On the low band 80 is as far from 60 as from 100
    // and gives index 1.
    const double target = nearestWhole(hertz);
    std::uint32_t best = 0;
    for (std::uint32_t i = 1; i < 8; ++i)
        if (std::fabs(steps[i] - target) < std::fabs(steps[best] - target))
            best = i; // strictly nearer only: a tie keeps the lower index
    return best;
}

double RVelmaraWidgetProxy::frequencyOf(std::uint32_t band, std::int64_t index)
{
    if (index < 0 || index > 7)
        return 0;
    return (band == 0 ? lowSteps : highSteps)[index];
}

// Joins three straight pieces: 0 to 29 covers 0.001 to 0.25, 29 to 60 covers 0.25 to 0.5, and 60
// to 100 covers 0.5 to 0.75. A reading of 80 lands at 0.5 + 0.25 * 20 / 40 = 0.625. Readings
// outside 0 to 100 are held at the ends.
float RVelmaraWidgetProxy::gainReductionPosition(double g)
{
    if (g <= 29)
        return static_cast<float>(0.001 + 0.249 * std::max(g, 0.0) / 29);
    if (g <= 60)
        return static_cast<float>(0.25 + 0.25 * (g - 29) / 31);
    return static_cast<float>(0.5 + 0.25 * (std::min(g, 100.0) - 60) / 40);
}

void RVelmaraWidgetProxy::initializeGUIControl(std::shared_ptr<IJOXGUIControl> control,
                                               std::shared_ptr<IJOXGUIWindow> window)
{
    // A null control fails this cast too. Testing before any member changes means a refusal leaves
    // an existing attachment as it was.
    auto eq = std::dynamic_pointer_cast<IJOXGUIPEQControl>(control);
    if (!eq) {
        JOX_LOG(LogLevel::Error, "JOX::RVelmaraWidgetProxy::initializeGUIControl: the control is not an EQ control; "
                                 "nothing attached");
        return;
    }
    // Both pointers share ownership of one object seen through two interfaces, so they are set and
    // cleared together.
    eqControl_ = std::move(eq);
    control_ = std::move(control);
    control_->registerControlListener(this);
    control_->registerParamConverter(this);
    control_->registerDisplayDecorator(this);
    control_->registerMouseEventListener(this);
    eqControl_->registerEQControlListener(this);
    eqControl_->registerEQParamConverter(this);
    eqControl_->registerEQDisplayDecorator(this);
    eqControl_->registerEQMouseEventListener(this);
    AbstractJOXPluginControl::setController(DefaultGUIEditor::getController());
    setEditManager(&DefaultGUIEditor::getEditManager());
    if (window) {
        if (auto panel = std::dynamic_pointer_cast<IJOXPanelView>(window))
            panel->setPanelLayout(crestorPanel());
        meterListener_ = window->getMeterListener();
        ballistics_.setSink(meterListener_);
        setAppView(window);
    }
}

void RVelmaraWidgetProxy::releaseGUIControl()
{
    JOX_TRACE_SCOPE("JOX::RVelmaraWidgetProxy::releaseGUIControl", LogLevel::Info);
    if (eqControl_) {
        // After this the window calls none of this proxy's interfaces.
        control_->registerControlListener(nullptr);
        control_->registerParamConverter(nullptr);
        control_->registerDisplayDecorator(nullptr);
        control_->registerMouseEventListener(nullptr);
        eqControl_->registerEQControlListener(nullptr);
        eqControl_->registerEQParamConverter(nullptr);
        eqControl_->registerEQDisplayDecorator(nullptr);
        eqControl_->registerEQMouseEventListener(nullptr);
    }
    destroyDefaultGUI();
    eqControl_.reset();
    control_.reset();
    if (IPluginController* controller = DefaultGUIEditor::getController()) {
        controller->unregisterGUIUpdater();
        controller->unregisterNotifyManager();
        // Both copies of the pointer are cleared. From here on edits and refreshes return early,
        // and a later initializeGUIControl does not bring the controller back.
        DefaultGUIEditor::controller_ = nullptr;
        AbstractJOXPluginControl::setController(nullptr);
    }
}

bool RVelmaraWidgetProxy::describe(std::uint32_t id, DefaultParameterConfig& description)
{
    IPluginController* controller = DefaultGUIEditor::getController();
    return controller != nullptr && controller->getParameterConfig(id, description);
}

void RVelmaraWidgetProxy::send(std::uint32_t id, double normalized)
{
    // Does not test for null: the callers return early when there is no controller. Only the bare
    // id is passed on, so an edit addresses the same parameter whatever its channel.
    IPluginController* controller = DefaultGUIEditor::getController();
    (void)controller->setParamNormalizedEntry(id, normalized, true, true, false);
    (void)controller->performParamEdit(id, normalized);
}

bool RVelmaraWidgetProxy::setBandParam(std::uint32_t channel, std::uint32_t band, std::uint32_t kind, float value)
{
    if (DefaultGUIEditor::getController() == nullptr)
        return false;
    const std::uint32_t id = toParamId(channel, band, kind);
    JOX_LOG(LogLevel::Trace, "setBandParam, channel: " << channel << ", bandId: " << band << ", paramId: " << id
                                                       << ", valueIn: " << value);
    if (id == NoParam)
        return false;
    if (kind == 1) {
        send(id, value);
        return true;
    }
    DefaultParameterConfig description;
    // True although nothing is sent: the band and kind are known, only the description is
    // unavailable.
    if (!describe(id, description))
        return true;
    double plain = value;
    // Bands 0 and 1 send hertz, which become a list position: 230 on band 0 is nearest to 220,
    // position 4. Bands 2 and 3 send a normalized value, which is turned into whole hertz. An
    // on/off value is already plain and passes through.
    if (kind == 0) {
        if (band <= 1)
            plain = nearestFrequencyIndex(band, value);
        else
            plain = nearestWhole(normalizedToPlain(description, value, true, false));
    }
    send(id, plainToNormalized(description, plain, true));
    return true;
}

void RVelmaraWidgetProxy::setHostParam(std::uint32_t channel, std::uint32_t control, float value)
{
    if (DefaultGUIEditor::getController() == nullptr)
        return;
    std::uint32_t id = 0;
    if (!resolveParam(control, channel, id))
        return;
    JOX_LOG(LogLevel::Trace, "setHostParam, channel: " << channel << ", paramId: " << id << ", valueIn: " << value);
    double normalized = value;
    const ControlRow* row = rowOfControl(control);
    DefaultParameterConfig description;
    // Controls marked plain send a list position, such as 2 for the third release setting, and
    // need converting. Parameter 0 is marked too but skips this, because 0 and 1 mean the same on
    // both scales.
    if (row->plain && id != 0 && describe(id, description))
        normalized = plainToNormalized(description, value, true);
    send(id, std::clamp(normalized, 0.0, 1.0));
}

bool RVelmaraWidgetProxy::notifyHostParamEdit(std::uint32_t channel, std::uint32_t control, bool editing)
{
    IPluginController* controller = DefaultGUIEditor::getController();
    if (controller == nullptr)
        return false;
    std::uint32_t id = 0;
    // An unknown control counts as handled; false is left for a missing controller or the edit
    // manager's own answer.
    if (!resolveParam(control, channel, id))
        return true;
    JOX_LOG(LogLevel::Trace, "notifyHostParamEdit, channel: " << channel << ", paramId: " << id);
    return DefaultGUIEditor::getEditManager().notifyEdit(id, editing, controller);
}

void RVelmaraWidgetProxy::setParamEditState(std::uint32_t tag, bool editing)
{
    if (!eqControl_)
        return;
    const std::uint32_t channel = tag / TagStride;
    const std::uint32_t id = tag % TagStride;
    std::uint32_t band = 0;
    std::uint32_t kind = 0;
    // The window's EQ shows no edit state of its own: band edits are seen on
    // the graph itself.
    if (bandOf(id, band, kind))
        return;
    const std::uint32_t control = controlOf(id);
    if (control != NoParam)
        control_->setControlEditState(channel, control, editing);
}

// Needs a meterListener_, which the caller checks. plain is used only for id 50, whose reading
// goes out twice: as it is and as a scale position. Ids 50, 53 and 54 also raise a peak in
// ballistics_, whose slot numbers are separate from the window's.
void RVelmaraWidgetProxy::sendMeters(std::uint32_t id, double normalized, double plain)
{
    const auto value = static_cast<float>(normalized);
    auto& meters = *meterListener_;
    switch (id) {
    case 55: meters.setMeterValue(0, 0, value); break;
    case 56: meters.setMeterValue(1, 0, value); break;
    case 57: meters.setMeterValue(0, 1, value); break;
    case 58: meters.setMeterValue(1, 1, value); break;
    case 50:
        meters.setMeterValue(0, 2, value);
        meters.setMeterValue(0, 11, gainReductionPosition(plain));
        ballistics_.raisePeak(2, value);
        break;
    case 51: meters.setMeterValue(0, 5, value); break;
    case 52: meters.setMeterValue(0, 6, value); break;
    case 53:
        meters.setMeterValue(0, 12, value);
        ballistics_.raisePeak(0, value);
        break;
    case 54:
        meters.setMeterValue(1, 12, value);
        ballistics_.raisePeak(1, value);
        break;
    default: break;
    }
}

void RVelmaraWidgetProxy::updateGUIParameter(std::uint32_t tag, double normalized)
{
    if (!eqControl_)
        return;
    const std::uint32_t channel = tag / TagStride;
    const std::uint32_t id = tag % TagStride;
    DefaultParameterConfig description;
    const bool described = describe(id, description);
    const double plain = described ? normalizedToPlain(description, normalized, true, false) : 0.0;
    // A solitary parameter is shown from channel 0 only. The product's table marks each row
    // solitary, so an update with tag 2001 ends here.
    if (described && description.isSolitary() && channel != 0)
        return;
    if (meterListener_)
        sendMeters(id, normalized, plain);
    std::uint32_t band = 0;
    std::uint32_t kind = 0;
    // Mirrors setBandParam, so that the window gets back the form of value it sends: hertz for the
    // listed frequencies (position 4 on band 0 gives 220), normalized for gain and the high-pass
    // bands, 0 or 1 for on/off.
    if (bandOf(id, band, kind)) {
        double value = normalized;
        if (kind == 0 && (id == 6 || id == 9))
            value = frequencyOf(band, static_cast<std::int64_t>(plain));
        else if (kind == 3)
            value = plain;
        eqControl_->setBandValue(channel, band, kind, static_cast<float>(value));
    } else if (const ControlRow* row = rowOfParam(id)) {
        std::string text;
        (void)getValueText(channel, row->control, normalized, text);
        // Bypass covers both channels, so both copies of the control follow a single update.
        if (id == 0) {
            control_->setControlValue(0, row->control, static_cast<float>(plain), text);
            control_->setControlValue(1, row->control, static_cast<float>(plain), text);
        } else {
            control_->setControlValue(channel, row->control, static_cast<float>(row->plain ? plain : normalized),
                                      text);
        }
    }
    JOX_LOG(LogLevel::Trace, "GUI UPDATE tag: " << tag << ", value: " << normalized << ", valueHumanRaw: " << plain);
}

void RVelmaraWidgetProxy::refreshParameter(std::uint32_t tag)
{
    IPluginController* controller = DefaultGUIEditor::getController();
    if (controller != nullptr && eqControl_)
        updateGUIParameter(tag, controller->getParamNormalized(tag));
}

void RVelmaraWidgetProxy::updateMeters()
{
    // Only moves the ballistics on; the readings themselves come in through updateGUIParameter.
    if (meterListener_)
        ballistics_.tick();
}

bool RVelmaraWidgetProxy::getBandValueText(std::uint32_t, std::uint32_t band, std::uint32_t kind, double normalized,
                                           std::string& text)
{
    const std::uint32_t id = getBandParamId(band, kind);
    DefaultParameterConfig description;
    if (id == NoParam || !describe(id, description))
        return false;
    const double plain = normalizedToPlain(description, normalized, true, false);
    if (kind == 0) {
        // Only an exact 0 on the two high-pass parameters reads OFF; other values are rounded to a
        // whole number.
        text = (normalized == 0.0 && (id == 3 || id == 25)) ? "OFF" : fixed(nearestWhole(plain), 0);
    } else {
        text = fixed(plain, 2);
    }
    return true;
}

bool RVelmaraWidgetProxy::getBandNormalized(std::uint32_t, std::uint32_t band, std::uint32_t kind, double plain,
                                            float& normalized)
{
    // Set first, so a false return leaves the plain number in normalized. getNormalized differs:
    // it leaves its output alone on failure.
    normalized = static_cast<float>(plain);
    const std::uint32_t id = getBandParamId(band, kind);
    DefaultParameterConfig description;
    if (id == NoParam || !describe(id, description))
        return false;
    normalized = static_cast<float>(plainToNormalized(description, plain, true));
    return true;
}

bool RVelmaraWidgetProxy::getValueText(std::uint32_t channel, std::uint32_t control, double normalized,
                                       std::string& text)
{
    std::uint32_t id = 0;
    DefaultParameterConfig description;
    if (!resolveParam(control, channel, id) || !describe(id, description))
        return false;
    // The row decides the decimals: make-up gain at 4 reads 4.00, threshold at 0 reads 0.0. A
    // failure above leaves text untouched.
    text = fixed(normalizedToPlain(description, normalized, true, false), rowOfControl(control)->decimals);
    return true;
}

bool RVelmaraWidgetProxy::getNormalized(std::uint32_t channel, std::uint32_t control, double plain, float& normalized)
{
    std::uint32_t id = 0;
    DefaultParameterConfig description;
    if (!resolveParam(control, channel, id) || !describe(id, description))
        return false;
    normalized = static_cast<float>(plainToNormalized(description, plain, true));
    return true;
}

} // namespace JOX
