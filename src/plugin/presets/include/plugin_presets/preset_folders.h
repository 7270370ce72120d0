#pragma once

#include <string>
#include <vector>

namespace JOX {

/// The file-system operations of the preset library. None throws; failures
/// are results. Any thread may call them.
class PresetFolders {
public:
    /// The entries of `folder`, sorted by name (byte-wise), each as `folder`
    /// followed directly by the entry name (pass a folder ending with '/').
    /// Entries whose names begin with '.' are skipped. With `directoriesOnly`
    /// the folders, otherwise everything that is not a folder. A folder that
    /// does not exist or cannot be read gives an empty list.
    static std::vector<std::string> listFolderEntries(const std::string& folder, bool directoriesOnly);
    /// True when `path` exists (of any kind) or was created as one folder
    /// level; missing parents are not created.
    [[nodiscard]] static bool ensureFolder(const std::string& path);
    /// The last element of a path ('/' or '\' end a folder name) without its
    /// extension: up to, not including, its last '.'; the whole element when
    /// it holds no '.'.
    static std::string fileStem(const std::string& path);
    /// True when `path` is a folder holding no entry at all (hidden ones
    /// count as content).
    static bool isEmptyFolder(const std::string& path);
    /// Removes an empty folder; false with `error` set when it is not empty,
    /// no folder, or cannot be removed. Never removes content.
    [[nodiscard]] static bool removeEmptyFolder(const std::string& path, std::string& error);
};

} // namespace JOX
