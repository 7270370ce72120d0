/*
 * Remembers, per hardware type and kind, the folder a firmware file was last taken from, and keeps
 * these in a small text file with one row per entry. Restoring parses the rows into the table, and
 * remembering changes both the table and a separate record of this object's own changes. Storing
 * lays that record over a fresh read of the file under a lock, so entries written by other
 * programs survive. The limits on entries and folder length apply to rows read as well as to
 * folders remembered.
 */
#include <manager_core/firmware_folders.h>

#include <core/file/file_helpers.h>
#include <core/jox_config_manager.h>
#include <core/logger/log.h>
#include <core/number_text.h>
#include <os/file_lock.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

namespace JOX {
namespace {

// A change holds the lock for one read and one write of a small file.
constexpr std::chrono::milliseconds lockTimeout{10000};

/// The fields of one row, split at every separator.
std::vector<std::string_view> fieldsOf(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = line.find(FirmwareFolders::separator, start);
        if (at == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, at - start));
        start = at + FirmwareFolders::separator.size();
    }
}

} // namespace

// Only the leading number counts, and "-1" becomes 4294967295 through the cast. On failure value
// is left alone and error receives the reason.
bool parseUnsigned32(std::string_view text, std::uint32_t& value, std::string& error)
{
    // A minus wraps around: the magnitude may take all 32 bits on either side.
    const NumberRead<std::int64_t> read = readLeadingInteger(text, {-0xFFFFFFFFLL, 0xFFFFFFFFLL});
    if (!read.ok()) {
        error = read.error == NumberError::NoNumber ? "invalid stoul argument" : "stoul argument out of range";
        return false;
    }
    value = static_cast<std::uint32_t>(read.value);
    return true;
}

void FirmwareFolders::parse(std::string_view text)
{
    folders_.clear();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        const std::vector<std::string_view> fields = fieldsOf(line);
        // A row needs number, name, kind and folder; the name in fields[1] is never read back.
        if (fields.size() < 4)
            continue;
        std::uint32_t number = 0;
        std::string error;
        if (!parseUnsigned32(fields[0], number, error)) {
            JOX_LOG(LogLevel::Warning, "Skipping malformed firmware folder entry, ex: " << error);
            continue;
        }
        // Only the low 16 bits are kept: 65537 becomes type 1, and 65536 becomes 0, which is
        // rejected below.
        const auto type = static_cast<std::uint16_t>(number % 65536);
        const std::string kind(fields[2]);
        std::string folder(fields[3]);
        // A folder may itself contain the separator, so the remaining fields are joined again. The
        // loop stops once the text is too long, and the check below then drops the row.
        for (std::size_t f = 4; f < fields.size() && folder.size() <= maxFolderLength; ++f) {
            folder += separator;
            folder += fields[f];
        }
        if (type == 0 || kind.empty() || folder.empty() || folder.size() > maxFolderLength)
            continue;
        const Key key{type, kind};
        // A full table still accepts a new folder for a key it already holds.
        if (folders_.size() >= maxEntries && folders_.find(key) == folders_.end())
            continue;
        // When a key occurs twice, the later row wins.
        folders_[key] = folder;
    }
    JOX_LOG(LogLevel::Info, "Restored " << folders_.size() << " firmware folder(s)");
}

std::string FirmwareFolders::serialize() const
{
    std::string text;
    for (const auto& [key, folder] : folders_) {
        text += std::to_string(key.first);
        text += separator;
        text += JOXConfigManager::getUnitName(JOXConfigManager::ownVendorId, key.first, false, false);
        text += separator;
        text += key.second;
        text += separator;
        text += folder;
        text += '\n';
    }
    return text;
}

bool FirmwareFolders::restore(const std::string& path)
{
    // Restoring also discards changes not yet stored. A missing file counts as an empty table and
    // succeeds.
    folders_.clear();
    changed_.clear();
    if (!fileExists(path)) {
        parse({});
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        parse({});
        return false;
    }
    // One byte more than allowed is requested, so an oversized file shows itself by filling it.
    std::string text(maxFileSize + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Reaching the end early sets the fail bit on every normal file, so only bad() signals a read
    // error.
    if (in.bad() || static_cast<std::size_t>(in.gcount()) > maxFileSize) {
        JOX_LOG(LogLevel::Warning, "Firmware folders file unreadable or too large: " << path);
        parse({});
        return false;
    }
    text.resize(static_cast<std::size_t>(in.gcount()));
    parse(text);
    return true;
}

bool FirmwareFolders::store(const std::string& path)
{
    const std::string folder = folderOf(path);
    std::error_code ignored; // a missing folder makes the write below fail
    if (!folder.empty())
        std::filesystem::create_directories(folder, ignored);
    // Other programs may have remembered folders since this one read the
    // file: under the lock, read it again and lay this object's own changes
    // over it, as every configuration file is changed.
    const auto lock = vexo::os::FileLock::acquireWithin(vexo::os::lockPathBeside(path), lockTimeout);
    if (!lock.held()) {
        JOX_LOG(LogLevel::Error, "Can't store firmware folders! " << path << " stayed locked: " << lock.error());
        return false;
    }
    // A separate object does the reading, because restore would clear the changes still to be
    // applied here.
    FirmwareFolders current;
    (void)current.restore(path); // an unusable file is replaced
    // A new key is left out when other programs have already filled the table.
    for (const auto& [key, remembered] : changed_)
        if (current.folders_.size() < maxEntries || current.folders_.count(key) != 0)
            current.folders_[key] = remembered;
    if (!writeFileAtomically(path, current.serialize())) {
        JOX_LOG(LogLevel::Error, "Can't store firmware folders!");
        return false;
    }
    // Reached only after a successful write, so a failed store keeps changed_ for the next
    // attempt. The table now also shows what other programs stored.
    folders_ = std::move(current.folders_);
    changed_.clear();
    return true;
}

std::string FirmwareFolders::find(std::uint16_t hwType, const std::string& kind) const
{
    const auto it = folders_.find(Key{hwType, kind});
    return it == folders_.end() ? std::string() : it->second;
}

bool FirmwareFolders::remember(std::uint16_t hwType, const std::string& kind, const std::string& filePath)
{
    const std::string folder = folderOf(filePath);
    if (hwType == 0 || kind.empty() || folder.empty() || folder.size() > maxFolderLength)
        return false;
    // Refused input has touched neither map by this point.
    const Key key{hwType, kind};
    if (folders_.size() >= maxEntries && folders_.find(key) == folders_.end())
        return false;
    folders_[key] = folder;
    changed_[key] = folder;
    return true;
}

std::string FirmwareFolders::folderOf(const std::string& filePath)
{
    // The trailing slash stays: "/fw/a.bin" gives "/fw/". A bare file name gives an empty text,
    // which remember refuses.
    const std::size_t at = filePath.find_last_of("/\\");
    return at == std::string::npos ? std::string() : filePath.substr(0, at + 1);
}

} // namespace JOX
