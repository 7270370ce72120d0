#pragma once

#include <string>

namespace JOX {

/// The description of one preset file as its header gives it, plus the name
/// (the file name without extension) and the category (the folder holding
/// it). A plain value type.
struct PresetInfo {
    /// Read-only for the presets manager ("FACTORY" begins with "YES").
    bool factory = false;
    /// The stored values are normalized ("NORMALIZED" begins with "YES").
    bool normalized = true;
    std::string name;
    std::string category;
    std::string author;
    std::string notes;
    /// The system version that wrote the file ("VEXO_VERSION").
    std::string version;

    bool operator==(const PresetInfo&) const = default;
};

} // namespace JOX
