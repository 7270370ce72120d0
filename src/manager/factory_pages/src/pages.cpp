/*
 * Gathers the model pages into one registry, built on first use, and looks them up by hardware
 * type; the meter block helpers used by the page builders live here too. Each builder's result
 * passes through `named`, which walks the layout tree and gives fields without a name one taken
 * from the labels around them. `nameFields` chooses the walk for a node, `nameRun` pairs labels
 * with the fields after them, and `nameMeter` combines title, level and heading. Both lookups then
 * read the same static tables.
 */
#include <manager_factory_pages/page_description.h>

#include "dsl_p.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace JOX::FactoryPages {
namespace dsl {

MeterBlock meterBlock(std::string title, int gridRows, std::uint8_t channel,
                      std::initializer_list<const char*> levels, int firstAnalog, int firstPlugin)
{
    MeterBlock block;
    block.title = std::move(title);
    block.gridRows = gridRows;
    int i = 0;
    for (const char* level : levels) {
        // Both parameter numbers advance together: with 10 and 16 as starts, the second level gets
        // 11 and 17.
        block.rows.push_back({level, channel, static_cast<std::uint8_t>(firstAnalog + i),
                              static_cast<std::uint8_t>(firstPlugin + i), true});
        ++i;
    }
    return block;
}

void applyMeterHelp(PageDescription& d, const MeterBlock& block)
{
    for (const MeterRow& row : block.rows) {
        if (!row.placed)
            continue;
        d.field(row.channel, row.analog).help = block.analogHelp;
        d.field(row.channel, row.plugin).help = block.pluginHelp;
    }
}

} // namespace dsl

namespace {

// Drops leading spaces, and trailing spaces and colons, so "PARAM: " becomes "PARAM". A text that
// is empty or all spaces gives an empty string.
std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    const std::size_t last = text.find_last_not_of(" :");
    return first == std::string::npos || last < first ? std::string{} : text.substr(first, last - first + 1);
}

// Skips empty parts, so a block without a title adds no stray space to a name.
std::string joined(std::initializer_list<std::string> parts)
{
    std::string out;
    for (const std::string& part : parts) {
        if (part.empty())
            continue;
        if (!out.empty())
            out += ' ';
        out += part;
    }
    return out;
}

/// Gives the row's fields the row's label, numbered when there are several;
/// a name a page set itself stays.
void nameRow(PageDescription& d, const std::string& label, const std::vector<const Node*>& fields)
{
    // An empty label names nothing, which covers fields standing before the first label of a run.
    for (std::size_t k = 0; k < fields.size() && !label.empty(); ++k) {
        FieldDescription& look = d.field(fields[k]->channel, fields[k]->param);
        if (look.name.empty())
            look.name = fields.size() > 1 ? joined({label, std::to_string(k + 1)}) : label;
    }
}

/// A field, or a box holding nothing but fields (a row of them in one cell).
bool collectFields(const Node& node, std::vector<const Node*>& into)
{
    // Returns false without having touched `into`, so the caller can descend into the node
    // instead.
    if (node.kind == NodeKind::Field) {
        into.push_back(&node);
        return true;
    }
    if (node.kind != NodeKind::Box || node.children.empty())
        return false;
    for (const Node& child : node.children)
        if (child.kind != NodeKind::Field)
            return false;
    for (const Node& child : node.children)
        into.push_back(&child);
    return true;
}

// Needed ahead of its definition because nameRun and nameFields call each other.
void nameFields(PageDescription& d, const Node& node);

/// Grid rows, and the children of a box, are named by the label before
/// their fields.
void nameRun(PageDescription& d, const std::vector<Node>& nodes, std::size_t first, std::size_t end)
{
    // A label collects the fields that follow until the next label or the end of the run. One
    // field takes the plain text, two become "X 1" and "X 2".
    std::string label;
    std::vector<const Node*> fields;
    for (std::size_t i = first; i < end; ++i) {
        const Node& node = nodes[i];
        if (node.kind == NodeKind::Label) {
            nameRow(d, label, fields);
            label = trimmed(node.text);
            fields.clear();
        } else if (!collectFields(node, fields)) {
            // A nested grid or mixed box starts runs of its own; the label held here stays in
            // force for fields after it.
            nameFields(d, node);
        }
    }
    // No label follows the last group, so it is named here.
    nameRow(d, label, fields);
}

void nameMeter(PageDescription& d, const MeterBlock& block)
{
    for (const MeterRow& row : block.rows) {
        // On Plix the first row's fields become "METER CALIBRATION (ADC) 0 GR ADC VALUE" and the
        // same with "DAC SHIFT(+/-)".
        const std::string level = joined({trimmed(block.title), trimmed(row.label)});
        for (const auto& [param, heading] : {std::pair{row.analog, &block.analogHeading},
                                             std::pair{row.plugin, &block.pluginHeading}}) {
            FieldDescription& look = d.field(row.channel, param);
            if (look.name.empty())
                look.name = joined({level, trimmed(*heading)});
        }
    }
}

void nameFields(PageDescription& d, const Node& node)
{
    switch (node.kind) {
    case NodeKind::Grid: {
        // At least one column, since a step of zero would never end the loop. The min below lets
        // the last row be short.
        const std::size_t cols = static_cast<std::size_t>(std::max(node.cols, 1));
        for (std::size_t row = 0; row < node.children.size(); row += cols)
            nameRun(d, node.children, row, std::min(row + cols, node.children.size()));
        return;
    }
    case NodeKind::Box: nameRun(d, node.children, 0, node.children.size()); return;
    // Relies on a Meter node holding its block, as dsl::meter sets it.
    case NodeKind::Meter: nameMeter(d, *node.meter); return;
    default: return;
    }
}

PageDescription named(PageDescription d)
{
    // Only the field table is written while the tree is read, so the node pointers gathered on the
    // way stay valid.
    nameFields(d, d.root);
    return d;
}

// `pointers` aims into this object's own `pages`; a copy would still point at the source's pages,
// so the registry is handed out by reference only.
struct Registry {
    std::array<PageDescription, 15> pages;
    std::array<const PageDescription*, 15> pointers{};

    Registry()
        : pages{named(dsl::ulvanePage()),
                named(dsl::tolviPage()),
                named(dsl::fennikPage()),
                named(dsl::jorrelPage()),
                named(dsl::quenlorPage()),
                named(dsl::vtQuorrelPage()),
                named(dsl::vtRandelPage()),
                named(dsl::plixPage()),
                named(dsl::vt52Page()),
                named(dsl::vtLuvernPage()),
                named(dsl::vt54Page()),
                named(dsl::zarnetPage()),
                named(dsl::vtPoskalPage()),
                named(dsl::vtMeldraPage()),
                named(dsl::vtCrestorPage())}
    {
        for (std::size_t i = 0; i < pages.size(); ++i)
            pointers[i] = &pages[i];
    }
};

const Registry& registry()
{
    // The language runs this initialisation once even when several threads arrive together.
    static const Registry r;
    return r;
}

} // namespace

std::span<const PageDescription* const> allPages()
{
    // The span views the static array, so callers need not copy it.
    return registry().pointers;
}

const PageDescription* pageFor(std::uint16_t hwType)
{
    // Linear search; 13 finds Plix and 5 finds Fennik. Were two pages to share a type, the earlier
    // one in the registry would win.
    for (const PageDescription* d : allPages())
        if (d->hwType == hwType)
            return d;
    return nullptr;
}

} // namespace JOX::FactoryPages
