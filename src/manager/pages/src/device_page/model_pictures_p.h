#pragma once
// The pictures of the unit models on the unit status panel. The program
// draws them itself (a front view of each model in the page's palette)
// instead of carrying picture files: one for normal and one for double
// pixel density, by the model's picture name ("config_app_vorda" ...).
// UI thread only.

#include <wx/bitmap.h>

#include <string>

namespace JOX::ModelPictures {

/// Pixel size of the normal picture: 269 x 182, vtMeldra's 336 x 228;
/// (0, 0) for a name without a picture.
wxSize normalSize(const std::string& name);

/// The picture of `name` at `scale` times its normal size (1 or 2), with a
/// transparent background; an invalid bitmap for a name without one.
wxBitmap draw(const std::string& name, int scale);

/// Both pictures of `name`; false (both left alone) when it has none.
bool modelImages(const std::string& name, wxBitmap& normal, wxBitmap& doubled);

} // namespace JOX::ModelPictures
