/*
 * Gives some models' factory editors what the shared page code does not do: showing a value the
 * unit pushes by itself, sending parameters when a field takes focus, and adding controls at a
 * page's hooks. For Tolvi and Plix, readFromUnit registers the editor as a listener on the unit's
 * sender, onReply stores the reported byte behind a mutex, and updateReceivedValueLabel later
 * copies it into a text field. The sender that took the registration is kept until stopListening,
 * which has to run before the editor dies or listens elsewhere. The vt54 editor works the other
 * way round: its focus handlers send straight to the unit.
 */
#include <manager_pages/unit_editors/model_configs.h>

#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_ui/jox_colours.h>

#include "factory_page_builder_p.h"

#include <runtime/iconnection_manager.h>

#include <unit/message_type.h>
#include <unit/param_change_msg.h>
#include <unit/reply_messages.h>

#include <core/logger/log.h>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace JOX {
namespace {

/// Report parameters of the pushed values.
constexpr std::uint8_t PlixAdcValue = 0x34;
constexpr std::uint8_t TolviPanelValue = 53;
/// The Tolvi field that shows the pushed value (channel 0).
constexpr std::uint8_t TolviShownParam = 7;

/// The unit's element and its sender with `listener` registered for bulk
/// reports of `id`; the sender is empty when none could be registered.
std::shared_ptr<IUnitProxy> listenForReports(IConnectionManager* manager, std::uint32_t id,
                                             IReplyListener* listener, std::shared_ptr<IUnitElement>& element)
{
    // Cleared first, so a failed lookup never leaves the caller holding the element of an earlier
    // unit.
    element.reset();
    if (manager == nullptr || !manager->getElement(element, id) || !element) {
        element.reset();
        JOX_LOG(LogLevel::Error, "Can't find element which was requested to show on the GUI: " << id);
        return nullptr;
    }
    // The runtime's setElementId re-targets the element at another unit, so
    // the element keeps the unit's own ID here.
    std::shared_ptr<IUnitProxy> sender = element->getSender();
    if (sender && sender->addTypeListener(listener, id, ReplyType::ParameterBulk))
        return sender;
    // Unlike the failure above, this one leaves the element set: a caller can still use the unit
    // although no reports will arrive.
    return nullptr;
}

} // namespace

std::uint8_t PushedValueConfigBase::receivedValue() const
{
    std::lock_guard<std::mutex> lock(receivedMutex_);
    return receivedValue_;
}

void PushedValueConfigBase::setReceivedValue(std::uint8_t value)
{
    std::lock_guard<std::mutex> lock(receivedMutex_);
    receivedValue_ = value;
}

// Stores the reported byte of one parameter. A report in which bulkReportValue finds no value
// leaves the last stored one in place, so the display keeps its number.
void PushedValueConfigBase::takeReport(const std::shared_ptr<IReplyMessage>& reply, std::uint8_t parameter)
{
    if (!reply)
        return;
    if (reply->getType() != ReplyType::ParameterBulk) {
        // The type in decimal: as a character, most types are unprintable.
        JOX_LOG(LogLevel::Error,
                "Something went wrong - wrong message has been mediated, msg type: " << int{reply->getType()});
        return;
    }
    // The type code alone does not prove the class, so a message of another class that carries the
    // bulk type is dropped here.
    const auto* bulk = dynamic_cast<const ParameterBulkRecv*>(reply.get());
    if (bulk == nullptr)
        return;
    // getData runs in its own statement so that count is settled before bulkReportValue reads it;
    // as arguments of one call their order would be open.
    std::uint8_t count = 0;
    const std::uint8_t* data = bulk->getData(count);
    if (const auto value = bulkReportValue(data, count, parameter))
        setReceivedValue(*value);
}

// Tolvi ---------------------------------------------------------------------

TolviConfig::TolviConfig() : DefaultHWConfig<1, 58>(HardwareType) {}

// The sender was given a bare pointer to this object, so the registration must end before the
// object does.
TolviConfig::~TolviConfig()
{
    stopListening();
}

// Removal goes through the sender that took the registration, not through element_, which may have
// been dropped or replaced since. A second call does nothing, because the first one empties
// listeningOn_.
void TolviConfig::stopListening()
{
    if (listeningOn_)
        listeningOn_->removeReplyListener(this);
    listeningOn_.reset();
}

void TolviConfig::reset()
{
    stopListening();
    HWConfigCommon::reset();
}

void TolviConfig::readFromUnit(IConnectionManager* manager, std::uint32_t id)
{
    DefaultHWConfigBase::readFromUnit(manager, id);
    if (elementId == NoElement || connectionManager_ == nullptr)
        return;
    // The old registration ends before listeningOn_ is overwritten, since that pointer is the only
    // handle kept for removing it.
    stopListening();
    listeningOn_ = listenForReports(connectionManager_, id, this, element_);
}

void TolviConfig::onPageHook(const PageHook& hook)
{
    // The monitor field shows what the unit pushes once a unit is read; a
    // freshly built page refers to no unit yet.
    if (hook.hook == FactoryPages::Hook::TolviMonitor)
        element_.reset();
}

void TolviConfig::onReply(std::shared_ptr<IReplyMessage> reply)
{
    takeReport(reply, TolviPanelValue);
}

void TolviConfig::updateReceivedValueLabel()
{
    if (!attached || !pageBuilt_ || !adminMode)
        return;
    wxTextCtrl* shown = field(0, TolviShownParam);
    const wxString text = wxString::Format("%u", unsigned{receivedValue()});
    // Only a change goes through the text event, which re-evaluates APPLY.
    if (shown != nullptr && shown->GetValue() != text)
        shown->SetValue(text);
}

// Plix ----------------------------------------------------------------------

PlixConfig::PlixConfig() : DefaultHWConfig<1, 24>(HardwareType) {}

PlixConfig::~PlixConfig()
{
    stopListening();
}

void PlixConfig::stopListening()
{
    if (listeningOn_)
        listeningOn_->removeReplyListener(this);
    listeningOn_.reset();
}

void PlixConfig::readFromUnit(IConnectionManager* manager, std::uint32_t id)
{
    DefaultHWConfigBase::readFromUnit(manager, id);
    // Zeroed before the new registration, so the page does not show the previous unit's value and
    // a first report from the new unit is not wiped out.
    setReceivedValue(0);
    stopListening();
    if (elementId != NoElement && connectionManager_ != nullptr)
        listeningOn_ = listenForReports(connectionManager_, id, this, element_);
    // Switched on after the listener is registered, so reports that start with the switch find
    // someone listening. It depends on the element alone and also happens when registration
    // failed.
    if (element_)
        element_->setUnitSwitch(MonitorSwitch, 1);
}

// The switch is turned off through element_, so the element has to be released last. Without it,
// setDefaults does nothing until a unit is read again.
void PlixConfig::reset()
{
    setReceivedValue(0);
    if (element_)
        element_->setUnitSwitch(MonitorSwitch, 0);
    stopListening();
    HWConfigCommon::reset();
    element_.reset();
}

void PlixConfig::onReply(std::shared_ptr<IReplyMessage> reply)
{
    takeReport(reply, PlixAdcValue);
}

void PlixConfig::updateReceivedValueLabel()
{
    if (!attached || !pageBuilt_ || !adminMode || receivedValueLabel_ == nullptr)
        return;
    const wxString text = wxString::Format("%u", unsigned{receivedValue()});
    // ChangeValue raises no text event, unlike the SetValue used for Tolvi, so refreshing the
    // display is not taken for an edit.
    if (receivedValueLabel_->GetValue() != text)
        receivedValueLabel_->ChangeValue(text);
}

// Only fills the fields of channel 0 and sends nothing itself; for example {11, "105"} puts 105
// into the field of parameter 11. SetValue raises the text event just as typing does. Parameters
// without a field are skipped.
void PlixConfig::setDefaults()
{
    if (!element_ || !attached || !pageBuilt_ || !adminMode)
        return;
    static const std::pair<std::uint8_t, const char*> defaults[] = {
        {10, "0"}, {11, "105"}, {12, "141"}, {13, "163"}, {14, "180"}, {15, "0"}, {4, "0"},
        {5, "0"},  {16, "0"},   {17, "0"},   {18, "0"},   {19, "0"},   {20, "0"}, {21, "0"}};
    for (const auto& [param, text] : defaults)
        if (wxTextCtrl* f = field(0, param))
            f->SetValue(text);
}

void PlixConfig::onPageHook(const PageHook& hook)
{
    // Without a sizer no control is created, as it would sit on the parent with nothing to place
    // it.
    if (hook.sizer == nullptr)
        return;
    wxWindow* parent = hook.parent;
    wxWindow* control = nullptr;
    if (hook.hook == FactoryPages::Hook::PlixAdcValue) {
        // Shaped like the value fields, but outside the field table and
        // disabled: it only shows what the unit reports.
        FactoryPages::FieldDescription look;
        look.state = FactoryPages::FieldState::ShownDisabled;
        FactoryPageBuilder::FieldWidths widths;
        receivedValueLabel_ = FactoryPageBuilder::makeField(parent, look, ValueRange{0, 255}, widths);
        // Not a parameter field: its changes are no edits.
        receivedValueLabel_->SetId(wxWindow::NewControlId());
        control = receivedValueLabel_;
    } else if (hook.hook == FactoryPages::Hook::PlixSetDefault) {
        auto* button = new JOXCustomMenuNavigationButton(parent, SetDefaultId, "SET DEFAULT");
        button->SetMinSize(parent->FromDIP(wxSize(110, 33)));
        setDefaultButton_ = button;
        control = button;
    }
    if (control != nullptr)
        hook.sizer->Add(control, hook.item.proportion, FactoryPageBuilder::sizerFlags(hook.item.flags),
                        hook.item.border);
}

// vt54, vtMeldra, vtPoskal ----------------------------------------------------

vt54Config::vt54Config() : DefaultHWConfig<2, 128>(HardwareType)
{
    shape_.sendChangedOnly = true;
}

// Looks the proxy up anew for each message, so it follows the current elementId. With no
// connection or proxy the change is dropped silently, and a failed send is not reported either.
void vt54Config::sendParamChange(std::uint8_t param, std::uint8_t value)
{
    std::shared_ptr<IUnitProxy> proxy;
    if (connectionManager_ == nullptr || !connectionManager_->getProxy(proxy, elementId) || !proxy)
        return;
    ParamChangeMsg message(0xFFFC, elementId, param, value);
    message.setMessageType(76);
    (void)proxy->send(message);
}

void vt54Config::onPageHook(const PageHook& hook)
{
    // The mode is tested only when the hook runs; the focus handlers bound below do not test it
    // again.
    if (!hiddenAdminMode)
        return;
    if (hook.hook == FactoryPages::Hook::Vt54FocusSends)
        bindFocusSends();
    else if (hook.hook == FactoryPages::Hook::Vt54DigitalSignature && hook.sizer != nullptr)
        addDigitalSignature(hook);
}

// Attaches a focus handler to each existing channel 0 field in four parameter spans, both ends
// included. The handler gets the captured parameter and works out its setting from the distance to
// the span's start, so the constants in the handlers must match this table.
void vt54Config::bindFocusSends()
{
    struct Span {
        std::uint8_t first;
        std::uint8_t last;
        std::uint8_t rowLength; ///< 0: the field's own parameter is captured
        void (vt54Config::*handler)(std::uint8_t);
    };
    static constexpr Span spans[] = {{36, 66, 0, &vt54Config::onLinkOnShiftFocus},
                                     {95, 125, 0, &vt54Config::onLinkOffShiftFocus},
                                     {67, 80, 7, &vt54Config::onVcaInputRangeFocus},
                                     {81, 94, 7, &vt54Config::onVcaOutputRangeFocus}};
    for (const Span& span : spans) {
        for (int p = span.first; p <= span.last; ++p) {
            // Both channel rows of a VCA block stand for the same ranges.
            const auto captured =
                static_cast<std::uint8_t>(span.rowLength == 0 ? p : span.first + (p - span.first) % span.rowLength);
            // In the span from 67, field 75 captures 67 + (75 - 67) % 7 = 68, the same as field 68
            // one row earlier. A rowLength of 0 must take the other branch, or the remainder would
            // divide by zero.
            wxTextCtrl* f = field(0, static_cast<std::uint8_t>(p));
            if (f == nullptr)
                continue;
            f->Bind(wxEVT_SET_FOCUS, [this, handler = span.handler, captured](wxFocusEvent& event) {
                (this->*handler)(captured);
                // Passes the event on, because the native text control needs it for its own focus
                // handling.
                event.Skip();
            });
        }
    }
}

void vt54Config::addDigitalSignature(const PageHook& hook)
{
    wxTextCtrl* signature = field(0, 126);
    if (signature == nullptr)
        return;
    auto* grid = new wxFlexGridSizer(1, 2, 7, 1);
    auto* label = new wxStaticText(hook.parent, wxID_ANY, "DIGITAL SIGNATURE: ", wxDefaultPosition, wxDefaultSize, 0,
                                   "staticText");
    label->SetForegroundColour(JOXColours::textPrimary());
    grid->Add(label, 1, wxALIGN_CENTER_HORIZONTAL | wxLEFT, 40);
    // The field already exists among the page's fields, so it is only made visible and given a
    // place in the grid.
    signature->Show();
    grid->Add(signature, 1, wxLEFT, 30);
    hook.sizer->Add(grid, hook.item.proportion, FactoryPageBuilder::sizerFlags(hook.item.flags), hook.item.border);
}

// Parameters 36 to 66 become indexes 0 to 30, so focusing field 40 sends 1 to parameter 9 and then
// 4 to parameter 6.
void vt54Config::onLinkOnShiftFocus(std::uint8_t param)
{
    sendParamChange(9, 1);
    sendParamChange(6, static_cast<std::uint8_t>(param - 36));
}

// Same index range as the handler above, counted from 95: field 100 sends 0 to parameter 9 and
// then 5 to parameter 6.
void vt54Config::onLinkOffShiftFocus(std::uint8_t param)
{
    sendParamChange(9, 0);
    sendParamChange(6, static_cast<std::uint8_t>(param - 95));
}

void vt54Config::onVcaInputRangeFocus(std::uint8_t param)
{
    sendParamChange(1, vcaRangeSetpoints[(param - 67) % 7]);
}

// Sends a fixed 88 to parameter 1 before the setpoint goes to parameter 2. Field 90 arrives here
// as 83 and picks entry 2, so vcaRangeSetpoints needs at least seven entries.
void vt54Config::onVcaOutputRangeFocus(std::uint8_t param)
{
    sendParamChange(1, 88);
    sendParamChange(2, vcaRangeSetpoints[(param - 81) % 7]);
}

vtMeldraConfig::vtMeldraConfig() : DefaultHWConfig<16, 33>(HardwareType)
{
    shape_.sendChangedOnly = true;
}

vtPoskalConfig::vtPoskalConfig() : DefaultHWConfig<2, 30>(HardwareType) {}

} // namespace JOX
