#pragma once
// Short constructors of description nodes, so that each model's source reads
// like its page: rows of labels and fields with their sizer items.

#include <manager_factory_pages/page_description.h>

#include <utility>

namespace JOX::FactoryPages::dsl {

inline Node box(bool horizontal, Item item, std::vector<Node> children)
{
    Node n;
    n.kind = NodeKind::Box;
    n.horizontal = horizontal;
    n.item = item;
    n.children = std::move(children);
    return n;
}
inline Node hbox(Item item, std::vector<Node> children)
{
    return box(true, item, std::move(children));
}
inline Node vbox(Item item, std::vector<Node> children)
{
    return box(false, item, std::move(children));
}

struct GridShape {
    int rows;
    int cols;
    int vgap;
    int hgap;
};

inline Node grid(GridShape shape, Item item, std::vector<Node> children, std::vector<int> growableRows = {})
{
    Node n;
    n.kind = NodeKind::Grid;
    n.rows = shape.rows;
    n.cols = shape.cols;
    n.vgap = shape.vgap;
    n.hgap = shape.hgap;
    n.item = item;
    n.children = std::move(children);
    n.growableRows = std::move(growableRows);
    return n;
}

inline Node label(std::string text, Colour colour, Item item, std::string help = {})
{
    Node n;
    n.kind = NodeKind::Label;
    n.text = std::move(text);
    n.colour = colour;
    n.item = item;
    n.help = std::move(help);
    return n;
}

inline Node field(std::uint8_t channel, std::uint8_t param, Item item)
{
    Node n;
    n.kind = NodeKind::Field;
    n.channel = channel;
    n.param = param;
    n.item = item;
    return n;
}

inline Node filler(Item item = {})
{
    Node n;
    n.kind = NodeKind::Filler;
    n.item = item;
    return n;
}

/// AddSpacer(size).
inline Node spacer(int size)
{
    Node n;
    n.kind = NodeKind::Spacer;
    n.size = size;
    return n;
}

/// A width x height spacer with its own item.
inline Node spacer(int width, int height, Item item)
{
    Node n;
    n.kind = NodeKind::Spacer;
    n.width = width;
    n.height = height;
    n.item = item;
    return n;
}

inline Node separator(Item item)
{
    Node n;
    n.kind = NodeKind::Separator;
    n.item = item;
    return n;
}

inline Node checkRow(std::vector<std::uint16_t> keys, Item row, Item first, Item other)
{
    Node n;
    n.kind = NodeKind::CheckBoxRow;
    n.keys = std::move(keys);
    n.item = row;
    n.firstBox = first;
    n.otherBox = other;
    return n;
}

/// The usual check-box row: the first box with border 10, the others 1.
inline Node checkRow(std::vector<std::uint16_t> keys, Item row)
{
    return checkRow(std::move(keys), row, {1, Expand | Left, 10}, {1, Expand | Left, 1});
}

inline Node meter(MeterBlock block, Item item)
{
    Node n;
    n.kind = NodeKind::Meter;
    n.meter = std::move(block);
    n.item = item;
    return n;
}

inline Node hookPoint(Hook hook, Item item)
{
    Node n;
    n.kind = NodeKind::HookPoint;
    n.hook = hook;
    n.item = item;
    return n;
}

/// A placed field of `width` x 20 taking `chars`, at most `maxLength` of them.
inline FieldDescription kind(int width, Chars chars, int maxLength)
{
    FieldDescription look;
    look.width = width;
    look.chars = chars;
    look.maxLength = maxLength;
    return look;
}

/// A page with every field made from `look`.
inline PageDescription page(std::uint16_t hwType, std::string model, std::uint8_t channels, std::uint8_t params,
                            bool wide, const FieldDescription& look)
{
    PageDescription d;
    d.hwType = hwType;
    d.model = std::move(model);
    d.channels = channels;
    d.params = params;
    d.wide = wide;
    d.fields.assign(std::size_t{channels} * params, look);
    d.root = vbox({}, {});
    return d;
}

/// The fields first..last of `channel` as a horizontal row, each (1, Left, 3).
inline Node fieldRow(std::uint8_t channel, int first, int last, Item item)
{
    std::vector<Node> fields;
    for (int p = first; p <= last; ++p)
        fields.push_back(field(channel, static_cast<std::uint8_t>(p), {1, Left, 3}));
    return hbox(item, std::move(fields));
}

inline void markNotUsed(PageDescription& d, std::uint8_t channel, std::initializer_list<int> params)
{
    for (int p : params)
        d.field(channel, static_cast<std::uint8_t>(p)).state = FieldState::NotUsed;
}

/// Registers builders of the model sources (one function per model).
PageDescription jorrelPage();
PageDescription vtCrestorPage();
PageDescription fennikPage();
PageDescription vtQuorrelPage();
PageDescription ulvanePage();
PageDescription vtRandelPage();
PageDescription tolviPage();
PageDescription vt52Page();
PageDescription vt54Page();
PageDescription vtMeldraPage();
PageDescription vtPoskalPage();
PageDescription plixPage();
PageDescription vtLuvernPage();
PageDescription zarnetPage();
PageDescription quenlorPage();

/// The two meter calibration sections: vtPoskal's GR meter table (one per
/// channel) and Plix's ADC table with its live value and SET DEFAULT.
enum class CalibrationVariant { GrMeter, AdcMeter };

/// The section of `variant` on `channel`'s fields: marks its six ADC
/// parameters unsigned, gives its ADC and DAC fields their helps and the
/// numbers the unit takes (ADC counts one byte, DAC shifts +/- 99) and
/// returns the node that places it.
Node calibrationSection(PageDescription& d, CalibrationVariant variant, std::uint8_t channel, Item item);

/// Gives `help` to every field of `params` on `channel`.
void setHelp(PageDescription& d, std::uint8_t channel, std::initializer_list<int> params, const std::string& help);

/// A meter calibration block's rows: `levels` with analog parameters from
/// `firstAnalog` and plug-in parameters from `firstPlugin`, all of `channel`.
MeterBlock meterBlock(std::string title, int gridRows, std::uint8_t channel,
                      std::initializer_list<const char*> levels, int firstAnalog, int firstPlugin);

/// Puts the block's helps on the fields of its placed rows.
void applyMeterHelp(PageDescription& d, const MeterBlock& block);

} // namespace JOX::FactoryPages::dsl
