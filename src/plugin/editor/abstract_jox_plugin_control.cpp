/*
 * Turns mouse and wheel movement on editor controls into parameter changes at the controller. An
 * event is first resolved to a parameter id, then the step size is set, and stepParameter moves
 * the value in the unit's own steps and writes it back, if wanted inside an edit. Quick turns in
 * one direction make the step grow. The direction and the count behind this are shared by all
 * controls, while step size and time of the last event belong to each object.
 */
#include <plugin_editor/abstract_jox_plugin_control.h>

#include "unit_steps_p.h"

#include <plugin_editor/default_gui_editor.h>
#include <plugin_editor/plugin_gui_edit_manager.h>

#include <core/logger/log.h>
#include <os/iclock.h>
#include <plugin_controller/iplugin_controller.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace JOX {

namespace {

// The id that toParamId gives for a combination without a parameter. Callers must test for it
// before they use the id.
constexpr std::uint32_t NoParam = 99;
constexpr std::int64_t FastEventNs = 100'000'000;

// Shared by every proxy of the process: all editors run on one UI thread.
bool previousUpward = true;
int sameDirectionCount = 0;

std::int64_t nanos(vexo::os::IClock& clock)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(clock.now().time_since_epoch()).count();
}

} // namespace

AbstractJOXPluginControl::AbstractJOXPluginControl(vexo::os::IClock& clock) : clock_(clock) {}

AbstractJOXPluginControl::AbstractJOXPluginControl() : AbstractJOXPluginControl(vexo::os::systemClock()) {}

AbstractJOXPluginControl::~AbstractJOXPluginControl() = default;

// Clears the shared part only. The step_ of each control stays until its own next event.
void AbstractJOXPluginControl::resetAcceleration()
{
    previousUpward = true;
    sameDirectionCount = 0;
}

bool AbstractJOXPluginControl::accelerates(std::uint32_t control)
{
    return control == 4 || control == 13;
}

void AbstractJOXPluginControl::splitTag(std::uint32_t tag, std::uint32_t& paramId, std::uint32_t& channel)
{
    // Each channel takes up 2000 tags: tag 4005 is parameter 5 of channel 2.
    paramId = tag % 2000;
    channel = tag / 2000;
}

void AbstractJOXPluginControl::onMouseEvent(std::uint32_t channel, std::uint32_t control, float delta, bool withEdit)
{
    if (delta == 0.0f)
        return;
    std::uint32_t id = 0;
    if (resolveParam(control, channel, id)) {
        // step_ has to be settled before stepParameter reads it. Resetting it to 1 keeps a step
        // left over from an accelerating control out of this one.
        if (accelerates(control))
            updateStep(delta);
        else
            step_ = 1;
        stepParameter(id, delta, withEdit);
        return;
    }
    if (control == 14) {
        onUnresolved(channel, 14, delta);
    } else if (control == 40) {
        // Control 40 hands on the delta multiplied by the step, whereas 14 above gets the plain
        // delta.
        updateStep(delta);
        onUnresolved(channel, 40, static_cast<float>(step_) * delta);
    }
}

// A pause of more than 100 ms or a change of direction starts again at step 1. Otherwise every
// second event triples the step while it is below 20. In a fast turn the first event has step 1,
// the third 3, the fifth 9 and the seventh 27, where it stays.
void AbstractJOXPluginControl::updateStep(float delta)
{
    const bool upward = !(delta < 0.0f);
    const std::int64_t now = nanos(clock_);
    if (now - lastStepNs_ > FastEventNs || upward != previousUpward) {
        step_ = 1;
        sameDirectionCount = 0;
    } else if (++sameDirectionCount == 2) {
        if (step_ < 20)
            step_ *= 3;
        sameDirectionCount = 0;
    }
    JOX_LOG(LogLevel::Trace, "updateStep - diff: " << delta << ", step: " << step_ << "diffLocal: " << previousUpward
                                                   << ", diffDir: " << upward);
    previousUpward = upward;
    lastStepNs_ = nanos(clock_);
}

void AbstractJOXPluginControl::stepParameter(std::uint32_t id, float delta, bool withEdit)
{
    if (controller_ == nullptr)
        return;
    DefaultParameterConfig d;
    if (!controller_->getParameterConfig(id, d))
        return;
    const double unit = d.getParamMapper() != nullptr
                            ? detail::toUnitMapped(controller_->getParamNormalized(id), d)
                            : ParamConverter::localToRemote(controller_->getParamPlain(id), d);
    // The delta is cut to a whole number before it is multiplied: at unit value 100 and step 3, a
    // delta of -1.7 counts as -1 and gives 97.
    const double moved = unit + static_cast<double>(static_cast<int>(delta) * step_);
    // The remote range may run downwards, so the bounds are sorted first; std::clamp needs the
    // lower one in front. The range must also fit 16 bits for the conversion below.
    const double clamped = std::clamp(moved, std::min(d.getRemoteMin(), d.getRemoteMax()),
                                      std::max(d.getRemoteMin(), d.getRemoteMax()));
    const double value = detail::unitToNormalized(static_cast<std::uint16_t>(static_cast<int>(clamped)), d);
    if (withEdit)
        controller_->beginParamEdit(id);
    controller_->setParamNormalizedEntry(id, value, true, true, false);
    controller_->performParamEdit(id, value);
    if (withEdit)
        controller_->endParamEdit(id);
}

void AbstractJOXPluginControl::storeWindowSize(float width, float height)
{
    if (controller_ == nullptr)
        return;
    int widthId = 0;
    int heightId = 0;
    getGUISizeParamIds(widthId, heightId, mono_, controller_->getParamPlain(142) != 0.0);
    controller_->setGUIParamHumanValue(static_cast<std::uint32_t>(widthId), static_cast<double>(width));
    controller_->setGUIParamHumanValue(static_cast<std::uint32_t>(heightId), static_cast<double>(height));
}

void AbstractJOXPluginControl::releaseView(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    // The hook runs first, while view and listeners still exist, because detachController() drops
    // both.
    releaseHook(a, b, c);
    if (auto* editor = dynamic_cast<DefaultGUIEditor*>(this))
        editor->detachController();
}

void AbstractJOXEQControl::onUnresolved(std::uint32_t channel, std::uint32_t control, float value)
{
    setHostParam(channel, control, value);
}

bool AbstractJOXEQControl::onEQEdit(std::uint32_t channel, std::uint32_t band, std::uint32_t kind, bool editing)
{
    if (controller_ == nullptr)
        return false;
    const std::uint32_t id = toParamId(channel, band, kind);
    if (id == NoParam || editManager_ == nullptr)
        return false;
    return editManager_->notifyEdit(id, editing, controller_);
}

void AbstractJOXEQControl::onEQMouseEvent(std::uint32_t channel, std::uint32_t band, std::uint32_t kind, float delta,
                                          bool withEdit)
{
    if (delta == 0.0f)
        return;
    const std::uint32_t id = toParamId(channel, band, kind);
    if (id == NoParam)
        return;
    // EQ bands always accelerate; accelerates() is not asked here.
    updateStep(delta);
    stepParameter(id, delta, withEdit);
}

} // namespace JOX
