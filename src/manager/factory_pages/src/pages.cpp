#include <manager_factory_pages/page_description.h>

#include "dsl_p.h"

#include <array>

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

struct Registry {
    std::array<PageDescription, 15> pages;
    std::array<const PageDescription*, 15> pointers{};

    Registry()
        : pages{dsl::ulvanePage(),
                dsl::tolviPage(),
                dsl::fennikPage(),
                dsl::jorrelPage(),
                dsl::plainPage(9, "Quenlor", 2, 10),
                dsl::vtQuorrelPage(),
                dsl::vtRandelPage(),
                plixPage(),
                dsl::vt52Page(),
                dsl::plainPage(16, "vtLuvern", 2, 24),
                dsl::vt54Page(),
                dsl::plainPage(18, "Zarnet", 1, 7),
                vtPoskalPage(),
                dsl::vtMeldraPage(),
                dsl::vtCrestorPage()}
    {
        for (std::size_t i = 0; i < pages.size(); ++i)
            pointers[i] = &pages[i];
    }

    static PageDescription plixPage()
    {
        PageDescription d = dsl::plainPage(13, "Plix", 1, 24);
        d.unsignedParams = {10, 11, 12, 13, 14, 15};
        d.root.children.push_back(dsl::hookPoint(Hook::PlixControls, {0, Top, 10}));
        return d;
    }

    static PageDescription vtPoskalPage()
    {
        PageDescription d = dsl::plainPage(19, "vtPoskal", 2, 30);
        d.unsignedParams = {9, 10, 11, 12, 13, 14};
        return d;
    }
};

const Registry& registry()
{
    static const Registry r;
    return r;
}

} // namespace

std::span<const PageDescription* const> allPages()
{
    return registry().pointers;
}

const PageDescription* pageFor(std::uint16_t hwType)
{
    for (const PageDescription* d : allPages())
        if (d->hwType == hwType)
            return d;
    return nullptr;
}

bool hasOwnLayout(std::uint16_t hwType)
{
    switch (hwType) {
    case 2: case 3: case 5: case 8: case 11: case 12: case 15: case 17: case 20: case 24:
        return true;
    default:
        return false;
    }
}

} // namespace JOX::FactoryPages
