#pragma once
// The folders from which the user last picked a firmware file, per hardware
// type and file kind ("hex" for Intel HEX firmware, "mcs" for FPGA images),
// kept across runs in "config/joxsa_upgrade_paths.config" below the data
// folder.
//
// File format: UTF-8 text, one remembered folder per line, fields separated
// by "|,|": hardware type (decimal), that type's name (informative, ignored
// on reading), kind, folder ('/' separators, ending in '/'). Fields after the
// fourth belong to the folder (a folder name may hold the separator).
// Written in key order, replaced atomically under the lock file beside it
// (".lock" appended).

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace JOX {

/// The remembered folders. Not shared between threads (the configuration
/// page owns one on its UI thread).
class FirmwareFolders {
public:
    using Key = std::pair<std::uint16_t, std::string>; ///< hardware type, kind
    static constexpr std::string_view separator = "|,|";
    static constexpr const char* relativePath = "config/joxsa_upgrade_paths.config";
    /// Bytes read from the file at most; lines kept at most; longest folder.
    static constexpr std::size_t maxFileSize = 1u << 20;
    static constexpr std::size_t maxEntries = 4096;
    static constexpr std::size_t maxFolderLength = 4096;

    /// Replaces the map with the rows of `text`: a row of fewer than four
    /// fields is skipped silently; a type that is no number, or one beyond
    /// 32 bits, skips the row with a WARNING ("Skipping malformed firmware
    /// folder entry, ex: " and "invalid stoul argument" or "stoul argument
    /// out of range"); the type counts modulo 65536 (blanks before it and
    /// anything after its digits ignored); a row with type 0, an empty kind
    /// or an empty folder is ignored; a later row replaces an earlier one of
    /// the same key. Rows past `maxEntries` keys and folders longer than
    /// `maxFolderLength` are left out. Logs "Restored N firmware folder(s)".
    void parse(std::string_view text);
    /// The file text of the map.
    std::string serialize() const;

    /// Reads the file at `path` (a missing file gives no rows). False when
    /// it exists but cannot be read or is larger than `maxFileSize`; the map
    /// is emptied then.
    bool restore(const std::string& path);
    /// Writes the folders remembered since the last restore or store to
    /// `path`, on top of what the file holds now: under an exclusive lock on
    /// the lock file beside it (waiting at most 10 s), the file is read
    /// again, these folders replace their keys, and the result is written
    /// atomically and becomes the map. So programs remembering folders at
    /// once never lose each other's. False (with the ERROR "Can't store
    /// firmware folders!") when it cannot be locked or written; the map and
    /// the changes are kept then.
    [[nodiscard]] bool store(const std::string& path);

    /// The remembered folder; empty when none.
    std::string find(std::uint16_t hwType, const std::string& kind) const;
    /// Remembers the folder of `filePath` (everything up to its last '/' or
    /// '\\', with that separator). False, changing nothing, for type 0, an
    /// empty kind, a path without a folder, or a folder that is too long.
    bool remember(std::uint16_t hwType, const std::string& kind, const std::string& filePath);

    const std::map<Key, std::string>& entries() const { return folders_; }

    /// The folder part of a path with its trailing separator; empty when the
    /// path has none.
    static std::string folderOf(const std::string& filePath);

private:
    std::map<Key, std::string> folders_;
    /// Remembered since the last restore or store.
    std::map<Key, std::string> changed_;
};

/// Reads a decimal number the way the standard text-to-unsigned conversion
/// of a 32-bit platform does: blanks skipped, an optional sign (a minus
/// wraps around), digits, anything after them ignored. False with `error`
/// "invalid stoul argument" when there is no digit, "stoul argument out of
/// range" when the digits exceed 32 bits.
bool parseUnsigned32(std::string_view text, std::uint32_t& value, std::string& error);

} // namespace JOX
