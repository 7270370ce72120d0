/*
 * Wraps std::filesystem calls for removing, creating and copying so that a filesystem error comes
 * back as false, mostly with a text in error, and not as an exception. Copying a folder is a
 * recursion between copyTree, which handles one source, and copyEntry, which decides per entry
 * what to do. copyEntry may throw; the catch in copyTree turns that into an error text. A failed
 * copy is not undone, so entries copied before the failure remain.
 */
#include <core/file/file_functions.h>

#include <core/file/file_helpers.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace JOX {
namespace {

template <class Remove>
bool removeIfDirectory(const std::string& path, std::string& error, Remove remove)
{
    try {
        // status follows links, so a link to a folder passes this test; the removal then takes
        // away the link, not the folder it leads to. A missing path or another file type gives
        // false with error unchanged.
        if (fs::status(path).type() != fs::file_type::directory)
            return false;
        remove(fs::path(path));
        return true;
    } catch (const fs::filesystem_error& e) {
        error = e.code().message();
        return false;
    }
}

/// Copies one entry of a folder being copied, as what it is itself: a
/// folder with its contents, a file, a link as a link (never what it leads
/// to, which may lie anywhere); anything else (a named pipe, a socket, a
/// device) is left out.
bool copyEntry(const fs::directory_entry& entry, const fs::path& target, std::string& error)
{
    switch (entry.symlink_status().type()) {
    case fs::file_type::directory:
        return copyTree(entry.path().string(), target.string(), false, error);
    case fs::file_type::regular:
        fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
        return true;
    case fs::file_type::symlink:
        // copy_symlink fails if the target exists, so an old file or link is removed first. A
        // folder is left alone, and the copy then throws.
        if (fs::symlink_status(target).type() != fs::file_type::directory)
            fs::remove(target);
        fs::copy_symlink(entry.path(), target);
        return true;
    default:
        // A skipped entry counts as success, otherwise one pipe would stop the whole copy.
        return true;
    }
}

} // namespace

bool removeEmptyDirectory(std::string path, std::string& error)
{
    // fs::remove refuses a folder that still has entries, which ends up as false with a reason.
    return removeIfDirectory(path, error, [](const fs::path& p) { fs::remove(p); });
}

bool removeDirectory(std::string path, std::string& error)
{
    return removeIfDirectory(path, error, [](const fs::path& p) { fs::remove_all(p); });
}

bool createDirectory(std::string path)
{
    try {
        std::error_code ec;
        const fs::file_status status = fs::status(path, ec);
        if (ec || status.type() == fs::file_type::not_found)
            return fs::create_directory(path);
        return true;
    } catch (...) {
        return false;
    }
}

std::string getFileName(std::string path, bool withExtension)
{
    const fs::path p(path);
    // stem drops only the last extension: "a/b.tar.gz" gives "b.tar", or "b.tar.gz" with the
    // extension kept.
    return withExtension ? p.filename().string() : p.stem().string();
}

bool copyTree(std::string source, std::string destination, bool destinationIsFile, std::string& error)
{
    try {
        std::error_code ec;
        const fs::file_status status = fs::status(source, ec);
        if (ec || status.type() == fs::file_type::not_found) {
            error = "Source doesn't exist: " + source;
            return false;
        }
        if (destinationIsFile) {
            if (status.type() == fs::file_type::regular) {
                // Unlike the folder copies, this never overwrites: an existing destination throws
                // and gives false.
                fs::copy_file(source, destination, fs::copy_options::none);
                return true;
            }
            error = "Destination is marked as file, but for whatever reason it is not regular file: " + source +
                    ", destination: " + destination;
            return false;
        }
        if (!fs::exists(destination) && !fs::create_directory(destination)) {
            error = "Destination is a directory, but it doesn't exist and we can't create one: " + destination;
            return false;
        }
        if (status.type() == fs::file_type::directory) {
            // The contents go straight into destination, without a level named after the source:
            // a/x copied to b becomes b/x.
            for (const fs::directory_entry& entry : fs::directory_iterator(source))
                if (!copyEntry(entry, fs::path(destination) / entry.path().filename(), error))
                    return false;
            return true;
        }
        fs::copy_file(source, fs::path(destination) / fs::path(source).filename(),
                      fs::copy_options::overwrite_existing);
        return true;
    } catch (const fs::filesystem_error& e) {
        error = e.code().message();
        return false;
    }
}

bool copyPath(std::string source, std::string destination, std::string& error)
{
    return copyTree(std::move(source), std::move(destination), false, error);
}

bool copyPathToFile(std::string source, std::string destination, std::string& error)
{
    return copyTree(std::move(source), std::move(destination), true, error);
}

std::vector<std::string> readNonEmptyLines(std::string path)
{
    std::vector<std::string> lines;
    if (!fileExists(path))
        return lines;
    try {
        std::ifstream in(path);
        if (!in)
            return lines;
        std::string line;
        while (std::getline(in, line)) {
            // Removes the rest of a Windows line end before the emptiness test, so a line holding
            // only a carriage return is skipped too.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty())
                lines.push_back(line);
        }
    } catch (...) {
    }
    return lines;
}

} // namespace JOX
