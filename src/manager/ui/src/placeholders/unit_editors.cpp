/*
 * Reports that no model images exist, leaving both bitmaps untouched.
 */
#include <manager_ui/placeholders/unit_editors.h>

namespace JOX::Placeholders {

bool modelImages(const std::string&, wxBitmap&, wxBitmap&)
{
    return false;
}

} // namespace JOX::Placeholders
