#include "factory_page_builder_p.h"

#include <manager_ui/controls/jox_custom_check_box.h>
#include <manager_ui/jox_colours.h>
#include <manager_pages/unit_editors/default_hw_config.h>

#include <wx/clipbrd.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/valtext.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <optional>
#include <utility>
#include <vector>

namespace JOX::FactoryPageBuilder {
namespace {

using FactoryPages::Chars;
using FactoryPages::Colour;
using FactoryPages::FieldDescription;
using FactoryPages::FieldState;
using FactoryPages::Node;
using FactoryPages::NodeKind;
using FactoryPages::PageDescription;

/// One page under construction.
struct Build {
    DefaultHWConfigBase& editor;
    const PageDescription& page;
    wxWindow* parent;
    /// Check-box rows made by the tree walk, filled once every label exists.
    std::vector<std::pair<wxSizer*, const Node*>> checkRows;
};

wxColour colourOf(Colour colour)
{
    switch (colour) {
    case Colour::TextPrimary: return JOXColours::textPrimary();
    case Colour::TextMuted: return JOXColours::textMuted();
    case Colour::GroupRed: return JOXColours::paramGroupRed();
    case Colour::GroupPurple: return JOXColours::paramGroupPurple();
    case Colour::GroupPink: return JOXColours::paramGroupPink();
    case Colour::GroupGreen: return JOXColours::paramGroupGreen();
    case Colour::GroupTeal: return JOXColours::paramGroupTeal();
    case Colour::GroupRose: return JOXColours::paramGroupRose();
    case Colour::AccentOrange: return JOXColours::accentOrange();
    case Colour::AccentCyan: return JOXColours::accentCyan();
    case Colour::HpfGreen: return {100, 190, 80};
    case Colour::MeterRose: return {217, 122, 138};
    case Colour::QShift: return {200, 134, 110};
    case Colour::LfGreen: return {170, 200, 140};
    case Colour::Default: break;
    }
    return wxNullColour;
}

} // namespace

wxTextValidator validatorFor(Chars chars)
{
    wxTextValidator validator(wxFILTER_INCLUDE_CHAR_LIST);
    const char last = chars == Chars::ZeroToThree ? '3' : '9';
    wxArrayString allowed;
    for (char c = '0'; c <= last; ++c)
        allowed.Add(wxString(c));
    if (chars == Chars::Signed)
        allowed.Add("-");
    validator.SetIncludes(allowed);
    return validator;
}

namespace {

/// Lights a field's background for a moment: the sign that a key was not
/// taken.
class RefusalFlash : public wxTimer {
public:
    explicit RefusalFlash(wxTextCtrl* field) : field_(field) {}
    void flash()
    {
        field_->SetBackgroundColour(refusedFillColour());
        field_->Refresh();
        StartOnce(600);
    }
    void Notify() override
    {
        field_->SetBackgroundColour(JOXColours::controlBackground());
        field_->Refresh();
    }

private:
    wxTextCtrl* field_;
};

/// The field refuses a typed character, or a paste, that would make its text
/// longer than `maxLength`, never cutting it short; a refusal lights the
/// field and tells the page (the toolkit's "text too long" event, which
/// travels up like a text change). The toolkit's own limit is not used: GTK
/// cannot show a text longer than it, so a value read from the unit that is
/// longer than the field (a unit's -117 in a three-character field) would
/// vanish and then count as an edit. Typing is held to the length; what the
/// unit reports is shown whole.
void limitTyping(wxTextCtrl* field, int maxLength)
{
    auto flash = std::make_shared<RefusalFlash>(field);
    auto refuse = [field, flash] {
        flash->flash();
        wxCommandEvent tooLong(wxEVT_TEXT_MAXLEN, field->GetId());
        tooLong.SetEventObject(field);
        field->ProcessWindowEvent(tooLong);
    };
    // The length the text would have with `added` characters typed over the
    // selection.
    auto lengthWith = [field](long added) {
        long from = 0;
        long to = 0;
        field->GetSelection(&from, &to);
        return field->GetLastPosition() - (to - from) + added;
    };
    field->Bind(wxEVT_CHAR, [maxLength, refuse, lengthWith](wxKeyEvent& event) {
        const int key = event.GetUnicodeKey();
        const bool printable = key != WXK_NONE && key >= 32 && key != WXK_DELETE;
        if (printable && !event.HasAnyModifiers() && lengthWith(1) > maxLength) {
            refuse();
            return;
        }
        event.Skip();
    });
    field->Bind(wxEVT_TEXT_PASTE, [maxLength, refuse, lengthWith](wxClipboardTextEvent& event) {
        wxTextDataObject pasted;
        if (wxTheClipboard->Open()) {
            (void)wxTheClipboard->GetData(pasted);
            wxTheClipboard->Close();
        }
        if (lengthWith(static_cast<long>(pasted.GetText().length())) > maxLength) {
            refuse();
            return;
        }
        event.Skip();
    });
}

/// A parameter field: a text control whose inner padding is that of the
/// page's small fields (the toolkit's own padding takes more than half of
/// a 30-pixel field, leaving room for two digits).
class FactoryField : public wxTextCtrl {
public:
    void tightenPadding()
    {
#ifdef __WXGTK3__
        GTKApplyCssStyle("entry { padding-left: 3px; padding-right: 3px; }");
#endif
    }
};

/// What a field may have to show: both ends of what its parameter holds (a
/// value the unit reports is shown whole, also one the field's own range
/// would not send).
std::vector<std::string> longestTexts(const ValueRange& range)
{
    return {std::to_string(range.min), std::to_string(range.max)};
}

/// Every field of the page, channel by channel in parameter order.
void createFields(Build& b)
{
    FieldWidths widths;
    for (std::uint8_t c = 0; c < b.page.channels; ++c) {
        for (std::uint8_t p = 0; p < b.page.params; ++p) {
            const FieldDescription& look = b.page.field(c, p);
            b.editor.setField(c, p, makeField(b.parent, look, b.editor.shape().valueRange(p), widths));
            if (look.range)
                b.editor.setFieldRange(c, p, look.range->min, look.range->max);
        }
    }
}

wxStaticText* makeLabel(wxWindow* parent, const std::string& text, Colour colour, const std::string& help,
                        bool alignRight = false)
{
    auto* label = new wxStaticText(parent, wxID_ANY, wxString::FromUTF8(text), wxDefaultPosition, wxDefaultSize,
                                   alignRight ? wxALIGN_RIGHT : 0, "staticText");
    if (colour != Colour::Default)
        label->SetForegroundColour(colourOf(colour));
    if (!help.empty())
        label->SetToolTip(wxString::FromUTF8(help));
    return label;
}

void add(wxSizer* into, wxWindow* window, const FactoryPages::Item& item)
{
    into->Add(window, item.proportion, sizerFlags(item.flags), item.border);
}

void add(wxSizer* into, wxSizer* sizer, const FactoryPages::Item& item)
{
    into->Add(sizer, item.proportion, sizerFlags(item.flags), item.border);
}

void addNode(Build& b, wxSizer* into, const Node& node);

wxSizer* makeSizer(Build& b, const Node& node)
{
    wxSizer* sizer = nullptr;
    if (node.kind == NodeKind::Grid) {
        auto* grid = new wxFlexGridSizer(node.rows, node.cols, node.vgap, node.hgap);
        sizer = grid;
        for (const Node& child : node.children)
            addNode(b, sizer, child);
        for (int row : node.growableRows)
            grid->AddGrowableRow(static_cast<std::size_t>(row), 1);
        return sizer;
    }
    sizer = new wxBoxSizer(node.horizontal ? wxHORIZONTAL : wxVERTICAL);
    for (const Node& child : node.children)
        addNode(b, sizer, child);
    return sizer;
}

/// A model's control in a meter block, placed by the model's editor.
void addBlockHook(Build& b, const std::optional<FactoryPages::Hook>& hook, wxSizer* into,
                  const FactoryPages::Item& item)
{
    if (hook)
        b.editor.onPageHook({*hook, b.parent, into, item});
}

/// Title row over a three-column grid of level rows; the fields exist already.
void addMeter(Build& b, wxSizer* into, const Node& node)
{
    using FactoryPages::CentreV;
    const FactoryPages::MeterBlock& block = *node.meter;
    auto* result = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(block.gridRows, 3, 7, 15);
    auto* titleRow = new wxBoxSizer(wxHORIZONTAL);
    if (!block.title.empty())
        titleRow->Add(makeLabel(b.parent, block.title, Colour::TextPrimary, {}), 0, wxALIGN_CENTER_VERTICAL, 0);
    addBlockHook(b, block.titleHook, titleRow, {0, CentreV | FactoryPages::Left, 15});
    if (block.corner.empty())
        grid->AddSpacer(1);
    else
        grid->Add(makeLabel(b.parent, block.corner, Colour::TextPrimary, {}), 0, 0, 0);
    for (const std::string* heading : {&block.analogHeading, &block.pluginHeading}) {
        wxStaticText* label = makeLabel(b.parent, *heading, Colour::TextPrimary, {});
        if (block.headingWrap > 0)
            label->Wrap(b.parent->FromDIP(block.headingWrap));
        grid->Add(label, 0, 0, 0);
    }
    for (const FactoryPages::MeterRow& row : block.rows) {
        if (!row.placed)
            continue;
        grid->Add(makeLabel(b.parent, row.label, Colour::TextPrimary, {}), 0, wxALIGN_CENTER_HORIZONTAL, 0);
        grid->Add(b.editor.field(row.channel, row.analog), 0, wxALIGN_CENTER_HORIZONTAL, 0);
        grid->Add(b.editor.field(row.channel, row.plugin), 0, wxALIGN_CENTER_HORIZONTAL, 0);
    }
    result->Add(titleRow, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 7);
    result->Add(grid, 0, 0, 0);
    addBlockHook(b, block.belowHook, result, {0, FactoryPages::Top, 15});
    if (block.trailingSpacer > 0)
        result->AddSpacer(block.trailingSpacer);
    add(into, result, node.item);
}

void addSeparator(Build& b, wxSizer* into, const Node& node)
{
    auto* line = new wxPanel(b.parent, wxID_ANY, wxDefaultPosition, wxSize(1, -1), wxTAB_TRAVERSAL | wxBORDER_NONE,
                             "panel");
    line->SetBackgroundColour(*wxWHITE);
    add(into, line, node.item);
}

void addSpacer(Build&, wxSizer* into, const Node& node)
{
    if (node.width > 0)
        into->Add(node.width, node.height, node.item.proportion, sizerFlags(node.item.flags), node.item.border);
    else
        into->AddSpacer(node.size);
}

void addHook(Build& b, wxSizer* into, const Node& node)
{
    b.editor.onPageHook({node.hook, b.parent, into, node.item});
}

void addCheckRow(Build& b, wxSizer* into, const Node& node)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    b.checkRows.emplace_back(row, &node);
    add(into, row, node.item);
}

void addNode(Build& b, wxSizer* into, const Node& node)
{
    switch (node.kind) {
    case NodeKind::Box:
    case NodeKind::Grid: add(into, makeSizer(b, node), node.item); return;
    case NodeKind::Label:
        add(into, makeLabel(b.parent, node.text, node.colour, node.help, node.alignRight), node.item);
        return;
    case NodeKind::Field: add(into, b.editor.field(node.channel, node.param), node.item); return;
    case NodeKind::Filler: add(into, makeLabel(b.parent, {}, Colour::Default, {}), node.item); return;
    case NodeKind::Spacer: addSpacer(b, into, node); return;
    case NodeKind::Separator: addSeparator(b, into, node); return;
    case NodeKind::CheckBoxRow: addCheckRow(b, into, node); return;
    case NodeKind::Meter: addMeter(b, into, node); return;
    case NodeKind::HookPoint: addHook(b, into, node); return;
    }
}

const std::string* checkBoxLabel(const PageDescription& page, std::uint16_t key)
{
    for (const FactoryPages::CheckBox& box : page.checkBoxes)
        if (box.key == key)
            return &box.label;
    return nullptr;
}

/// The check boxes, row by row in key order, after every other control.
void createCheckBoxes(Build& b)
{
    for (const auto& [row, node] : b.checkRows) {
        bool first = true;
        for (std::uint16_t key : node->keys) {
            const std::string* text = checkBoxLabel(b.page, key);
            auto* box = new JOXCustomCheckBox(b.parent, SwitchId, wxString::FromUTF8(text ? *text : std::string{}),
                                              wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE);
            box->SetForegroundColour(JOXColours::textPrimary());
            b.editor.addUnitSwitch(key, box);
            add(row, box, first ? node->firstBox : node->otherBox);
            first = false;
        }
    }
}

/// The value marks: 16-bit values, unsigned readings and pairs.
void applyMarks(DefaultHWConfigBase& editor, const PageDescription& page)
{
    FactoryShape& shape = editor.editableShape();
    shape.wide = page.wide;
    for (std::uint8_t p : page.unsignedParams)
        if (p < shape.unsignedParams.size())
            shape.unsignedParams[p] = true;
    for (const auto& [low, mark] : page.pairs) {
        if (std::size_t{low} + 1 >= shape.pairGroups.size())
            continue;
        shape.pairGroups[low] = mark;
        shape.pairGroups[std::size_t{low} + 1] = mark;
    }
}

} // namespace

int sizerFlags(std::uint32_t flags)
{
    using namespace FactoryPages;
    static constexpr std::array<std::pair<std::uint32_t, int>, 7> table{{{Left, wxLEFT},
                                                                         {Right, wxRIGHT},
                                                                         {Top, wxTOP},
                                                                         {Bottom, wxBOTTOM},
                                                                         {Expand, wxEXPAND},
                                                                         {CentreH, wxALIGN_CENTER_HORIZONTAL},
                                                                         {CentreV, wxALIGN_CENTER_VERTICAL}}};
    int out = 0;
    for (const auto& [ours, theirs] : table)
        if ((flags & ours) != 0)
            out |= theirs;
    return out;
}

wxColour fieldTextColour()
{
    return {180, 190, 205};
}

wxColour refusedFillColour()
{
    return {110, 40, 48};
}

namespace {

/// What a field adds to the width of its text (its frame and inner padding
/// in the current theme), measured once on a field of a window that is
/// never shown: a field on a panel already on screen would be measured with
/// the padding it had before its own took effect.
int fieldChrome()
{
    static const int chrome = [] {
        auto* hidden = new wxFrame(nullptr, wxID_ANY, "");
        auto* probe = new FactoryField;
        probe->Create(hidden, wxID_ANY, "");
        probe->tightenPadding();
        const int measured = probe->GetSizeFromTextSize(0).x;
        hidden->Destroy();
        return measured;
    }();
    return chrome;
}

} // namespace

int FieldWidths::widthFor(wxTextCtrl* field, const std::vector<std::string>& texts)
{
    const auto known = widths_.find(texts);
    if (known != widths_.end())
        return known->second;
    int widest = 0;
    for (const std::string& text : texts)
        widest = std::max(widest, field->GetTextExtent(wxString::FromUTF8(text)).x);
    // Room for the caret after the last character (a focused field would
    // scroll its first one away) and for the frame's rounded corners.
    const int width = widest + fieldChrome() + field->FromDIP(3);
    widths_.emplace(texts, width);
    return width;
}

wxTextCtrl* makeField(wxWindow* parent, const FactoryPages::FieldDescription& look, const ValueRange& range,
                      FieldWidths& widths)
{
    using FactoryPages::FieldState;
    auto* field = new FactoryField;
    // A field that is never shown is created hidden: hiding it afterwards
    // has the toolkit lay out the whole panel again, once per field.
    const bool hidden = look.state == FieldState::NotUsed || look.state == FieldState::HiddenEnabled;
    if (hidden)
        field->Hide();
    // The pages' sizes were chosen for another font: a field is as wide as
    // its longest value in the font it has, and 30 x 20 at least.
    const wxSize least = parent->FromDIP(wxSize(30, 20));
    field->Create(parent, FieldId, "", wxDefaultPosition, parent->FromDIP(wxSize(look.width, 20)), wxTE_PROCESS_ENTER,
                  validatorFor(look.chars), "text");
    field->tightenPadding();
    field->SetInitialSize(wxSize(std::max(least.x, widths.widthFor(field, longestTexts(range))), least.y));
    limitTyping(field, look.maxLength);
    field->SetBackgroundColour(JOXColours::controlBackground());
    field->SetForegroundColour(fieldTextColour());
    if (!look.help.empty())
        field->SetToolTip(wxString::FromUTF8(look.help));
    if (look.state == FieldState::NotUsed || look.state == FieldState::ShownDisabled)
        field->Disable();
    return field;
}

wxColour refusedTextColour()
{
    return {255, 0, 0};
}

wxSizer* build(DefaultHWConfigBase& editor, const PageDescription& page, wxWindow* parent)
{
    Build b{editor, page, parent, {}};
    applyMarks(editor, page);
    createFields(b);
    wxSizer* sizer = makeSizer(b, page.root);
    createCheckBoxes(b);
    for (FactoryPages::Hook hook : page.hooks)
        editor.onPageHook({hook, parent, nullptr, {}});
    sizer->ShowItems(false);
    return sizer;
}

} // namespace JOX::FactoryPageBuilder
