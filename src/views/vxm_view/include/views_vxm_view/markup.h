#pragma once
// What the stand-in classes of vxm_view's roots share: where a root's
// markup lies and short forms of their API table entries.

#include <views_vxm_view/export.h>

#include <slint/api_table.h>
#include <slint/component.h>

#include <string_view>
#include <vector>

namespace JOX::views {

/// A root of vxm_view's markup: its file below the share folder's
/// "vxm_view/" (e.g. "starter/starter_app.slint"), and the share folder
/// itself as include folder (the fonts and the common markup are imported
/// from there).
VXM_VIEW_EXPORT slint::ComponentDefinition markupDefinition(const char* file, const char* root, slint::ApiTable api);

inline slint::ApiEntry apiProperty(std::string_view name, std::string_view type, slint::ApiDirection direction)
{
    return {name, slint::ApiKind::Property, type, direction, {}, {}};
}

inline slint::ApiEntry apiCallback(std::string_view name, std::vector<std::string_view> arguments = {})
{
    return {name, slint::ApiKind::Callback, "", slint::ApiDirection::NoDirection, std::move(arguments), {}};
}

} // namespace JOX::views
