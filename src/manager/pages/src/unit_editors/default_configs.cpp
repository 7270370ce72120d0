/*
 * Builds small editors for a unit's default settings, each described by a list of rows that tie
 * one parameter number to a dropdown or a switch. The factory functions at the end supply the
 * hardware type and the rows; createControls turns the rows into widgets, kept in controls_ at the
 * same index as in rows_. It has to run before attach, which reads the unit, puts the values into
 * the widgets and then shows them. apply goes the other way, copying the widgets into params_
 * before sending. An LED editor takes its own path there, because its change is followed by a
 * restart of the unit.
 */
#include <manager_pages/unit_editors/default_configs.h>

#include <manager_ui/controls/jox_custom_dropdown.h>
#include <manager_ui/controls/jox_toggle_switch.h>
#include <manager_ui/jox_colours.h>

#include <manager_core/vexo_helper.h>

#include <unit/hw_config_reply.h>
#include <unit_config/default_settings.h>

#include <core/logger/log.h>

#include <wx/stattext.h>

#include <set>

namespace JOX {
namespace {

// createControls gives these ids to the dropdowns and plain switches, so an event from an LED
// editor can be told from one of a model editor. The linking switch is created by
// AutoParameterLinking and is not passed either id.
constexpr int ModelDefaultsId = 6069;
constexpr int LedDefaultsId = 6070;

const char* const ironPadHelp =
    "This field enables or disables automatic IRON PAD compensation for given MIX parameter state.";

// The texts come from AutoParameterLinking, so they read the same for every model with this row;
// only the parameter number differs, for example 127 in vt54 and 1 in ombrel.
DefaultRow linkingRow(std::uint8_t param)
{
    DefaultRow row;
    row.kind = DefaultRow::Kind::Linking;
    row.param = param;
    row.label = AutoParameterLinking::Label;
    row.help = AutoParameterLinking::Help;
    return row;
}

// initialOn is the state shown before a unit has been read. onInvalid selects the branch showValue
// takes, and onWhenMissing makes readUnit turn the switch on when the reply lacks the parameter.
DefaultRow switchRow(std::uint8_t param, const char* label, const char* help, bool initialOn,
                     DefaultRow::OnInvalid onInvalid, bool onWhenMissing)
{
    DefaultRow row;
    row.kind = DefaultRow::Kind::Switch;
    row.param = param;
    row.label = label;
    row.help = help;
    row.initialOn = initialOn;
    row.onInvalid = onInvalid;
    row.onWhenMissing = onWhenMissing;
    return row;
}

// For a List row the order of the entries matters: the index of the chosen entry is itself the
// value written to the unit. A Led row has its index translated by DefaultSettings instead.
// errorText is logged directly in front of the offending value.
DefaultRow listRow(DefaultRow::Kind kind, std::uint8_t param, const char* label, const char* help,
                   std::vector<const char*> entries, const char* errorText)
{
    DefaultRow row;
    row.kind = kind;
    row.param = param;
    row.label = label;
    row.help = help;
    row.entries = std::move(entries);
    row.errorText = errorText;
    return row;
}

} // namespace

DefaultSettingsConfig::DefaultSettingsConfig(std::uint16_t hwType, std::uint8_t channels, bool wide, int windowId,
                                             std::vector<DefaultRow> rows)
    : AbstractHWConfig(channels, wide), hwType_(hwType), windowId_(windowId), rows_(std::move(rows))
{
}

// Joins the row labels with a comma and a space; no separator is added while the result is still
// empty, so an editor with one row yields just its label and one without rows an empty string.
std::string DefaultSettingsConfig::settingNames() const
{
    std::string names;
    for (const DefaultRow& row : rows_)
        names += (names.empty() ? "" : ", ") + std::string(row.label);
    return names;
}

// Looking at the first row is enough, since led() builds exactly one row and no other factory here
// uses the Led kind.
bool DefaultSettingsConfig::isLedEditor() const
{
    return !rows_.empty() && rows_.front().kind == DefaultRow::Kind::Led;
}

// Fills controls_ in step with rows_: each row gets a label plus either a list or a toggle, and
// the other pointer stays null. Later methods test those pointers to learn which widget a row has.
// The widgets belong to the parent window, not to this object.
void DefaultSettingsConfig::createControls(wxWindow* parent)
{
    parent_ = parent;
    controls_.assign(rows_.size(), {});
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const DefaultRow& row = rows_[i];
        RowControls& c = controls_[i];
        if (row.kind == DefaultRow::Kind::Linking) {
            // The linking helper leaves its widgets in label_ and switch_. Copying them into the
            // row lets reading, showing and applying treat them like any other switch. There is
            // one such pair, so a description should hold no more than one linking row.
            AutoParameterLinking::createControls(parent);
            c.label = label_;
            c.toggle = switch_;
        } else if (row.kind == DefaultRow::Kind::Switch) {
            c.toggle = new JOXToggleSwitch(parent, windowId_, 1);
            c.toggle->SetValue(row.initialOn ? 1 : 0);
            c.toggle->SetToolTip(row.help);
            c.label = new wxStaticText(parent, wxID_ANY, row.label);
        } else {
            std::vector<wxString> entries;
            for (const char* entry : row.entries)
                entries.emplace_back(entry);
            c.list = new JOXCustomDropdown(parent, windowId_, wxDefaultPosition, wxDefaultSize,
                                           static_cast<int>(entries.size()), entries.data());
            c.list->SetToolTip(row.help);
            c.label = new wxStaticText(parent, wxID_ANY, row.label);
        }
        c.label->SetForegroundColour(JOXColours::textPrimary());
        c.label->SetToolTip(row.help);
        // Gives every row an entry in params_ until readUnit replaces the map with what the unit
        // reports.
        params_[row.param] = 0;
    }
}

// Presents the rows as a two-column table, label first and then the list or toggle. Any other
// position gives null, also before createControls has run, when controls_ is still empty.
wxWindow* DefaultSettingsConfig::getControl(int row, int column)
{
    if (row < 0 || static_cast<std::size_t>(row) >= controls_.size())
        return nullptr;
    const RowControls& c = controls_[static_cast<std::size_t>(row)];
    if (column == 0)
        return c.label;
    if (column == 1)
        return c.list != nullptr ? static_cast<wxWindow*>(c.list) : static_cast<wxWindow*>(c.toggle);
    return nullptr;
}

// Null means either that the row does not exist or that it holds a switch, so callers must check
// the result.
JOXCustomDropdown* DefaultSettingsConfig::dropdown(int row) const
{
    return row >= 0 && static_cast<std::size_t>(row) < controls_.size() ? controls_[row].list : nullptr;
}

// The counterpart of dropdown(): null for a row that does not exist and for one that holds a list.
JOXToggleSwitch* DefaultSettingsConfig::toggle(int row) const
{
    return row >= 0 && static_cast<std::size_t>(row) < controls_.size() ? controls_[row].toggle : nullptr;
}

void DefaultSettingsConfig::enableRows(bool enable)
{
    // Every row has one null pointer among these three, because it owns a list or a toggle but not
    // both.
    for (const RowControls& c : controls_)
        for (wxWindow* w : {static_cast<wxWindow*>(c.label), static_cast<wxWindow*>(c.list),
                            static_cast<wxWindow*>(c.toggle)})
            if (w != nullptr) {
                // A detached editor's rows leave the DEFAULT panel altogether.
                w->Enable(enable);
                w->Show(enable);
            }
}

void DefaultSettingsConfig::reset()
{
    enableRows(false);
    AbstractHWConfig::reset();
}

// Values are read while the rows are still hidden, so the user does not see the previous unit's
// settings change into the new ones. The base class is attached last, which is why readUnit takes
// the manager and the element id as arguments.
void DefaultSettingsConfig::attach(IConnectionManager* manager, std::uint32_t elementId)
{
    readUnit(manager, elementId);
    enableRows(true);
    AbstractHWConfig::attach(manager, elementId);
}

// Shows what the unit reports on channel 0 and records it in params_. With no reply, count stays 0
// and the first loop is skipped, so every row is handled as missing.
void DefaultSettingsConfig::readUnit(IConnectionManager* manager, std::uint32_t elementId)
{
    // Values of an earlier unit must not survive here: apply compares an LED choice with this map
    // and would skip a needed write if an old value happened to match.
    params_.clear();
    std::set<std::uint8_t> reported;
    const std::shared_ptr<HWConfigReply> reply = VexoHelper::readHWConfig(0, manager, elementId, wide_);
    std::uint8_t count = 0;
    const HWConfigParam* entries = reply ? reply->getSignedParams(count) : nullptr;
    for (std::size_t k = 0; entries != nullptr && k < count; ++k) {
        // Parameters without a row are ignored. The search does not stop at the first match, so
        // two rows with the same number would both be updated; if the reply repeats a number, its
        // last value stands.
        for (std::size_t row = 0; row < rows_.size(); ++row) {
            if (rows_[row].param != entries[k].id)
                continue;
            showValue(row, entries[k].value);
            // The raw value is kept even when showValue could not display it, so a later LED
            // choice is compared with what the unit really holds.
            params_[entries[k].id] = entries[k].value;
            reported.insert(entries[k].id);
        }
    }
    // Second pass for rows the reply did not mention: a list loses its selection, a switch with
    // onWhenMissing goes on, and any other switch stays as it is.
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        if (reported.count(rows_[row].param) != 0 || row >= controls_.size())
            continue;
        if (controls_[row].list != nullptr)
            controls_[row].list->SetSelection(-1);
        else if (rows_[row].onWhenMissing && controls_[row].toggle != nullptr)
            controls_[row].toggle->SetValue(1);
    }
}

// Puts one reported value into its widget. Lists and switches differ in what an unusable value
// does: a List row is cleared, a Keep switch is left alone, and the remaining switches follow the
// reading that DefaultSettings returns.
void DefaultSettingsConfig::showValue(std::size_t row, std::int32_t value)
{
    if (row >= controls_.size())
        return;
    const DefaultRow& rowInfo = rows_[row];
    const RowControls& c = controls_[row];
    if (rowInfo.kind == DefaultRow::Kind::List || rowInfo.kind == DefaultRow::Kind::Led) {
        const auto index = rowInfo.kind == DefaultRow::Kind::Led
                               ? DefaultSettings::ledIndexForValue(value)
                               : DefaultSettings::listIndexForValue(value, static_cast<int>(rowInfo.entries.size()));
        if (index) {
            c.list->SetSelection(*index);
            return;
        }
        JOX_LOG(LogLevel::Error, rowInfo.errorText << value);
        // An LED value outside the list leaves the choice as it was.
        if (rowInfo.kind == DefaultRow::Kind::List)
            c.list->SetSelection(-1);
        return;
    }
    // Keep is the strict case: an unrecognised value is logged and the switch does not move,
    // whereas the path below sets the switch in every case.
    if (rowInfo.onInvalid == DefaultRow::OnInvalid::Keep) {
        const auto on = DefaultSettings::strictSwitchForValue(value);
        if (on)
            c.toggle->SetValue(*on ? 1 : 0);
        else
            JOX_LOG(LogLevel::Error, rowInfo.errorText << value);
        return;
    }
    const DefaultSettings::SwitchReading reading = DefaultSettings::switchForValue(value);
    if (!reading.valid)
        JOX_LOG(LogLevel::Error, rowInfo.errorText << value);
    c.toggle->SetValue(reading.on ? 1 : 0);
}

// The inverse of showValue. For a List row the index is the value, so choosing the third entry,
// "AUTO HIGH" in jorrel, gives 2. The row must be a valid index into controls_, which apply
// ensures by comparing the sizes first.
std::int32_t DefaultSettingsConfig::controlValue(std::size_t row) const
{
    const RowControls& c = controls_[row];
    if (c.list == nullptr)
        return c.toggle != nullptr ? c.toggle->GetValue() : 0;
    const int selection = c.list->GetSelection();
    return rows_[row].kind == DefaultRow::Kind::Led ? DefaultSettings::ledValueForIndex(selection) : selection;
}

// Does nothing unless a unit is attached and the widgets match the rows, so the unchecked indexing
// below stays in range.
void DefaultSettingsConfig::apply()
{
    if (!attached_ || controls_.size() != rows_.size())
        return;
    if (isLedEditor()) {
        const std::int32_t value = controlValue(0);
        // An unchanged LED choice ends here, which spares the unit a restart. If the unit never
        // reported the parameter, there is no entry to compare with and the choice is sent.
        const auto known = params_.find(rows_[0].param);
        if (known != params_.end() && known->second == value)
            return;
        params_[rows_[0].param] = static_cast<std::int16_t>(value);
        // Copied before sending and restarting, so that reconnectWait_ is given the unit this
        // change was meant for, whatever those calls do to the members.
        const std::uint32_t id = elementId_;
        IConnectionManager* manager = manager_;
        // A unit that refused the value keeps its old one: no restart for it.
        if (!sendConfiguration() && unitRefused())
            return;
        restartUnit();
        if (reconnectWait_)
            reconnectWait_(parent_, manager, id);
        return;
    }
    // All rows are gathered first and sent with one call, including those the unit did not report.
    // Unlike the LED path, no comparison is made and no restart follows.
    for (std::size_t row = 0; row < rows_.size(); ++row)
        params_[rows_[row].param] = static_cast<std::int16_t>(controlValue(row));
    sendConfiguration();
}

namespace DefaultEditors {

// The only factory that takes channel count and width from the caller, so one LED editor
// description can serve several hardware types.
std::unique_ptr<DefaultSettingsConfig> led(std::uint16_t hwType, std::uint8_t channels, bool wide,
                                           std::uint8_t param)
{
    return std::make_unique<DefaultSettingsConfig>(
        hwType, channels, wide, LedDefaultsId,
        std::vector<DefaultRow>{listRow(
            DefaultRow::Kind::Led, param, "LEDS TOUCH MODE",
            "This field describes power of the LEDs when encoder is in edit mode (touched or modified via GUI) - it "
            "applies only to touch sensitive encoders.",
            {"HIGH Power / HIGH Resolution", "MEDIUM Power / MEDIUM Resolution", "LOW Power / LOW Resolution", "OFF"},
            "HW Config received from unit is not correct, value: ")});
}

// The entries stand for the values 0 to 3 in this order, "OFF" being 3. Inserting or moving one
// would change what is written for the entries after it.
std::unique_ptr<DefaultSettingsConfig> jorrel()
{
    return std::make_unique<DefaultSettingsConfig>(
        8, 1, false, ModelDefaultsId,
        std::vector<DefaultRow>{listRow(
            DefaultRow::Kind::List, 1, "Fan Management Mode",
            "This field sets the fan management setting - This setting has effect on revision RevF and later."
            "\n\r AUTO_LOW - enables FAN at 43 degrees and disables FAN at 37 degrees,"
            "\n\r AUTO_MED - enables FAN at 50 degrees and disables FAN at 46 degrees,"
            "\n\r AUTO_HIGH - enables FAN at 60 degrees and disables FAN at 55 degrees,"
            "\n\r OFF - disables FAN entirely - use it on Your own risk!",
            {"AUTO LOW", "AUTO MEDIUM", "AUTO HIGH", "OFF"},
            "HW Config received from unit is not correct (Fan MGMT), value: ")});
}

// Mixes all three model row kinds. Rows appear in this order, and getControl, dropdown and toggle
// address them by it: 0 is the meter list, 1 the compensation switch, 2 the linking switch.
std::unique_ptr<DefaultSettingsConfig> vtPoskal()
{
    return std::make_unique<DefaultSettingsConfig>(
        19, 1, false, ModelDefaultsId,
        std::vector<DefaultRow>{
            listRow(DefaultRow::Kind::List, 1, "METER LIGHT MODE",
                    "This field applies a meter dim value - the higher the value, the more dim is applied to a meter.",
                    {"MAX", "HIGH", "MED", "MEDIUM-LOW", "LOW", "OFF"},
                    "HW Config received from unit is not correct, value: "),
            switchRow(27, "IRON PAD MIX COMPENSATION", ironPadHelp, true, DefaultRow::OnInvalid::ShowOn, true),
            linkingRow(29)});
}

std::unique_ptr<DefaultSettingsConfig> vt54()
{
    return std::make_unique<DefaultSettingsConfig>(17, 1, false, ModelDefaultsId,
                                                   std::vector<DefaultRow>{linkingRow(127)});
}

std::unique_ptr<DefaultSettingsConfig> ombrel()
{
    return std::make_unique<DefaultSettingsConfig>(14, 1, false, ModelDefaultsId,
                                                   std::vector<DefaultRow>{linkingRow(1)});
}

// Uses Keep, unlike the compensation switches of vtPoskal and vtRandel: a value that is neither on
// nor off leaves the switch where it was.
std::unique_ptr<DefaultSettingsConfig> plix()
{
    return std::make_unique<DefaultSettingsConfig>(
        13, 1, false, ModelDefaultsId,
        std::vector<DefaultRow>{switchRow(
            8, "Mix Level Compensation",
            "This field applies analog mix level change compensation - algorithm re-configures analog circuit to "
            "compensate any unwanted level differences when any setting of MIX between DRY and WET is used.",
            true, DefaultRow::OnInvalid::Keep, true)});
}

// The model editor here that asks for the wide form; the flag reaches VexoHelper::readHWConfig
// through wide_, so it has to match what this hardware type answers with.
std::unique_ptr<DefaultSettingsConfig> vtMeldra()
{
    return std::make_unique<DefaultSettingsConfig>(20, 1, true, ModelDefaultsId,
                                                   std::vector<DefaultRow>{linkingRow(24)});
}

std::unique_ptr<DefaultSettingsConfig> vtRandel()
{
    return std::make_unique<DefaultSettingsConfig>(
        12, 1, false, ModelDefaultsId,
        std::vector<DefaultRow>{
            switchRow(9, "IRON PAD MIX COMPENSATION", ironPadHelp, true, DefaultRow::OnInvalid::ShowOn, true),
            linkingRow(10)});
}

// For models whose only default setting is linking; the caller supplies the hardware type and the
// parameter number.
std::unique_ptr<DefaultSettingsConfig> linkingOnly(std::uint16_t hwType, std::uint8_t param)
{
    return std::make_unique<DefaultSettingsConfig>(hwType, 1, false, ModelDefaultsId,
                                                   std::vector<DefaultRow>{linkingRow(param)});
}

} // namespace DefaultEditors
} // namespace JOX
