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
                dsl::quenlorPage(),
                dsl::vtQuorrelPage(),
                dsl::vtRandelPage(),
                dsl::plixPage(),
                dsl::vt52Page(),
                dsl::vtLuvernPage(),
                dsl::vt54Page(),
                dsl::zarnetPage(),
                dsl::vtPoskalPage(),
                dsl::vtMeldraPage(),
                dsl::vtCrestorPage()}
    {
        for (std::size_t i = 0; i < pages.size(); ++i)
            pointers[i] = &pages[i];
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

} // namespace JOX::FactoryPages
