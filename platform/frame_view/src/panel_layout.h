#pragma once
// The panel a window shows before (or without) a panel of its product's:
// a plain grid of the controls and meters it holds values for.

#include <frame_view/panel_layout.h>

#include <string>
#include <vector>

namespace frame_view {

/// Each control of channel 0 present in `keys` (store names) as a knob named
/// by its index, in a grid, and each meter entry in a strip below; only the
/// header while there are none.
PanelLayout genericLayout(const std::vector<std::string>& keys);

} // namespace frame_view
