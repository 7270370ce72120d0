#include <sim_units/unit_model.h>

#include <array>

namespace JOX::sim {
namespace {

// One row per hardware type of the type table. Channel and parameter counts
// are the simulated units' own; they cover 8- and 16-bit models, single and
// multichannel units, a chassis and its IO modules.
constexpr std::array<UnitModel, 25> models{{
    {0, NodeType::Unknown, 0, 0, false, 1},
    {1, NodeType::Chassis, 0, 4, false, 1},
    {2, NodeType::Module, 0, 12, false, 1},
    {3, NodeType::Module, 0, 12, false, 1},
    {4, NodeType::Standalone, 0, 4, false, 1},
    {5, NodeType::Module, 2, 10, false, 2},
    {6, NodeType::Module, 0, 4, false, 1},
    {7, NodeType::Standalone, 0, 4, false, 1},
    {8, NodeType::Module, 0, 6, false, 1},
    {9, NodeType::Module, 0, 10, false, 1},
    {10, NodeType::Module, 0, 6, false, 1},
    {11, NodeType::Standalone, 8, 6, true, 1},
    {12, NodeType::Standalone, 2, 12, true, 1},
    {13, NodeType::Module, 0, 16, false, 2},
    {14, NodeType::Module, 0, 8, false, 1},
    {15, NodeType::Standalone, 2, 20, false, 1},
    {16, NodeType::Standalone, 2, 14, true, 1},
    {17, NodeType::Standalone, 2, 128, false, 1},
    {18, NodeType::Module, 0, 7, false, 1},
    {19, NodeType::Standalone, 2, 16, false, 1},
    {20, NodeType::Standalone, 16, 4, true, 1},
    {21, NodeType::IoModule, 0, 4, false, 1},
    {22, NodeType::IoModule, 0, 4, false, 1},
    {23, NodeType::IoModule, 0, 4, false, 1},
    {24, NodeType::Standalone, 2, 12, true, 1},
}};

} // namespace

UnitModel unitModelFor(std::uint16_t hwType)
{
    if (hwType < models.size())
        return models[hwType];
    UnitModel unknown = models[0];
    unknown.hwType = hwType;
    return unknown;
}

} // namespace JOX::sim
