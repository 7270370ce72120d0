/*
 * Runs a factory page: a grid of text fields, one per channel and parameter, that shows a unit's
 * stored values and writes back the edited ones. fields_, remembered_ and ranges_ share one index,
 * channel times parameter count plus parameter. buildPage must come first, then readFromUnit fills
 * the fields and remembers each text, and a field counts as edited by comparison with that memory.
 * Sending checks the whole page before anything goes out, then lists the fields of each frame the
 * unit did not take. Reading and writing work only in admin mode, and writing also needs an
 * attached unit.
 */
#include <manager_pages/unit_editors/default_hw_config.h>

#include "factory_page_builder_p.h"

#include <manager_ui/controls/jox_custom_check_box.h>
#include <manager_ui/jox_colours.h>

#include <manager_core/vexo_helper.h>

#include <runtime/iconnection_manager.h>

#include <unit/hw_config.h>
#include <unit/hw_config_reply.h>
#include <unit_config/awaited_writes.h>

#include <core/logger/log.h>

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <memory>
#include <tuple>

namespace JOX {

namespace {

/// A page's panel stays in its parent's tab order while hidden: the order
/// is taken once, when no page is shown yet, and TAB would otherwise leave a
/// page shown later after its first field.
class PagePanel : public wxPanel {
public:
    explicit PagePanel(wxWindow* parent)
        : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL, "factoryPage")
    {
    }
    bool AcceptsFocusFromKeyboard() const override { return true; }
};

} // namespace

// Detaches the page without emptying it: texts and remembered values stay until the next
// readFromUnit. With attached false, isModified reports no change and sending does nothing.
void HWConfigCommon::reset()
{
    attached = false;
    elementId = NoElement;
    showPage(false);
}

// Both steps are needed, since the builder hides the sizer's items and buildPage hides the panel
// around them. Before a page is built both pointers may be null and the call has no effect.
void HWConfigCommon::showPage(bool show)
{
    if (pageSizer != nullptr)
        pageSizer->ShowItems(show);
    if (pagePanel != nullptr)
        pagePanel->Show(show);
}

// Sizes the three parallel tables for good; with 10 parameters per channel, channel 1 parameter 3
// sits at index 13. Ranges start as wide as the type allows, so a field is limited only once
// setFieldRange is called. The shape starts narrow and gets its width and marks from the page
// description during buildPage.
DefaultHWConfigBase::DefaultHWConfigBase(std::uint16_t hwType, std::uint8_t channels, std::uint8_t params)
    : hwType_(hwType), shape_(FactoryShape::make(channels, params, false, false)),
      fields_(std::size_t{channels} * params, nullptr), remembered_(std::size_t{channels} * params),
      ranges_(std::size_t{channels} * params, {INT64_MIN, INT64_MAX})
{
}

// The manager would otherwise keep calling a destroyed listener. The pointer is not owned, so a
// manager that goes away first has to be replaced through setConnectionManager(nullptr)
// beforehand.
DefaultHWConfigBase::~DefaultHWConfigBase()
{
    if (connectionManager_ != nullptr)
        connectionManager_->removeUpdateListener(this);
}

// Unregistering before registering keeps the editor on one manager at a time, and setting the same
// manager again does not register it twice.
void DefaultHWConfigBase::setConnectionManager(IConnectionManager* manager)
{
    if (connectionManager_ != nullptr)
        connectionManager_->removeUpdateListener(this);
    connectionManager_ = manager;
    if (connectionManager_ != nullptr)
        connectionManager_->addUpdateListener(this);
}

// Null for a position outside the shape and for a slot the builder has not filled yet, so callers
// check before use.
wxTextCtrl* DefaultHWConfigBase::field(std::uint8_t channel, std::uint8_t param) const
{
    if (channel >= shape_.channels || param >= shape_.params)
        return nullptr;
    return fields_[std::size_t{channel} * shape_.params + param];
}

// Turns an index back into its position: with 10 parameters per channel, index 13 gives channel 1
// (13 / 10) and parameter 3 (13 % 10). The null test matters because unfilled slots are null too
// and would match a null window.
std::optional<std::pair<std::uint8_t, std::uint8_t>> DefaultHWConfigBase::positionOf(const wxObject* window) const
{
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (window != nullptr && fields_[i] == window)
            return std::make_pair(static_cast<std::uint8_t>(i / shape_.params),
                                  static_cast<std::uint8_t>(i % shape_.params));
    return std::nullopt;
}

// The page is checked against its own size before it is asked for the field. Without a page or a
// name, the result is a plain text such as "parameter 7".
std::string DefaultHWConfigBase::fieldName(std::uint8_t channel, std::uint8_t param) const
{
    const FactoryPages::PageDescription* page = FactoryPages::pageFor(hwType_);
    const bool named = page != nullptr && channel < page->channels && param < page->params &&
                       !page->field(channel, param).name.empty();
    if (named)
        return page->field(channel, param).name;
    return "parameter " + std::to_string(param);
}

// Returns a reference, so an outside position needs a string that outlives the call; the static
// empty one serves for that. Empty is also what a parameter has when the unit reported nothing for
// it.
const std::string& DefaultHWConfigBase::rememberedValue(std::uint8_t channel, std::uint8_t param) const
{
    static const std::string none;
    if (channel >= shape_.channels || param >= shape_.params)
        return none;
    return remembered_[std::size_t{channel} * shape_.params + param];
}

// Creates the page hidden and returns its sizer, or null when no description fits. Channel and
// parameter counts must agree exactly, because the tables were sized in the constructor.
wxSizer* DefaultHWConfigBase::buildPage(wxWindow* parent)
{
    releaseHeldUnit();
    // Stays false until the builder is done, so isChannelModified answers false while the fields
    // are only partly created.
    pageBuilt_ = false;
    parentWindow_ = parent;
    const FactoryPages::PageDescription* description = FactoryPages::pageFor(hwType_);
    if (description == nullptr || description->channels != shape_.channels || description->params != shape_.params) {
        JOX_LOG(LogLevel::Error, "No factory page of hardware type " << hwType_ << " fits its editor");
        return nullptr;
    }
    // A page of its own: the toolkit's cost of adding a control grows with
    // the controls beside it, and the pages together hold well over a
    // thousand.
    auto* panel = new PagePanel(parent);
    panel->SetBackgroundColour(parent->GetBackgroundColour());
    // From here on the panel, not the caller's window, is the parent of the page's controls. It is
    // set before the builder runs, because the builder calls back into the editor through
    // onPageHook.
    parentWindow_ = panel;
    pagePanel = panel;
    pageSizer = FactoryPageBuilder::build(*this, *description, panel);
    panel->SetSizer(pageSizer);
    panel->Hide();
    pageBuilt_ = true;
    return pageSizer;
}

// Called by the page builder for each field it creates; a position outside the shape is ignored.
void DefaultHWConfigBase::setField(std::uint8_t channel, std::uint8_t param, wxTextCtrl* field)
{
    if (channel < shape_.channels && param < shape_.params)
        fields_[std::size_t{channel} * shape_.params + param] = field;
}

// Limits what may be sent, not what may be shown: fillChannel writes a reported value into the
// field without consulting the range.
void DefaultHWConfigBase::setFieldRange(std::uint8_t channel, std::uint8_t param, std::int64_t min, std::int64_t max)
{
    if (channel < shape_.channels && param < shape_.params)
        ranges_[std::size_t{channel} * shape_.params + param] = {min, max};
}

// A second box under the same key replaces the first, so keys have to be unique on a page.
void DefaultHWConfigBase::addUnitSwitch(std::uint16_t key, JOXCustomCheckBox* box)
{
    switches_[key] = box;
}

// Takes a snapshot of one channel's widgets as plain data, which lets the checks for changes and
// refusals work without touching the controls. A missing field comes out as not enabled. The
// channel must be in range, as ranges_ is indexed without a check.
std::vector<FieldState> DefaultHWConfigBase::channelState(std::uint8_t channel) const
{
    std::vector<FieldState> state(shape_.params);
    for (std::uint8_t p = 0; p < shape_.params; ++p) {
        const wxTextCtrl* f = field(channel, p);
        // A field takes part while it and all its parents are enabled.
        state[p].enabled = f != nullptr && f->IsEnabled();
        if (f != nullptr)
            state[p].text = f->GetValue().ToStdString();
        state[p].remembered = rememberedValue(channel, p);
        std::tie(state[p].min, state[p].max) = ranges_[std::size_t{channel} * shape_.params + p];
    }
    return state;
}

bool DefaultHWConfigBase::isChannelModified(std::uint8_t channel)
{
    if (!pageBuilt_ || channel >= shape_.channels)
        return false;
    const std::vector<FieldState> state = channelState(channel);
    const std::optional<std::uint8_t> p = firstModifiedField(state);
    if (!p)
        return false;
    JOX_LOG(LogLevel::Info, "Channel: " << int{channel} << ", param: " << int{*p} << "Modified: " << state[*p].text
                                        << " vs " << state[*p].remembered);
    return true;
}

bool DefaultHWConfigBase::isModified()
{
    if (!adminMode || !attached)
        return false;
    for (std::uint8_t c = 0; c < shape_.channels; ++c)
        if (isChannelModified(c))
            return true;
    // Switches are compared with what was last sent to this unit, not with anything read from it.
    // The lookup creates missing entries as false, so a box ticked for a unit that was never sent
    // a switch counts as a change.
    for (const auto& [key, box] : switches_)
        if (box != nullptr && box->GetValue() != sentSwitches_[elementId][key])
            return true;
    return false;
}

// Collects what each modified channel has to send and, as a side effect, rebuilds refusedOnPage_
// and the marks on the fields. Both the check and the actual sending go through here, so they
// judge the page by the same rules.
std::vector<DefaultHWConfigBase::ChannelWrite> DefaultHWConfigBase::prepareWrites()
{
    refusedOnPage_.clear();
    std::vector<ChannelWrite> writes;
    for (std::uint8_t c = 0; c < shape_.channels; ++c) {
        if (!isChannelModified(c))
            continue;
        ChannelEntries entries = buildChannelEntries(shape_, channelState(c));
        for (std::uint8_t p : entries.unchanged)
            JOX_LOG(LogLevel::Trace, "Parameter " << int{p} << " unchanged, skipping");
        for (std::uint8_t p : entries.unreported)
            JOX_LOG(LogLevel::Error, "Something went wrong during string to int conversion: "
                                         << decimalErrorText(DecimalError::Invalid) << " (parameter " << int{p}
                                         << " holds no value, left out)");
        for (const RefusedField& refused : entries.refused) {
            // This case is a number that parsed correctly but lies outside its range, so there is
            // no parse error to print and the value itself is logged instead.
            if (refused.why == FieldRefusal::OutsideRange && refused.error == DecimalError::None)
                JOX_LOG(LogLevel::Error, "Value " << refused.text << " of parameter " << int{refused.param}
                                                  << " does not fit its field, not sent");
            else
                JOX_LOG(LogLevel::Error,
                        "Something went wrong during string to int conversion: " << decimalErrorText(refused.error));
            FieldProblem problem = problemAt(c, refused.param, refusalReason(refused));
            problem.text = refused.text;
            refusedOnPage_.push_back(std::move(problem));
        }
        // A channel whose edits were all refused has nothing to send and gets no frame.
        if (!entries.empty())
            writes.push_back({c, std::move(entries)});
    }
    // Old marks are removed before new ones are set, so a field corrected since the last attempt
    // loses its red text.
    unmarkFields();
    for (const FieldProblem& problem : refusedOnPage_)
        markField(problem.channel, problem.param, "Not sent: " + problem.reason);
    return writes;
}

// A trial run of prepareWrites: nothing is sent, but refused fields are marked and listed. When no
// unit is attached or admin mode is off there is nothing to check, so the answer is true with an
// empty list.
bool DefaultHWConfigBase::checkChangedParameters()
{
    refusedOnPage_.clear();
    if (!adminMode || !attached)
        return true;
    (void)prepareWrites();
    return refusedOnPage_.empty();
}

// Sends every edit or none: a single refused field on any channel stops all frames and the
// switches as well, so a unit does not receive part of an edit that the page itself rejects.
void DefaultHWConfigBase::sendChangedParameters(IConnectionManager* manager, std::uint32_t id)
{
    if (!adminMode || !attached)
        return;
    // The list and the id belong together: markRefusedByUnit uses the id to decide whether the
    // list applies to the unit now shown.
    refusedByUnit_.clear();
    refusedByUnitOf_ = id;
    const std::vector<ChannelWrite> writes = prepareWrites();
    if (!refusedOnPage_.empty()) {
        JOX_LOG(LogLevel::Error,
                "Nothing sent: " << refusedOnPage_.size() << " field(s) hold values the unit cannot take");
        return;
    }
    std::shared_ptr<IUnitProxy> proxy;
    if (manager == nullptr || !manager->getProxy(proxy, id) || !proxy) {
        JOX_LOG(LogLevel::Warning, "Can't sent configuration data, as proxy is not available!");
    } else {
        for (const ChannelWrite& write : writes)
            for (const auto& [p, value] : write.entries.changed)
                JOX_LOG(LogLevel::Info, "Sending changed parameter " << int{p} << " = " << value);
        sendWrites(*proxy, writes, id);
    }
    // Reached even without a proxy, since the switches go through the unit element and not through
    // the proxy. It is also the only step with work to do when nothing but switches changed.
    sendSwitches(manager, id);
    // What was read stays the reference: the page counts as modified until
    // the unit is read again.
}

// Sends one frame per modified channel. messages owns the frames while sent holds plain pointers
// to them, so both have to live until sendAwaited returns; growing the vector moves the owning
// pointers but not the frames.
void DefaultHWConfigBase::sendWrites(IUnitProxy& proxy, const std::vector<ChannelWrite>& writes, std::uint32_t id)
{
    std::vector<std::unique_ptr<HWConfig>> messages;
    std::vector<HWConfig*> sent;
    for (const ChannelWrite& write : writes) {
        const ChannelEntries& e = write.entries;
        messages.push_back(
            shape_.wide ? std::make_unique<HWConfig>(0xFFFC, id, write.channel, e.wide.data(),
                                                     static_cast<std::uint8_t>(e.wide.size()))
                        : std::make_unique<HWConfig>(0xFFFC, id, write.channel, e.narrow.data(),
                                                     static_cast<std::uint8_t>(e.narrow.size())));
        sent.push_back(messages.back().get());
    }
    const std::vector<WriteOutcome> outcomes = sendAwaited(proxy, sent, answerWait_);
    // Outcomes are matched to channels by position, so frames must be created in the order of
    // writes, with none left out.
    for (std::size_t i = 0; i < outcomes.size(); ++i)
        if (outcomes[i].kind != WriteOutcome::Kind::Taken)
            listRefusedByUnit(writes[i].channel, outcomes[i]);
}

// Fills in everything except the text, which the two callers add from different sources: the
// refused entry or the field's current state.
FieldProblem DefaultHWConfigBase::problemAt(std::uint8_t channel, std::uint8_t param, std::string reason) const
{
    FieldProblem problem;
    problem.channel = channel;
    problem.param = param;
    problem.name = fieldName(channel, param);
    problem.reason = std::move(reason);
    return problem;
}

// The unit answers for a whole frame, so the failure is recorded for each edited field of the
// channel. Edited means enabled and different from the remembered text: a field read as "12" and
// now "14" is listed, an untouched one is not. This works because sending leaves both fields_ and
// remembered_ as they were.
void DefaultHWConfigBase::listRefusedByUnit(std::uint8_t channel, const WriteOutcome& outcome)
{
    JOX_LOG(LogLevel::Error, "Channel " << int{channel} << ": " << notTakenReason(outcome, "the frame"));
    const std::vector<FieldState> state = channelState(channel);
    for (std::uint8_t p = 0; p < state.size(); ++p) {
        if (!state[p].enabled || state[p].text == state[p].remembered)
            continue;
        FieldProblem problem = problemAt(channel, p, notTakenReason(outcome, state[p].text));
        problem.text = state[p].text;
        refusedByUnit_.push_back(std::move(problem));
    }
}

// Reading the unit clears all marks, so this has to be called after readFromUnit for them to be
// seen. The id comparison keeps one unit's refusals off another unit's page.
void DefaultHWConfigBase::markRefusedByUnit()
{
    if (!attached || elementId != refusedByUnitOf_)
        return;
    for (const FieldProblem& problem : refusedByUnit_)
        markField(problem.channel, problem.param, "Not taken: " + problem.reason);
}

// The red text does double duty: it warns the user, and it is how unmarkFields later recognises a
// marked field.
void DefaultHWConfigBase::markField(std::uint8_t channel, std::uint8_t param, const std::string& note)
{
    wxTextCtrl* f = field(channel, param);
    if (f == nullptr)
        return;
    f->SetForegroundColour(FactoryPageBuilder::refusedTextColour());
    f->SetToolTip(wxString::FromUTF8(note));
    f->Refresh();
}

// Only fields in the refused colour are touched. Their tooltip was overwritten with the reason, so
// the description's help text is put back, or the tooltip removed where there is none.
void DefaultHWConfigBase::unmarkFields()
{
    const FactoryPages::PageDescription* page = FactoryPages::pageFor(hwType_);
    for (std::uint8_t c = 0; c < shape_.channels; ++c) {
        for (std::uint8_t p = 0; p < shape_.params; ++p) {
            wxTextCtrl* f = field(c, p);
            if (f == nullptr || f->GetForegroundColour() != FactoryPageBuilder::refusedTextColour())
                continue;
            f->SetForegroundColour(FactoryPageBuilder::fieldTextColour());
            const std::string help = page != nullptr ? page->field(c, p).help : std::string{};
            if (help.empty())
                f->UnsetToolTip();
            else
                f->SetToolTip(wxString::FromUTF8(help));
            f->Refresh();
        }
    }
}

// Sends every switch on the page, changed or not, and records each state under the unit's id.
// isModified and readFromUnit rely on that record.
void DefaultHWConfigBase::sendSwitches(IConnectionManager* manager, std::uint32_t id)
{
    std::shared_ptr<IUnitElement> element;
    if (manager == nullptr || !manager->getElement(element, id) || !element)
        return;
    for (const auto& [key, box] : switches_) {
        if (box == nullptr)
            continue;
        const bool state = box->GetValue();
        element->setUnitSwitch(key, state ? 1 : 0);
        sentSwitches_[id][key] = state;
    }
}

void DefaultHWConfigBase::clearValues()
{
    unmarkFields();
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        // ChangeValue sets the text without a text-changed event, so emptying the page is not
        // taken for typing.
        if (fields_[i] != nullptr)
            fields_[i]->ChangeValue("");
        remembered_[i].clear();
    }
}

// Reloads the page for a unit and shows it. A channel that gives no answer keeps the empty fields
// made by clearValues, yet the page still counts as attached.
void DefaultHWConfigBase::readFromUnit(IConnectionManager* manager, std::uint32_t id)
{
    if (!adminMode)
        return;
    clearValues();
    for (std::uint8_t c = 0; c < shape_.channels; ++c)
        fillChannel(manager, id, c);
    // The boxes show what was last sent to this unit id; a switch never sent to it appears off.
    for (const auto& [key, box] : switches_)
        if (box != nullptr)
            box->SetValue(sentSwitches_[id][key]);
    elementId = id;
    attached = true;
    showPage(true);
}

// Writes the same text into the field and into remembered_, for example "-117" in both, so a
// freshly read field does not differ from its reference.
void DefaultHWConfigBase::fillChannel(IConnectionManager* manager, std::uint32_t id, std::uint8_t channel)
{
    const std::shared_ptr<HWConfigReply> reply = VexoHelper::readHWConfig(channel, manager, id, shape_.wide);
    if (!reply || reply->getCount() == 0)
        return;
    // Fields that are absent or disabled are turned down by this filter. The loop below uses the
    // field pointer without a null check and depends on that.
    const auto values = walkReply(*reply, shape_, [&](std::uint8_t p) {
        const wxTextCtrl* f = field(channel, p);
        return f != nullptr && f->IsEnabled();
    });
    for (const FieldValue& v : values) {
        const std::string text = decimalText(v.value);
        fields_[std::size_t{channel} * shape_.params + v.param]->ChangeValue(wxString::FromUTF8(text));
        remembered_[std::size_t{channel} * shape_.params + v.param] = text;
    }
}

} // namespace JOX
