#pragma once
// The X11 side of an open AppView and its front panel, shared by the
// window's files.

#include <frame_view/app_view.h>

#include "panel_painter.h"

#include <X11/Xlib.h>

#include <cairo.h>

#include <vector>

namespace frame_view {

/// Knobs: items a drag, a wheel or a key moves by steps.
inline bool adjusts(const PanelItem& item)
{
    return item.kind == ItemKind::Knob || item.kind == ItemKind::SteppedKnob;
}

} // namespace frame_view

/// A press that is still held: the item and where the drag stands.
struct PanelGesture {
    int item = -1;
    double lastY = 0;
    double travel = 0;
};

struct AppView::Panel {
    frame_view::PanelLayout layout;
    /// Whether `layout` is the product's (else the plain grid of the keys
    /// the store held, `layoutKeys` of them), and whether a new one waits to
    /// be drawn.
    bool given = false;
    bool layoutPending = true;
    std::size_t layoutKeys = 0;
    frame_view::Placement placement;
    std::vector<frame_view::ItemFace> faces;
    /// Whether each item fitted when last drawn; the sections' titles and
    /// the header.
    std::vector<bool> fits;
    bool backgroundFits = true;
    bool headerFits = true;
    frame_view::HeaderFace header;
    /// The panel as last drawn, the window's size; copied out by region.
    cairo_surface_t* back = nullptr;
    cairo_surface_t* window = nullptr;
    /// The whole window is to be shown again (exposure, a full refresh).
    bool fullPending = true;
    /// Every item is to be drawn again (new size, scale or layout).
    bool renderPending = true;
    /// Something the store does not hold changed (hover, a drag's state).
    bool facesPending = false;
    unsigned lastDamaged = 0;
    int hovered = -1;
    /// The item keys act on when the pointer is on none: the last one the
    /// user pressed or turned.
    int focus = -1;
    /// Shift as the host reports it (a host may hand keys to the plug-in
    /// rather than to the window).
    bool shiftHeld = false;
    PanelGesture gesture;
    unsigned long lastClickTime = 0;
    int lastClickItem = -1;

    ~Panel() { dropSurfaces(); }
    /// A window opened (again): everything drawn and pressed is forgotten,
    /// the product's panel is kept.
    void restart()
    {
        frame_view::PanelLayout kept = given ? std::move(layout) : frame_view::PanelLayout{};
        const bool keep = given;
        dropSurfaces();
        *this = Panel{};
        layout = std::move(kept);
        given = keep;
    }
    void dropSurfaces()
    {
        if (back != nullptr)
            cairo_surface_destroy(back);
        if (window != nullptr)
            cairo_surface_destroy(window);
        back = nullptr;
        window = nullptr;
    }
};

struct AppView::Native {
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    int tickFd = -1;
    int width = 0;
    int height = 0;
};
