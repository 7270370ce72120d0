#pragma once
// One step that registers a whole folder of private fonts (see
// private_font_folder_linux.cpp).

#include <optional>
#include <set>
#include <string>

namespace JOX::JOXHelper::detail {

/// Adds every font file in `folder` to the private fonts that the files
/// registered one by one before went to, in one step, and returns the files
/// that brought at least one face. Nothing, and nothing added, when no file
/// was registered before or the toolkit's fonts are not fontconfig's. UI
/// thread, before the fonts are used.
std::optional<std::set<std::string>> addPrivateFontFolder(const std::string& folder);

} // namespace JOX::JOXHelper::detail
