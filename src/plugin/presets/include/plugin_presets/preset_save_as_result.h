#pragma once

#include <optional>
#include <string>

namespace JOX {

/// What the preset save-as dialog hands back when the user confirms: the new
/// name and category and the optional author and notes. Any text may be
/// missing (the dialog's null text). Made by the dialog, held by a shared
/// pointer; an empty pointer means the user cancelled.
struct PresetSaveAsResult {
    std::optional<std::string> name;
    std::optional<std::string> category;
    std::optional<std::string> author;
    std::optional<std::string> notes;
};

} // namespace JOX
