/*
 * Holds the editors for the known hardware types and hands a connected unit to the ones that apply
 * to it. The factory editors are members of the set, while the defaults and LED editors are
 * created in the constructor and owned through one list. attachUnit finds the unit's type in a
 * fixed table and goes through the parts named there, using a separate lookup for each kind of
 * editor. Two further lists give the same factory editors in the order for building and the order
 * for pages.
 */
#include <manager_pages/unit_editors/unit_editor_set.h>

#include <array>

namespace JOX {
namespace {

/// What a hardware type attaches, in its order.
enum class Part { Factory, Defaults, Led };

// The order of parts is the order of attachment: type 8 takes its defaults before its factory
// page, type 12 the other way round.
struct Attachment {
    std::uint16_t hwType;
    std::vector<Part> parts;
};

// The table is built on the first call and shared by later ones. Each hardware type has one row;
// attachUnit does not stop at a match, so a repeated row would attach its parts again.
const std::vector<Attachment>& attachments()
{
    using P = Part;
    static const std::vector<Attachment> table{
        {11, {P::Factory}},
        {12, {P::Factory, P::Defaults, P::Led}},
        {15, {P::Factory, P::Defaults, P::Led}},
        {16, {P::Factory, P::Defaults, P::Led}},
        {17, {P::Factory, P::Defaults, P::Led}},
        {19, {P::Factory, P::Defaults, P::Led}},
        {20, {P::Factory, P::Defaults, P::Led}},
        {24, {P::Factory}},
        {2, {P::Factory, P::Led}},
        {3, {P::Factory, P::Defaults, P::Led}},
        {5, {P::Factory, P::Led}},
        {8, {P::Defaults, P::Factory}},
        {9, {P::Factory, P::Led}},
        {13, {P::Defaults, P::Factory, P::Led}},
        {14, {P::Defaults, P::Led}},
        {18, {P::Factory, P::Defaults, P::Led}},
    };
    return table;
}

// The constructor passes these four values on to make one LED editor. The types listed below are
// the same thirteen that name Led in the attachment table, so a new LED type needs an entry in
// both.
struct LedRow {
    std::uint16_t hwType;
    std::uint8_t channels;
    bool wide;
    std::uint8_t param;
};

// In the panel's list order.
constexpr std::array<LedRow, 13> ledRows{{{12, 2, false, 7},
                                          {5, 1, false, 4},
                                          {13, 1, false, 9},
                                          {15, 1, false, 0},
                                          {17, 1, false, 0},
                                          {14, 1, false, 0},
                                          {3, 1, false, 9},
                                          {2, 2, false, 28},
                                          {9, 2, false, 8},
                                          {16, 2, false, 0},
                                          {19, 2, false, 0},
                                          {18, 1, false, 0},
                                          {20, 1, true, 25}}};

} // namespace

UnitEditorSet::UnitEditorSet()
{
    // These pointers refer to members of this very object, so they hold only while the set stays
    // where it was constructed.
    factory_ = {&ulvane, &tolvi,     &fennik,   &quenlor,  &plix,     &zarnet,   &vt52,     &vt54,
                &vtLuvern, &jorrel, &vtQuorrel, &vtRandel, &vtPoskal, &vtMeldra, &vtCrestor};
    for (const LedRow& row : ledRows) {
        owned_.push_back(DefaultEditors::led(row.hwType, row.channels, row.wide, row.param));
        // The bare pointer stays valid when owned_ grows, since only the owning pointers move and
        // not the editors.
        led_.push_back(owned_.back().get());
    }
    std::vector<std::unique_ptr<DefaultSettingsConfig>> defaults;
    defaults.push_back(DefaultEditors::plix());
    defaults.push_back(DefaultEditors::linkingOnly(3, 57));
    defaults.push_back(DefaultEditors::vtPoskal());
    defaults.push_back(DefaultEditors::jorrel());
    defaults.push_back(DefaultEditors::vtRandel());
    defaults.push_back(DefaultEditors::linkingOnly(16, 23));
    defaults.push_back(DefaultEditors::linkingOnly(15, 37));
    defaults.push_back(DefaultEditors::vt54());
    defaults.push_back(DefaultEditors::linkingOnly(18, 6));
    defaults.push_back(DefaultEditors::ombrel());
    defaults.push_back(DefaultEditors::vtMeldra());
    for (auto& editor : defaults) {
        // Taken before the move below, after which editor would be empty and yield null.
        defaults_.push_back(editor.get());
        owned_.push_back(std::move(editor));
    }
}

UnitEditorSet::~UnitEditorSet() = default;

std::vector<DefaultHWConfigBase*> UnitEditorSet::buildOrder()
{
    return {&ulvane, &tolvi,  &fennik,   &quenlor,   &plix,     &zarnet,   &vt52,     &vt54,
            &vtLuvern, &jorrel, &vtMeldra, &vtQuorrel, &vtRandel, &vtPoskal, &vtCrestor};
}

// Differs from buildOrder in two places: quenlor comes tenth instead of fourth, and vtMeldra
// fourteenth instead of eleventh.
std::vector<DefaultHWConfigBase*> UnitEditorSet::pageOrder()
{
    return {&ulvane, &tolvi,   &fennik,    &plix,     &zarnet,   &vt52,     &vt54,     &vtLuvern,
            &jorrel, &quenlor, &vtQuorrel, &vtRandel, &vtPoskal, &vtMeldra, &vtCrestor};
}

DefaultHWConfigBase* UnitEditorSet::factoryFor(std::uint16_t hwType) const
{
    for (DefaultHWConfigBase* editor : factory_)
        if (editor->hardwareType() == hwType)
            return editor;
    return nullptr;
}

DefaultSettingsConfig* UnitEditorSet::defaultsFor(std::uint16_t hwType) const
{
    for (DefaultSettingsConfig* editor : defaults_)
        if (editor->hwType() == hwType)
            return editor;
    return nullptr;
}

// LED and defaults editors share a class and can share a type, as for type 12, so they are
// searched in separate lists; in a common one the first match would hide the other.
DefaultSettingsConfig* UnitEditorSet::ledFor(std::uint16_t hwType) const
{
    for (DefaultSettingsConfig* editor : led_)
        if (editor->hwType() == hwType)
            return editor;
    return nullptr;
}

// Units of a vendor other than 1 and types without a row attach nothing. A part whose lookup
// returns null is skipped, and the remaining parts still attach.
void UnitEditorSet::attachUnit(std::uint16_t vendorId, std::uint16_t hwType, IConnectionManager* manager,
                               std::uint32_t elementId)
{
    if (vendorId != 1)
        return;
    for (const Attachment& row : attachments()) {
        if (row.hwType != hwType)
            continue;
        for (Part part : row.parts) {
            if (part == Part::Factory) {
                if (DefaultHWConfigBase* editor = factoryFor(hwType))
                    editor->readFromUnit(manager, elementId);
            } else if (AbstractHWConfig* editor = part == Part::Defaults ? static_cast<AbstractHWConfig*>(
                                                                               defaultsFor(hwType))
                                                                         : ledFor(hwType)) {
                editor->attach(manager, elementId);
            }
        }
    }
}

} // namespace JOX
