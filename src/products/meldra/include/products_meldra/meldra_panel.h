#pragma once
// The product's front panel as its editor window draws it: sixteen channel
// strips and the master section with its meters, at the editor's default
// size.

#include <frame_view/panel_layout.h>

namespace JOX {

/// The panel (1247 x 684 panel units): each strip's controls addressed by
/// channel and the widget proxy's control numbers with a VU meter (meter 0,
/// entry = channel); the master section's controls on channel 0, its meters
/// (1 and 6, entries 0 and 1) and the two clip indicators of meter 1.
frame_view::PanelLayout meldraPanel();

} // namespace JOX
