#include <sim_units/unit_model.h>

#include <array>

namespace JOX::sim {
namespace {

// One row per hardware type of the type table. The models with a factory
// page have its shape (channels x parameters, 8 or 16 bit); the others keep
// counts of the simulated units' own. Virtual channels are the plug-ins'
// and independent of the factory channels.
constexpr std::array<UnitModel, 25> models{{
    {0, NodeType::Unknown, 0, 0, false, 1},
    {1, NodeType::Chassis, 0, 4, false, 1},
    {2, NodeType::Module, 0, 30, false, 1, 2},
    {3, NodeType::Module, 0, 58, false, 1, 1},
    {4, NodeType::Standalone, 0, 4, false, 1},
    {5, NodeType::Module, 2, 5, false, 2, 1},
    {6, NodeType::Module, 0, 4, false, 1},
    {7, NodeType::Standalone, 0, 4, false, 1},
    {8, NodeType::Module, 0, 2, false, 1, 1},
    {9, NodeType::Module, 0, 10, false, 1, 2},
    {10, NodeType::Module, 0, 6, false, 1},
    {11, NodeType::Standalone, 8, 2, true, 1, 16},
    {12, NodeType::Standalone, 2, 12, false, 1, 2},
    {13, NodeType::Module, 0, 24, false, 2, 1},
    {14, NodeType::Module, 0, 8, false, 1},
    {15, NodeType::Standalone, 2, 38, false, 1, 1},
    {16, NodeType::Standalone, 2, 24, false, 1, 2},
    {17, NodeType::Standalone, 2, 128, false, 1, 2},
    {18, NodeType::Module, 0, 7, false, 1, 1},
    {19, NodeType::Standalone, 2, 30, false, 1, 2},
    {20, NodeType::Standalone, 16, 33, true, 1, 16},
    {21, NodeType::IoModule, 0, 4, false, 1},
    {22, NodeType::IoModule, 0, 4, false, 1},
    {23, NodeType::IoModule, 0, 4, false, 1},
    {24, NodeType::Standalone, 2, 2, false, 1, 1},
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
