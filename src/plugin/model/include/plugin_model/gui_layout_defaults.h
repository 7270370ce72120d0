#pragma once

namespace JOX {

/// A product's built-in editor size of one layout (pixels) and its scale
/// (1.0 = 100 %).
struct GuiLayoutDefaults {
    double width = 0;
    double height = 0;
    double widthMono = 0;
    double heightMono = 0;
    double scale = 0;
};

} // namespace JOX
