/*
 * Connects the editor window to the plugin controller: it translates between the window's control
 * numbers and parameter ids, maps meter readings to positions, and attaches to and detaches from
 * the window. One table, controls, serves both directions of the translation. initializeGUIControl
 * registers this object with the window's parts and hands over the panel layout; detachControls
 * undoes the registrations and has to run before the object goes away, which the destructor
 * ensures through releaseGUIControl.
 */
#include <products_meldra/meldra_panel.h>
#include <products_meldra/rmeldra_widget_proxy.h>

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>

#include <frame_view/ijox_display_manager.h>
#include <frame_view/ijox_gui_control.h>
#include <frame_view/ijox_gui_window.h>
#include <frame_view/ijox_meter_listener.h>
#include <frame_view/ijox_panel_view.h>

#include <plugin_controller/iplugin_controller.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/param_ids.h>
#include <plugin_model/param_conversions.h>

#include <algorithm>

namespace JOX {

namespace {


/// One control of a channel strip: the row behind it, whether its parameter
/// is the channel's own (else the master section's or the container's, on
/// channel 0).
struct ControlRow {
    std::uint32_t control;
    // The parameter id on channel 0. With perChannel set, channel c has it at c * ChannelStride +
    // row.
    std::uint32_t row;
    bool perChannel;
};

// No control and no row occurs twice, so rowOfControl and rowOfParam undo each other. Both stop at
// the first match, so a duplicate would hide the later entry. The order of entries does not matter
// to them.
constexpr ControlRow controls[] = {
    {1, 10, true},   {2, 1, false},   {3, 12, true},   {4, 2, false},
    {6, 13, true},    {7, 131, false},  {8, 132, false},  {10, 4, false},
    {11, 5, false},  {13, 3, false},  {22, 9, true},   {25, 14, true},
    {29, 129, false}, {35, 19, true}, {52, 11, true},  {53, 16, true},
    {55, 0, false},  {56, 15, true},   {57, 130, false}, {58, 17, true},
    {59, 6, false},  {60, 7, false},  {61, 8, false},  {62, 18, true},
    {75, 52, true},
};

const ControlRow* rowOfControl(std::uint32_t control)
{
    for (const auto& row : controls)
        if (row.control == control)
            return &row;
    return nullptr;
}

const ControlRow* rowOfParam(std::uint32_t row)
{
    for (const auto& entry : controls)
        if (entry.row == row)
            return &entry;
    return nullptr;
}

/// One linear segment of a meter curve: readings [from, to] to positions
/// [low, high].
struct MeterSegment {
    double from, to;
    float low, high;
};

// Needs at least one segment, in ascending order. The first segment that ends at or above the
// reading decides: on the vu curve 27 falls in 19 to 35 and gives 0.25 + 0.25 * 8 / 16 = 0.375,
// while 18.5 lies between two segments and gives 0.25.
float onCurve(const MeterSegment* segments, std::size_t count, double reading)
{
    for (std::size_t i = 0; i < count; ++i) {
        const MeterSegment& s = segments[i];
        if (reading <= s.to) {
            if (reading <= s.from)
                return s.low; // between segments the position holds
            return static_cast<float>(s.low + (s.high - s.low) * (reading - s.from) / (s.to - s.from));
        }
    }
    return segments[count - 1].high;
}

} // namespace

RMeldraWidgetProxy::RMeldraWidgetProxy(IPluginController* controller)
    : DefaultGUIEditor(nullptr)
{
    // A proxy made without a controller (the AAX editor) registers nothing
    // until one is attached.
    if (controller != nullptr)
        attachController(controller);
}

// releaseGUIControl comes first because it still needs displayManager_ to remove this object as
// its decorator; only then are the pointers dropped.
RMeldraWidgetProxy::~RMeldraWidgetProxy()
{
    JOX_TRACE_SCOPE("JOX::RMeldraWidgetProxy::~RMeldraWidgetProxy", LogLevel::Info);
    releaseGUIControl();
    displayManager_.reset();
    meterListener_.reset();
    control_.reset();
}

// Both base classes take a controller of their own, so both are set here, and releaseGUIControl
// clears both.
void RMeldraWidgetProxy::attachController(IPluginController* controller)
{
    DefaultGUIEditor::attachController(controller);
    AbstractJOXPluginControl::setController(controller);
}

// Control 22 on channel 2 gives 2 * ChannelStride + 9, while control 4 gives 2 on any channel.
// When the result is false, id is left as it was.
bool RMeldraWidgetProxy::controlToParamId(std::uint32_t control, std::uint32_t channel, std::uint32_t& id)
{
    const ControlRow* row = rowOfControl(control);
    if (row == nullptr)
        return false;
    id = row->perChannel ? channel * ParamIds::ChannelStride + row->row : row->row;
    return true;
}

// Expects a row, so a caller with a full id first takes the channel off with % ChannelStride.
bool RMeldraWidgetProxy::paramIdToControl(std::uint32_t row, std::uint32_t& control)
{
    const ControlRow* entry = rowOfParam(row);
    if (entry == nullptr)
        return false;
    control = entry->control;
    return true;
}

// These are the controls the panel shows as knobs. A knob added there gets no acceleration until
// it is listed here too.
bool RMeldraWidgetProxy::hasStepAcceleration(std::uint32_t control)
{
    return control == 1 || control == 4 || control == 13 || control == 22 || control == 25 || control == 55;
}

// kind is the panel's meter number: 0 for the strips, 1 for master, 6 for output. Readings are
// clamped to 0 to 80, the range of the VU row, and any other kind stays at 0. Each segment starts
// at the position where the one before ended, so the display does not jump.
float RMeldraWidgetProxy::meterToDisplay(double reading, std::uint32_t kind)
{
    static constexpr MeterSegment vu[] = {
        {0, 18, 0.0f, 0.25f}, {19, 35, 0.25f, 0.5f}, {36, 57, 0.5f, 0.75f}, {58, 80, 0.75f, 1.0f}};
    static constexpr MeterSegment master[] = {
        {0, 18, 0.0f, 0.115f}, {18, 40, 0.115f, 0.415f}, {40, 57, 0.415f, 0.645f}, {57, 80, 0.645f, 1.0f}};
    static constexpr MeterSegment output[] = {
        {0, 20, 0.0f, 0.3f}, {20, 40, 0.3f, 0.52f}, {40, 60, 0.52f, 0.75f}, {60, 80, 0.75f, 1.0f}};
    const double r = std::clamp(reading, 0.0, 80.0);
    switch (kind) {
    case 0: return onCurve(vu, std::size(vu), r);
    case 1: return onCurve(master, std::size(master), r);
    case 6: return onCurve(output, std::size(output), r);
    default: return 0.0f;
    }
}

std::uint32_t RMeldraWidgetProxy::faderChannels() const
{
    // The tables hold 16 channels whatever the container reports.
    return std::min(channelCount_, FaderChannels);
}

bool RMeldraWidgetProxy::describe(std::uint32_t id, DefaultParameterConfig& description) const
{
    IPluginController* c = controller();
    return c != nullptr && c->getParameterConfig(id, description);
}

// Does not test the controller, so callers have to know that there is one: sendPlain learns it
// from describe, and setHostParam tests for it.
void RMeldraWidgetProxy::send(std::uint32_t id, double normalized)
{
    IPluginController* c = controller();
    (void)c->setParamNormalizedEntry(id, normalized, true, true, false);
    (void)c->performParamEdit(id, normalized);
}

void RMeldraWidgetProxy::sendPlain(std::uint32_t id, double plain)
{
    DefaultParameterConfig description;
    if (describe(id, description))
        send(id, plainToNormalized(description, plain, true));
}

// Controls 22 and 25 drive Level and Volume Trim, the finest rows of the product table with 2600
// and 600 steps. A delta of 1 becomes 20 and 4 for them before the base class handles it.
void RMeldraWidgetProxy::onMouseEvent(std::uint32_t channel, std::uint32_t control, float delta, bool withEdit)
{
    if (control == 22)
        delta *= 20.0f;
    else if (control == 25)
        delta *= 4.0f;
    AbstractJOXPluginControl::onMouseEvent(channel, control, delta, withEdit);
}

bool RMeldraWidgetProxy::resolveParam(std::uint32_t control, std::uint32_t channel, std::uint32_t& paramId)
{
    return controlToParamId(control, channel, paramId);
}

// The grouped controls OutputLink and MasterFader stand for several parameters and have no row, so
// resolveParam fails for them; setHostParam knows how to move them.
void RMeldraWidgetProxy::onUnresolved(std::uint32_t channel, std::uint32_t control, float value)
{
    setHostParam(channel, control, value);
}

std::uint32_t RMeldraWidgetProxy::toParamId(std::uint32_t channel, std::uint32_t control)
{
    std::uint32_t id = 0;
    return controlToParamId(control, channel, id) ? id : NoParam;
}

// The window's parts receive this object as a raw pointer. Either argument may be null, and its
// registrations are then skipped.
void RMeldraWidgetProxy::initializeGUIControl(std::shared_ptr<IJOXGUIControl> control,
                                              std::shared_ptr<IJOXGUIWindow> window)
{
    control_ = std::move(control);
    if (control_) {
        control_->registerControlListener(this);
        control_->registerParamConverter(this);
        control_->registerDisplayDecorator(this);
        control_->registerMouseEventListener(this);
    }
    AbstractJOXPluginControl::setController(controller());
    if (window) {
        // A window that does not implement IJOXPanelView gives null here and goes without the
        // layout; the rest of the setup still runs.
        if (auto panel = std::dynamic_pointer_cast<IJOXPanelView>(window))
            panel->setPanelLayout(meldraPanel());
        displayManager_ = window->getDisplayManager();
        if (displayManager_)
            displayManager_->registerDisplayDecorator(this);
        meterListener_ = window->getMeterListener();
        setAppView(window);
    }
    if (IPluginController* c = controller())
        if (IParamContainer* container = c->getParamContainer())
            channelCount_ = container->getChannelCount();
}

void RMeldraWidgetProxy::detachControls()
{
    // Null after dropGUIControl, so a later releaseGUIControl does not unregister a second time.
    if (!control_)
        return;
    // After this the window calls none of this proxy's interfaces.
    control_->registerControlListener(nullptr);
    control_->registerParamConverter(nullptr);
    control_->registerDisplayDecorator(nullptr);
    control_->registerMouseEventListener(nullptr);
    if (displayManager_)
        displayManager_->registerDisplayDecorator(nullptr);
}

void RMeldraWidgetProxy::dropGUIControl()
{
    detachControls();
    control_.reset();
}

// The order matters: this object is unregistered while the control still exists, then the window
// is destroyed, and the controller pointers are cleared last because the updater and the notify
// manager are unregistered through them.
void RMeldraWidgetProxy::releaseGUIControl()
{
    JOX_TRACE_SCOPE("JOX::RMeldraWidgetProxy::releaseGUIControl", LogLevel::Info);
    detachControls();
    destroyDefaultGUI();
    control_.reset();
    if (IPluginController* c = controller()) {
        c->unregisterGUIUpdater();
        c->unregisterNotifyManager();
        DefaultGUIEditor::controller_ = nullptr;
        AbstractJOXPluginControl::setController(nullptr);
    }
}

} // namespace JOX
