#pragma once
// The factory-parameter pages as data: for every model, what each of its
// C x P fields looks like and accepts, which parameters are unsigned or
// paired, its check boxes, and the layout as a tree of sizers. One builder
// in the manager's window layer turns a description into controls, so no
// model carries layout code of its own and the descriptions can be checked
// without a toolkit.
//
// Descriptions are built once (on first use) and never change: any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace JOX::FactoryPages {

/// Sizer item flags, mapped one to one onto the toolkit's by the builder.
enum Flag : std::uint32_t {
    NoFlag = 0,
    Left = 1u << 0,
    Right = 1u << 1,
    Top = 1u << 2,
    Bottom = 1u << 3,
    Expand = 1u << 4,
    CentreH = 1u << 5,
    CentreV = 1u << 6,
};

/// (proportion, flags, border) of one sizer item.
struct Item {
    int proportion = 0;
    std::uint32_t flags = NoFlag;
    int border = 0;
};

/// Label colours: the palette's functions by name, and the one colour a page
/// mixes itself (the Ulvane HPF rows).
enum class Colour {
    Default, ///< no colour of its own: the panel's foreground
    TextPrimary,
    TextMuted,
    GroupRed,
    GroupPurple,
    GroupPink,
    GroupGreen,
    GroupTeal,
    GroupRose,
    AccentOrange,
    AccentCyan,
    HpfGreen, ///< opaque (100, 190, 80)
    MeterRose, ///< opaque (217, 122, 138), the Plix meter shifts
    QShift,    ///< opaque (200, 134, 110), the vtLuvern Q rows
    LfGreen,   ///< opaque (170, 200, 140), the Quenlor LF limits
};

/// Which characters a field lets through.
enum class Chars {
    Signed,      ///< "0".."9" and "-"
    Digits,      ///< "0".."9"
    ZeroToThree, ///< "0".."3"
};

/// Where a field stands on its page.
enum class FieldState {
    Placed,        ///< enabled, visible, in exactly one sizer
    NotUsed,       ///< disabled and hidden, in no sizer: never read or sent
    ShownDisabled, ///< placed but disabled: never read or sent
    HiddenEnabled, ///< hidden, in no sizer, still read and compared
};

/// The values a field's number may take before it is sent; outside them it
/// is refused like a text that is no number.
struct Range {
    std::int32_t min = 0;
    std::int32_t max = 0;
    bool operator==(const Range&) const = default;
};

struct FieldDescription {
    int width = 30; ///< pixels before DPI scaling; the height is 20
    Chars chars = Chars::Signed;
    int maxLength = 3;
    FieldState state = FieldState::Placed;
    std::string help; ///< the field's tooltip, empty for none
    std::optional<Range> range;
    /// How messages to the user name the field: its row's label (with the
    /// column heading or the field's place in the row where a row holds
    /// more than one); empty for a field no label names.
    std::string name;
};

/// What a page needs that is not data; the model's editor carries it out.
enum class Hook {
    TolviMonitor,          ///< field 7 shows the unit's pushed value
    Vt54FocusSends,        ///< hidden admin: focus on a shift field sets the unit up
    Vt54DigitalSignature,  ///< hidden admin: the DIGITAL SIGNATURE row (field 126)
    PlixAdcValue,          ///< the live ADC value field right of a section's title
    PlixSetDefault,        ///< the SET DEFAULT button below a section's grid
};

struct CheckBox {
    std::uint16_t key = 0;
    std::string label;
};

struct MeterRow {
    std::string label;
    std::uint8_t channel = 0;
    std::uint8_t analog = 0; ///< parameter of the analog-meter field
    std::uint8_t plugin = 0; ///< parameter of the plug-in-meter field
    bool placed = true;      ///< false: the row is left out, its fields hidden
};

/// A meter calibration block: a centred title row over a three-column grid
/// (a corner cell and two column headings, then one row per level), all
/// texts in TextPrimary. Only the fields carry help.
struct MeterBlock {
    std::string title; ///< empty: the title row holds no text
    int gridRows = 10;
    std::vector<MeterRow> rows;
    std::string analogHelp;
    std::string pluginHelp;
    int trailingSpacer = 0; ///< 0: nothing follows the grid
    std::string corner;     ///< empty: a 1 x 1 spacer
    std::string analogHeading = "ANALOG METER (+/-)";
    std::string pluginHeading = "PLUG-IN METER (+/-)";
    /// A model's control right of the title (0, CentreV | Left, 15).
    std::optional<Hook> titleHook;
    /// A model's control below the grid (0, Top, 15).
    std::optional<Hook> belowHook;
    /// Pixels (before DPI scaling) at which the column headings break into
    /// lines; 0: one line each.
    int headingWrap = 0;
};

enum class NodeKind {
    Box,         ///< box sizer (children)
    Grid,        ///< flex-grid sizer (children, row-major)
    Label,       ///< static text
    Field,       ///< a parameter field created beforehand
    Filler,      ///< an empty static text filling a grid cell
    Spacer,      ///< AddSpacer(size), or a width x height spacer
    Separator,   ///< a one-pixel white vertical line
    CheckBoxRow, ///< horizontal box of check boxes
    Meter,       ///< a meter calibration block
    HookPoint,   ///< where a hook adds its controls
};

struct Node {
    NodeKind kind = NodeKind::Box;
    Item item;
    // Box
    bool horizontal = false;
    // Grid
    int rows = 0;
    int cols = 0;
    int vgap = 0;
    int hgap = 0;
    std::vector<int> growableRows;
    // Label
    std::string text;
    Colour colour = Colour::Default;
    std::string help;
    bool alignRight = false;
    // Field
    std::uint8_t channel = 0;
    std::uint8_t param = 0;
    // Spacer: AddSpacer(size) unless width > 0
    int size = 0;
    int width = 0;
    int height = 0;
    // CheckBoxRow: keys in order; the first box's item, then every other's
    std::vector<std::uint16_t> keys;
    Item firstBox;
    Item otherBox;
    // Meter
    std::optional<MeterBlock> meter;
    // HookPoint
    Hook hook = Hook::TolviMonitor;

    std::vector<Node> children;
};

struct PageDescription {
    std::uint16_t hwType = 0;
    std::string model;
    std::uint8_t channels = 1;
    std::uint8_t params = 2;
    bool wide = false; ///< parameters travel as 16-bit values
    std::vector<FieldDescription> fields; ///< C x P, channel-major
    std::vector<std::uint8_t> unsignedParams;
    /// (low parameter, mark): p and p + 1 form one 16-bit value.
    std::vector<std::pair<std::uint8_t, std::int32_t>> pairs;
    std::vector<CheckBox> checkBoxes;
    std::vector<Hook> hooks; ///< page-level hooks (not tied to a place)
    Node root;               ///< the page's vertical box

    const FieldDescription& field(std::uint8_t channel, std::uint8_t param) const
    {
        return fields[std::size_t{channel} * params + param];
    }
    FieldDescription& field(std::uint8_t channel, std::uint8_t param)
    {
        return fields[std::size_t{channel} * params + param];
    }
};

/// Every model's page, in no particular order (fifteen).
std::span<const PageDescription* const> allPages();

/// The page of `hwType`; null for a type without a factory page.
const PageDescription* pageFor(std::uint16_t hwType);

} // namespace JOX::FactoryPages
