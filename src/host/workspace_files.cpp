/*
 * Keeps four kinds of small state in files: per-id entries and a window rectangle in binary form,
 * separated rows and a newest-first string list as text. The binary classes go through Reader and
 * put, where the order of calls is the file layout, so each encode must change together with its
 * loadBytes. The text classes split what they read with nonEmptyLines, so blank lines do not
 * survive a load. MirrorSettings guards its map with a mutex; StringHistory changes its list under
 * a file lock, after reading the file again. The text classes need open or init first, since these
 * set the path.
 */
#include <host/workspace_files.h>

#include <core/file/file_helpers.h>
#include <core/file/path_manager.h>
#include <core/logger/log.h>
#include <os/file_lock.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace JOX {

namespace {

// The header is magic 4 + version 2 + count 4 = 10 bytes. A version 1 entry is id 4 + float 4 +
// four integers 16 = 24 bytes, and version 2 adds six doubles: 24 + 48 = 72. Loading and the count
// logged by save divide by these sizes, so they must follow any change to the entry layout.
constexpr std::size_t mirrorHeaderSize = 10;
constexpr std::size_t mirrorEntrySizeV1 = 24;
constexpr std::size_t mirrorEntrySizeV2 = 72;
/// Text files of these classes are small; a larger one is not read.
constexpr long long maxTextFileSize = 4 << 20;

/// Little-endian reading with a cursor that never passes the end.
class Reader {
public:
    // Keeps a reference, so the string must outlive the reader.
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}
    std::size_t left() const { return bytes_.size() - at_; }
    template <typename T>
    T get()
    {
        T value{};
        if (left() < sizeof(T)) {
            // Moving to the end makes every later read of a non-empty type fail too, so a short
            // file yields zeros from here on instead of misaligned values. Callers can therefore
            // read several fields and check good() once.
            at_ = bytes_.size();
            good_ = false;
            return value;
        }
        std::memcpy(&value, bytes_.data() + at_, sizeof(T)); // the host is little-endian
        at_ += sizeof(T);
        return value;
    }
    bool good() const { return good_; }

private:
    const std::string& bytes_;
    std::size_t at_ = 0;
    bool good_ = true;
};

// The argument's type decides how many bytes are written, so callers must pass the exact width the
// reader expects.
template <typename T>
void put(std::string& out, T value)
{
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    out.append(raw, sizeof(T));
}

MirrorEntry readEntry(Reader& in, std::uint16_t version)
{
    // Starts from the defaults of MirrorEntry; a version 1 entry keeps them for the six doubles,
    // which it does not store.
    MirrorEntry e;
    e.reservedFloat = in.get<float>();
    e.reservedInt1 = in.get<std::int32_t>();
    e.reservedInt2 = in.get<std::int32_t>();
    e.reservedInt3 = in.get<std::int32_t>();
    e.reservedInt4 = in.get<std::int32_t>();
    if (version >= 2)
        for (double* v : {&e.guiScale, &e.drawPlot, &e.drawEqPlot, &e.pluginTypeValue, &e.drawPlotMono, &e.uiMode})
            *v = in.get<double>();
    return e;
}

} // namespace

// Carriage returns are stripped before the emptiness test, so a blank CR LF line is dropped as
// well: "a\r\n\r\nb" gives "a" and "b".
std::vector<std::string> nonEmptyLines(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::string line : splitString(text, '\n')) {
        // CR LF files read as LF ones; stray CRs at a line's end go too, so
        // what is read saves and reads back the same.
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(std::move(line));
    }
    return lines;
}

// --- MirrorSettings ------------------------------------------------------------------

bool MirrorSettings::load()
{
    const std::string path = PathManager::getInstance()->getPath(relativePath);
    std::string bytes;
    bool tooLarge = false;
    if (!readFileUpTo(path, static_cast<long long>(maxFileSize), bytes, tooLarge)) {
        // Held for this branch alone, because loadBytes takes the same mutex itself. Any failed
        // read, not just a missing file, empties the map.
        std::lock_guard lock(mutex_);
        entries_.clear();
        JOX_LOG(LogLevel::Info, "MirrorSettings: no settings file at " << path);
        return false;
    }
    return loadBytes(bytes);
}

// The map is cleared before the header is checked, so a rejected file leaves no entries behind. A
// repeated id keeps the last entry read.
bool MirrorSettings::loadBytes(const std::string& bytes)
{
    std::lock_guard lock(mutex_);
    entries_.clear();
    Reader in(bytes);
    const auto fileMagic = in.get<std::uint32_t>();
    const auto version = in.get<std::uint16_t>();
    const auto count = in.get<std::uint32_t>();
    // Fewer than six bytes leave the version at 0, which is refused here without asking good().
    if (fileMagic != magic || (version != 1 && version != 2)) {
        JOX_LOG(LogLevel::Warning, "MirrorSettings: invalid file format, ignoring");
        return false;
    }
    // The count comes from the file: only entries that are there are read.
    const std::size_t entrySize = version == 1 ? mirrorEntrySizeV1 : mirrorEntrySizeV2;
    // With a count of 100 but 150 bytes left, version 2 gives min(100, 150 / 72) = 2 entries, and
    // the 6 bytes after them are ignored. No entry is read partially, and a huge count costs
    // nothing.
    const std::size_t present = std::min<std::size_t>(count, in.left() / entrySize);
    for (std::size_t i = 0; i < present; ++i) {
        const auto id = in.get<std::uint32_t>();
        entries_[id] = readEntry(in, version);
    }
    JOX_LOG(LogLevel::Info, "MirrorSettings: loaded " << entries_.size() << " device entries (v" << version << ")");
    return true;
}

// Writes version 2 whatever version was loaded, so saving upgrades a version 1 file.
std::string MirrorSettings::encode() const
{
    std::lock_guard lock(mutex_);
    std::string out;
    put(out, magic);
    // The explicit type matters: a plain 2 would be an int and take four bytes where the reader
    // expects two.
    put(out, std::uint16_t{2});
    put(out, static_cast<std::uint32_t>(entries_.size()));
    for (const auto& [id, e] : entries_) {
        put(out, id);
        put(out, e.reservedFloat);
        for (const std::int32_t v : {e.reservedInt1, e.reservedInt2, e.reservedInt3, e.reservedInt4})
            put(out, v);
        for (const double v : {e.guiScale, e.drawPlot, e.drawEqPlot, e.pluginTypeValue, e.drawPlotMono, e.uiMode})
            put(out, v);
    }
    return out;
}

bool MirrorSettings::save()
{
    const std::string path = PathManager::getInstance()->getPath(relativePath);
    // The mutex is held inside encode and released before the file is written, so slow disk access
    // does not block get and set. A set that comes after this line is not in the file.
    const std::string bytes = encode();
    if (!writeFileAtomically(path, bytes)) {
        JOX_LOG(LogLevel::Error, "MirrorSettings: failed to open " << path << " for writing");
        return false;
    }
    // Counts from the encoded bytes, not from the map, which may have changed meanwhile: (154 -
    // 10) / 72 = 2 entries.
    JOX_LOG(LogLevel::Info, "MirrorSettings: saved " << (bytes.size() - mirrorHeaderSize) / mirrorEntrySizeV2
                                                     << " device entries to " << path);
    return true;
}

// An unknown id gives a default entry and is not inserted, so asking never adds to what save
// writes.
MirrorEntry MirrorSettings::get(std::uint32_t elementId) const
{
    std::lock_guard lock(mutex_);
    auto found = entries_.find(elementId);
    return found == entries_.end() ? MirrorEntry{} : found->second;
}

// Changes memory only; the file follows at the next save.
void MirrorSettings::set(std::uint32_t elementId, const MirrorEntry& entry)
{
    std::lock_guard lock(mutex_);
    entries_[elementId] = entry;
}

// Returns a copy, so the caller can walk it without the lock while other threads call set.
std::map<std::uint32_t, MirrorEntry> MirrorSettings::entries() const
{
    std::lock_guard lock(mutex_);
    return entries_;
}

// --- WindowPreferences ---------------------------------------------------------------

WindowPreferences::WindowPreferences(std::string relativePath) : relativePath_(std::move(relativePath)) {}

std::string WindowPreferences::fullPath() const
{
    return PathManager::getInstance()->getPath(relativePath_);
}

bool WindowPreferences::load()
{
    const std::string path = fullPath();
    std::string bytes;
    bool tooLarge = false;
    // A file over 4096 bytes is not reported as missing here; it goes on to loadBytes, whose
    // checks decide.
    if (!readFileUpTo(path, 4096, bytes, tooLarge) && !tooLarge) {
        JOX_LOG(LogLevel::Info, "WindowPreferences: no prefs file at " << path);
        return false;
    }
    return loadBytes(bytes);
}

// A complete file has 4 + 2 + 4 x 4 = 22 bytes. A bad header keeps the current geometry, whereas a
// file cut off after the header resets it.
bool WindowPreferences::loadBytes(const std::string& bytes)
{
    Reader in(bytes);
    const auto fileMagic = in.get<std::uint32_t>();
    const auto version = in.get<std::uint16_t>();
    if (!in.good() || fileMagic != magic || version != 1) {
        JOX_LOG(LogLevel::Warning, "WindowPreferences: invalid file format, ignoring");
        return false;
    }
    x_ = in.get<std::int32_t>();
    y_ = in.get<std::int32_t>();
    width_ = in.get<std::int32_t>();
    height_ = in.get<std::int32_t>();
    // Needs good() because a missing value reads as 0, which could pass for a real coordinate.
    // With 18 bytes the first three values are read and the fourth fails; all four become -1 so
    // that no half-read rectangle remains.
    if (!in.good()) {
        JOX_LOG(LogLevel::Warning, "WindowPreferences: truncated file, ignoring");
        x_ = y_ = width_ = height_ = -1;
        return false;
    }
    JOX_LOG(LogLevel::Info,
            "WindowPreferences: loaded pos=(" << x_ << "," << y_ << ") size=(" << width_ << "x" << height_ << ")");
    return true;
}

std::string WindowPreferences::encode() const
{
    std::string out;
    put(out, magic);
    put(out, std::uint16_t{1});
    for (const std::int32_t v : {x_, y_, width_, height_})
        put(out, v);
    return out;
}

bool WindowPreferences::save() const
{
    const std::string path = fullPath();
    if (!writeFileAtomically(path, encode())) {
        JOX_LOG(LogLevel::Error, "WindowPreferences: failed to open " << path << " for writing");
        return false;
    }
    JOX_LOG(LogLevel::Info,
            "WindowPreferences: saved pos=(" << x_ << "," << y_ << ") size=(" << width_ << "x" << height_ << ")");
    return true;
}

void WindowPreferences::getGeometry(std::int32_t& x, std::int32_t& y, std::int32_t& width,
                                    std::int32_t& height) const
{
    x = x_;
    y = y_;
    width = width_;
    height = height_;
}

void WindowPreferences::setGeometry(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
}

// --- VariableConfigManager ---------------------------------------------------------

void VariableConfigManager::open(const std::string& path, const std::string& separator)
{
    path_ = path;
    separator_ = separator;
    (void)load();
}

// A missing file counts as success and, like a failed read, leaves the rows as they were. With an
// empty separator each line becomes a row of one cell.
bool VariableConfigManager::load()
{
    if (!fileExists(path_))
        return true;
    std::string text;
    bool tooLarge = false;
    if (!readFileUpTo(path_, maxTextFileSize, text, tooLarge))
        return false;
    rows_.clear();
    for (const std::string& line : nonEmptyLines(text))
        rows_.push_back(separator_.empty() ? std::vector<std::string>{line} : splitByString(line, separator_));
    return true;
}

// Rows {"a","b"} with separator ";" become the line "a;b". After writing, the file is loaded
// again, so the rows held are what it reads back as: a row without cells writes a blank line and
// disappears. The result tells only whether the write worked.
bool VariableConfigManager::save(std::vector<std::vector<std::string>> rows)
{
    std::string text;
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i)
            text += (i == 0 ? "" : separator_) + row[i];
        text += '\n';
    }
    if (!writeFileAtomically(path_, text)) {
        JOX_LOG(LogLevel::Error, "ERROR - file was not created: " << path_);
        return false;
    }
    (void)load();
    return true;
}

// --- StringHistory ------------------------------------------------------------------

namespace {

/// As long as the configuration files wait for another program's change.
constexpr std::chrono::milliseconds historyLockTimeout{10000};

/// The lock of the history file `path`; logs why it was not taken.
vexo::os::FileLock lockHistory(const std::string& path)
{
    // The lock is returned even when it was not taken, so callers must test held(). They must also
    // keep it in a local variable until their write is done.
    auto lock = vexo::os::FileLock::acquireWithin(vexo::os::lockPathBeside(path), historyLockTimeout);
    if (!lock.held())
        JOX_LOG(LogLevel::Error, "Can't write file with History: " << path << " (" << lock.path()
                                                                   << " could not be locked: " << lock.error()
                                                                   << ")");
    return lock;
}

} // namespace

// Appends to the list without clearing it, and does not apply the limit to what it reads.
void StringHistory::init(const std::string& path, std::size_t limit)
{
    path_ = path;
    limit_ = limit;
    if (!fileExists(path))
        return;
    std::vector<std::string> read;
    if (!readEntries(read)) {
        JOX_LOG(LogLevel::Warning, "Can't open file with History: " << path);
        return;
    }
    for (std::string& line : read)
        entries_.push_back(std::move(line));
}

bool StringHistory::readEntries(std::vector<std::string>& entries) const
{
    std::string text;
    bool tooLarge = false;
    if (!readFileUpTo(path_, maxTextFileSize, text, tooLarge))
        return false;
    entries = nonEmptyLines(text);
    return true;
}

// Runs `change` on the freshly read list and writes the result, all under one lock, so programs
// that go through here do not overwrite each other's entries. False can mean that the lock was not
// taken, that `change` had nothing to do, or that writing failed; in the last case the list in
// memory keeps the change.
bool StringHistory::changeInFile(const std::function<bool(std::vector<std::string>&)>& change)
{
    const auto lock = lockHistory(path_);
    if (!lock.held()) {
        // This run still shows the change.
        (void)change(entries_);
        return false;
    }
    // Another program on the same data folder may have written the file
    // since it was read: the change applies to what it holds now. A file
    // that cannot be read leaves the list this run has.
    std::vector<std::string> current;
    // A missing file counts as an empty list, so entries this run still held are dropped before
    // the change.
    if (!fileExists(path_))
        entries_.clear();
    else if (readEntries(current))
        entries_ = std::move(current);
    // Nothing to write, though the list may just have been refreshed from the file.
    if (!change(entries_))
        return false;
    return write();
}

bool StringHistory::add(std::string entry)
{
    return changeInFile([&](std::vector<std::string>& entries) {
        // Erasing first turns a repeated entry into a move to the front. With limit 3 and [a, b,
        // c], adding c gives [c, a, b]; adding d then gives [d, c, a, b], cut to [d, c, a]. With
        // limit 0 a new entry is removed again at once.
        std::erase(entries, entry);
        entries.insert(entries.begin(), entry);
        if (entries.size() > limit_)
            entries.pop_back();
        return true;
    });
}

bool StringHistory::remove(const std::string& entry)
{
    return changeInFile([&](std::vector<std::string>& entries) {
        auto found = std::find(entries.begin(), entries.end(), entry);
        // Returning false keeps changeInFile from rewriting the file when the entry is absent.
        if (found == entries.end())
            return false;
        entries.erase(found);
        return true;
    });
}

// Unlike add and remove, this does not read the file first: the list in memory replaces whatever
// the file holds.
bool StringHistory::save() const
{
    const auto lock = lockHistory(path_);
    return lock.held() && write();
}

// Takes no lock itself; the caller must hold the history lock.
bool StringHistory::write() const
{
    std::string text;
    for (const std::string& entry : entries_)
        text += entry + '\n';
    if (!writeFileAtomically(path_, text)) {
        JOX_LOG(LogLevel::Error, "Can't write file with History: " << path_);
        return false;
    }
    return true;
}

} // namespace JOX
