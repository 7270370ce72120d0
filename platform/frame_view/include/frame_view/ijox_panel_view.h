#pragma once

#include <frame_view/panel_layout.h>

namespace JOX {

/// An editor window that draws the front panel its product describes. A
/// window offers it besides `IJOXGUIWindow` (the product's editor finds it
/// by a run-time type check when it attaches); until a panel is given the
/// window shows a plain grid of whatever controls and meters it holds
/// values for. UI thread.
class IJOXPanelView {
public:
    virtual ~IJOXPanelView() = default;
    /// Replaces the panel; the window redraws it whole.
    virtual void setPanelLayout(const frame_view::PanelLayout& layout) = 0;
};

} // namespace JOX
