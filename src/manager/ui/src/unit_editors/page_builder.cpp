/*
 * Builds the parameter page of one hardware model and registers its controls in the editor. The
 * model's table row is first written into the editor's shape, since field creation reads `wide`
 * and the pair table from there. The channel count then picks the layout, and each layout gets its
 * fields from makeChannelFields, which registers them by channel and parameter index. Channel and
 * parameter counts are not set here, so the editor's shape must hold them beforehand. The finished
 * page is returned hidden.
 */
#include "page_builder_p.h"

#include <manager_ui/controls/jox_custom_check_box.h>
#include <manager_ui/jox_colours.h>
#include <manager_ui/unit_editors/default_hw_config.h>

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <utility>
#include <vector>

namespace JOX::FactoryPageBuilder {
namespace {

/// What a model's page registers beyond its C x P fields.
struct ModelPage {
    // The lookup key; pageOf takes the first row that matches, so a type should appear once.
    std::uint16_t hwType;
    // Copied to the shape, where it makes makeChannelFields show every field, even one that ends a
    // pair.
    bool wide;
    // Both ends are included: {10, 15} marks the six parameters 10 to 15 as unsigned.
    std::pair<int, int> unsignedRange; ///< first..last, {-1, -1}: none
    int pairLow;                       ///< -1: no pair
    // The key the editor registers the switch under, and the text beside its box.
    std::vector<std::pair<std::uint16_t, const char*>> switches;
};

// Built on the first call and kept for the life of the process, so the pointers pageOf returns
// into it stay valid.
const std::vector<ModelPage>& modelPages()
{
    static const std::vector<ModelPage> pages{
        {2, false, {-1, -1}, -1, {}},  {3, false, {10, 11}, 10, {}}, {5, false, {-1, -1}, -1, {}},
        {8, false, {-1, -1}, -1, {}},  {9, false, {-1, -1}, -1, {}}, {11, true, {-1, -1}, -1, {}},
        {12, false, {-1, -1}, -1, {}}, {13, false, {10, 15}, -1, {}}, {15, false, {19, 20}, 19, {}},
        {16, false, {-1, -1}, -1, {}},
        {17, false, {-1, -1}, -1, {{0, "LEDS"}, {1, "LEDS HIGH"}, {2, "IN2OUT SWITCH"}}},
        {18, false, {-1, -1}, -1, {}}, {19, false, {9, 14}, -1, {}}, {20, true, {-1, -1}, -1, {}},
        {24, false, {-1, -1}, -1, {}}};
    return pages;
}

// Null for a type without a row; build then leaves the shape as it is and adds no switches.
const ModelPage* pageOf(std::uint16_t hwType)
{
    for (const ModelPage& page : modelPages())
        if (page.hwType == hwType)
            return &page;
    return nullptr;
}

wxTextCtrl* makeField(wxWindow* parent)
{
    // The filter judges single characters, not their order or the number they form: "5-3" passes
    // it. Whether the text is an acceptable value has to be decided where it is read.
    wxTextValidator validator(wxFILTER_INCLUDE_CHAR_LIST);
    wxArrayString allowed;
    for (const char* c : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "-"})
        allowed.Add(c);
    validator.SetIncludes(allowed);
    // The control keeps its own copy of the validator, so the local one may go out of scope.
    auto* field = new wxTextCtrl(parent, FieldId, "", wxDefaultPosition, parent->FromDIP(wxSize(56, -1)),
                                 wxTE_PROCESS_ENTER, validator, "text");
    // Six characters are enough for -32768.
    field->SetMaxLength(6);
    field->SetBackgroundColour(JOXColours::controlBackground());
    field->SetForegroundColour(fieldTextColour());
    return field;
}

wxStaticText* makeLabel(wxWindow* parent, const wxString& text)
{
    auto* label = new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
    label->SetForegroundColour(JOXColours::textPrimary());
    return label;
}

/// Creates the fields of one channel (index order) and registers them; the
/// high half of a pair is created disabled and hidden, outside any sizer.
std::vector<wxTextCtrl*> makeChannelFields(DefaultHWConfigBase& editor, std::uint8_t channel, wxWindow* parent)
{
    const FactoryShape& shape = editor.shape();
    std::vector<wxTextCtrl*> shown;
    for (std::uint8_t p = 0; p < shape.params; ++p) {
        wxTextCtrl* field = makeField(parent);
        // Registered before the pair check, so the editor can reach every parameter by index,
        // including those that are never shown.
        editor.setField(channel, p, field);
        if (!shape.wide && shape.endsPair(p)) {
            field->Disable();
            field->Hide();
            // The null keeps positions equal to parameter indices, which channelGrid relies on for
            // its labels.
            shown.push_back(nullptr);
            continue;
        }
        shown.push_back(field);
    }
    return shown;
}

/// Rows of "P<n>" labels and fields, `pairsPerRow` of them to a row.
wxFlexGridSizer* channelGrid(DefaultHWConfigBase& editor, std::uint8_t channel, wxWindow* parent, int pairsPerRow)
{
    // Each parameter takes two columns, label and field: 4 per row make 8 columns.
    auto* grid = new wxFlexGridSizer(0, pairsPerRow * 2, parent->FromDIP(4), parent->FromDIP(8));
    const std::vector<wxTextCtrl*> fields = makeChannelFields(editor, channel, parent);
    for (std::size_t p = 0; p < fields.size(); ++p) {
        // A hidden half leaves no gap in the grid but does leave one in the numbering: with P11
        // hidden, P10 is followed by P12.
        if (fields[p] == nullptr)
            continue;
        grid->Add(makeLabel(parent, wxString::Format("P%zu", p)), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(fields[p], 0);
    }
    return grid;
}

/// Sixteen-channel models: one row per channel, "CH1" to "CH16".
wxSizer* channelTable(DefaultHWConfigBase& editor, wxWindow* parent)
{
    const FactoryShape& shape = editor.shape();
    // One column per parameter plus one for the channel label. The rows come from the order of the
    // Add calls, so each row must add exactly that many items.
    auto* grid = new wxFlexGridSizer(0, shape.params + 1, parent->FromDIP(3), parent->FromDIP(3));
    // The empty label fills the corner above the channel names; without it the headings would sit
    // one column too far left.
    grid->Add(makeLabel(parent, ""), 1, wxLEFT, 2);
    for (std::uint8_t p = 0; p < shape.params; ++p)
        grid->Add(makeLabel(parent, wxString::Format("P%u", unsigned{p})), 1, wxLEFT, 2);
    for (std::uint8_t c = 0; c < shape.channels; ++c) {
        // Shown from 1, while the editor counts from 0: "CH1" is registered as channel 0.
        auto* label = makeLabel(parent, wxString::Format("CH%u", unsigned{c} + 1));
        label->SetForegroundColour(JOXColours::paramGroupGreen());
        grid->Add(label, 0, wxALIGN_CENTER_VERTICAL);
        // Every entry goes straight into the grid, so the parameters of such a model must all be
        // shown ones.
        for (wxTextCtrl* field : makeChannelFields(editor, c, parent))
            grid->Add(field, 1, wxLEFT, 3);
    }
    return grid;
}

wxSizer* channelColumns(DefaultHWConfigBase& editor, wxWindow* parent)
{
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    for (std::uint8_t c = 0; c < editor.shape().channels; ++c) {
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(makeLabel(parent, wxString::Format("Channel %u:", unsigned{c})), 0, wxBOTTOM, 4);
        column->Add(channelGrid(editor, c, parent, 2), 0);
        // Each column brings its own left margin; only the last adds a right one, so neighbours
        // stay 10 pixels apart rather than 20.
        columns->Add(column, 1, wxEXPAND | wxLEFT | (c + 1 == editor.shape().channels ? wxRIGHT : 0), 10);
    }
    return columns;
}

void addSwitches(DefaultHWConfigBase& editor, const ModelPage& model, wxWindow* parent, wxSizer* page)
{
    // Returning early avoids an empty row and its top margin.
    if (model.switches.empty())
        return;
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    for (const auto& [key, text] : model.switches) {
        auto* box = new JOXCustomCheckBox(parent, SwitchId, text, wxDefaultPosition, wxDefaultSize,
                                          wxTAB_TRAVERSAL | wxBORDER_NONE);
        box->SetForegroundColour(JOXColours::textPrimary());
        editor.addUnitSwitch(key, box);
        row->Add(box, 0, wxRIGHT, 16);
    }
    page->Add(row, 0, wxTOP, 10);
}

void applyTables(DefaultHWConfigBase& editor, const ModelPage& model)
{
    FactoryShape& shape = editor.editableShape();
    shape.wide = model.wide;
    // For {-1, -1} the test `p >= 0` fails at once and nothing is marked.
    for (int p = model.unsignedRange.first; p >= 0 && p <= model.unsignedRange.second; ++p)
        shape.unsignedParams[static_cast<std::size_t>(p)] = true;
    if (model.pairLow >= 0) {
        // Both halves store the index of the low one: with pairLow 10, entries 10 and 11 both
        // become 10.
        shape.pairGroups[static_cast<std::size_t>(model.pairLow)] = model.pairLow;
        shape.pairGroups[static_cast<std::size_t>(model.pairLow) + 1] = model.pairLow;
    }
}

} // namespace

wxColour fieldTextColour()
{
    return {180, 190, 205};
}

wxSizer* build(DefaultHWConfigBase& editor, std::uint16_t hwType, wxWindow* parent)
{
    auto* page = new wxBoxSizer(wxVERTICAL);
    const ModelPage* model = pageOf(hwType);
    // Has to run before any layout function, because the fields are created shown or hidden
    // according to these tables.
    if (model != nullptr)
        applyTables(editor, *model);
    const std::uint8_t channels = editor.shape().channels;
    if (channels >= 3)
        page->Add(channelTable(editor, parent), 0);
    else if (channels == 2)
        page->Add(channelColumns(editor, parent), 0, wxEXPAND);
    else
        page->Add(channelGrid(editor, 0, parent, 4), 0);
    if (model != nullptr)
        addSwitches(editor, *model, parent, page);
    // Hides everything the sizer holds until the caller shows the page. Hidden pair halves are in
    // no sizer, so a later ShowItems(true) does not bring them up.
    page->ShowItems(false);
    return page;
}

} // namespace JOX::FactoryPageBuilder
