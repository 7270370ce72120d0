#pragma once
// The small state files of the manage page: the mirrored units' editor
// settings ("config/mirror_settings.dat"), the main window's place
// ("config/window_prefs.dat"), record text files and the recent-item
// history. Each is read whole and replaced whole (a temporary file renamed
// over it), so a failed save keeps the previous file and is reported.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace JOX {

/// The GUI settings of one mirrored unit's plug-in (normalized values of
/// the plug-in's parameters 133, 138 to 142; -1 not stored) and five
/// values kept as they were read.
struct MirrorEntry {
    float reservedFloat = 1.0f;
    std::int32_t reservedInt1 = -1;
    std::int32_t reservedInt2 = -1;
    std::int32_t reservedInt3 = 0;
    std::int32_t reservedInt4 = 0;
    double guiScale = -1.0;
    double drawPlot = -1.0;
    double drawEqPlot = -1.0;
    double pluginTypeValue = -1.0;
    double drawPlotMono = -1.0;
    double uiMode = -1.0;
    bool operator==(const MirrorEntry&) const = default;
};

/// Per mirrored unit, its plug-in's GUI settings between mirror sessions.
/// Thread-safe (one mutex for the map).
class MirrorSettings {
public:
    static constexpr std::uint32_t magic = 0x4D495252;
    static constexpr const char* relativePath = "config/mirror_settings.dat";
    /// Larger files are not read.
    static constexpr std::size_t maxFileSize = 16u << 20;

    /// Reads the data folder's file; false (and an empty map) when it is
    /// missing or not a settings file.
    bool load();
    /// Writes every entry (version 2, ascending element id).
    bool save();
    /// The entries of a file's bytes: versions 1 and 2; entries past the
    /// bytes that are there are not looked for.
    bool loadBytes(const std::string& bytes);
    std::string encode() const;
    /// A copy; the defaults for a unit without one.
    MirrorEntry get(std::uint32_t elementId) const;
    void set(std::uint32_t elementId, const MirrorEntry& entry);
    std::map<std::uint32_t, MirrorEntry> entries() const;

private:
    mutable std::mutex mutex_;
    std::map<std::uint32_t, MirrorEntry> entries_;
};

/// The main window's place and size; -1 not set. UI thread.
class WindowPreferences {
public:
    static constexpr std::uint32_t magic = 0x57505246;
    static constexpr std::size_t fileSize = 22;

    explicit WindowPreferences(std::string relativePath = "config/window_prefs.dat");
    bool load();
    bool save() const;
    /// False (members unchanged, or all -1 for a file cut short) unless the
    /// bytes are a whole preferences file.
    bool loadBytes(const std::string& bytes);
    std::string encode() const;
    void getGeometry(std::int32_t& x, std::int32_t& y, std::int32_t& width, std::int32_t& height) const;
    void setGeometry(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

private:
    std::string fullPath() const;

    std::string relativePath_;
    std::int32_t x_ = -1;
    std::int32_t y_ = -1;
    std::int32_t width_ = -1;
    std::int32_t height_ = -1;
};

/// A text file of records, one per line, fields joined by a separator.
class VariableConfigManager {
public:
    virtual ~VariableConfigManager() = default;
    /// Stores both and reads the file (a missing file keeps the rows).
    void open(const std::string& path, const std::string& separator);
    /// Writes `rows`, then reads the file back into the object. False when
    /// the file could not be written (the previous one stays).
    bool save(std::vector<std::vector<std::string>> rows);
    std::vector<std::vector<std::string>> getRows() const { return rows_; }

private:
    bool load();

    std::vector<std::vector<std::string>> rows_;
    std::string separator_;
    std::string path_;
};

/// Recent items, most recent first, one per line, at most `limit` kept by
/// `add`. Several programs may share the file: `add` and `remove` read it,
/// change it and write it back under its lock (the file's path + ".lock",
/// as the configuration files), so no program drops another's entries; the
/// object's entries are then what the file holds.
class StringHistory {
public:
    virtual ~StringHistory() = default;
    void init(const std::string& path, std::size_t limit);
    /// Moves or inserts `entry` at the front of the file's entries, trims one
    /// past the limit and saves; false when the save failed (the entries of
    /// this object keep the change).
    bool add(std::string entry);
    /// Removes the first entry equal to `entry` from the file's entries and
    /// saves; false when none matched (nothing written) or the save failed.
    bool remove(const std::string& entry);
    /// Writes this object's entries, under the lock.
    bool save() const;
    std::vector<std::string> getEntries() const { return entries_; }

private:
    bool readEntries(std::vector<std::string>& entries) const;
    /// Locks the file, takes its entries and applies `change`; writes them
    /// when `change` gives true.
    bool changeInFile(const std::function<bool(std::vector<std::string>&)>& change);
    bool write() const;

    std::string path_;
    std::vector<std::string> entries_;
    std::size_t limit_ = 0;
};

/// The lines of a text (LF or CR LF; CRs at a line's end dropped), empty
/// ones left out.
std::vector<std::string> nonEmptyLines(const std::string& text);

} // namespace JOX
