#pragma once
// The product's front panel as its editor window draws it: the input, EQ,
// compressor, saturation, width and output sections with their controls,
// and the strip of meters, at the editor's standard size.

#include <frame_view/panel_layout.h>

namespace JOX {

/// The panel (1306 x 740 panel units). Every control is named by its
/// parameter and addressed by the window's control index or EQ band and
/// value kind of the widget proxy's tables; the meters by meter id and
/// entry as the proxy feeds them.
frame_view::PanelLayout crestorPanel();

} // namespace JOX
