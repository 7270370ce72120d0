/*
 * Holds parameter values for one unit and writes them to its channels, waiting for the outcome of
 * the writes. `attach` picks the unit, `sendConfiguration` sends what has been collected and
 * attaches again, and `reset` forgets both unit and values. A separate type manages a labelled
 * switch for automatic parameter linking.
 */
#include <manager_pages/unit_editors/abstract_hw_config.h>

#include <manager_ui/controls/jox_toggle_switch.h>
#include <manager_ui/jox_colours.h>

#include <runtime/iconnection_manager.h>

#include <unit/hw_config.h>
#include <unit_config/awaited_writes.h>

#include <core/logger/log.h>

#include <wx/stattext.h>

#include <chrono>
#include <memory>
#include <vector>

namespace JOX {

const char* const AutoParameterLinking::Label = "AUTO PARAMETER LINKING";
const char* const AutoParameterLinking::Help =
    "When enabled, related parameters (e.g., Threshold, Input, and Output) are automatically linked based on your "
    "physical interaction with the unit such as touching multiple encoders simultaneously. This allows for "
    "intelligent control grouping and faster workflow. Disable this option to prevent automatic parameter linking "
    "and retain full manual control over individual settings.";

// The result of the last send, `notTaken_` and `unitRefused_`, is kept; it is cleared when the
// next send begins.
void AbstractHWConfig::reset()
{
    elementId_ = NoElement;
    attached_ = false;
    params_.clear();
}

// Only the id is stored; the connection manager passed in is not used here.
void AbstractHWConfig::attach(IConnectionManager*, std::uint32_t elementId)
{
    elementId_ = elementId;
    attached_ = true;
}

bool AbstractHWConfig::sendConfiguration()
{
    notTaken_.clear();
    unitRefused_ = false;
    std::shared_ptr<IUnitProxy> proxy;
    if (manager_ == nullptr || !manager_->getProxy(proxy, elementId_) || !proxy) {
        JOX_LOG(LogLevel::Warning, "Can't sent configuration data, as proxy is not available!");
    } else {
        std::vector<NarrowParam> narrow;
        std::vector<WideParam> wide;
        for (const auto& [param, value] : params_) {
            // Both lists are filled, and `wide_` later picks one. The narrow form keeps the low
            // byte only, so 300 would be sent as 44.
            narrow.push_back({param, static_cast<std::uint8_t>(value & 0xFF)});
            wide.push_back({param, value});
        }
        // The count is a single byte, so `params_` must hold no more than 255 entries.
        const auto count = static_cast<std::uint8_t>(params_.size());
        std::vector<std::unique_ptr<HWConfig>> messages;
        // `frames` only points into `messages`, which must stay alive until `sendAwaited` returns.
        std::vector<HWConfig*> frames;
        // Every channel gets the same parameters in a message of its own: with `channels_` at 2,
        // channels 0 and 1.
        for (std::uint8_t c = 0; c < channels_; ++c) {
            messages.push_back(wide_ ? std::make_unique<HWConfig>(0xFFFC, elementId_, c, wide.data(), count)
                                     : std::make_unique<HWConfig>(0xFFFC, elementId_, c, narrow.data(), count));
            frames.push_back(messages.back().get());
        }
        for (const WriteOutcome& outcome : sendAwaited(*proxy, frames, std::chrono::milliseconds(1000))) {
            unitRefused_ = unitRefused_ || outcome.kind == WriteOutcome::Kind::Refused;
            // Only the first write that was not taken gives the reason and the log line, while a
            // refusal is noted from whichever outcome brings it.
            if (outcome.kind != WriteOutcome::Kind::Taken && notTaken_.empty()) {
                notTaken_ = notTakenReason(outcome, "it");
                JOX_LOG(LogLevel::Error, "Default settings of unit " << elementId_ << ": " << notTaken_);
            }
        }
    }
    // The controls then show what the unit reports after the change.
    attach(manager_, elementId_);
    return notTaken_.empty();
}

// Does nothing when there is no manager or the unit cannot be found.
void AbstractHWConfig::restartUnit()
{
    std::shared_ptr<IUnitElement> element;
    if (manager_ != nullptr && manager_->getElement(element, elementId_) && element)
        element->restart();
}

void AutoParameterLinking::createControls(wxWindow* parent)
{
    switch_ = new JOXToggleSwitch(parent, 6069, 1);
    switch_->SetValue(0);
    switch_->SetToolTip(Help);
    label_ = new wxStaticText(parent, wxID_ANY, Label);
    label_->SetForegroundColour(JOXColours::textPrimary());
    label_->SetToolTip(Help);
}

// The null checks allow a call before `createControls` has made the controls.
void AutoParameterLinking::enableControls()
{
    if (label_ != nullptr)
        label_->Enable();
    if (switch_ != nullptr)
        switch_->Enable();
}

void AutoParameterLinking::disableControls()
{
    if (label_ != nullptr)
        label_->Disable();
    if (switch_ != nullptr)
        switch_->Disable();
}

} // namespace JOX
