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
        if (fs::status(path).type() != fs::file_type::directory)
            return false;
        remove(fs::path(path));
        return true;
    } catch (const fs::filesystem_error& e) {
        error = e.code().message();
        return false;
    }
}

} // namespace

bool removeEmptyDirectory(std::string path, std::string& error)
{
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
            for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
                const fs::path target = fs::path(destination) / entry.path().filename();
                if (entry.status().type() == fs::file_type::directory) {
                    if (!copyTree(entry.path().string(), target.string(), false, error))
                        return false;
                } else {
                    fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
                }
            }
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
