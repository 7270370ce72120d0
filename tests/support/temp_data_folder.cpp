/*
 * Gives tests their data files and scratch folders. File writes go through one base path, taken
 * from VEXO_DATA_DIR at first use and then fixed for the process, so the variable has to be set
 * before that. Scratch folders are separate from it: each gets a unique name at construction and
 * is deleted with its object.
 */
#include <test_support/temp_data_folder.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vexo::test {

namespace {
std::string makeTempFolder(const std::string& parent, const char* prefix)
{
    // mkdtemp overwrites the six X characters in place, so the pattern must be a writable string.
    std::string pattern = parent + "/" + prefix + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed for " + pattern);
    return pattern + "/";
}

std::string tmpDir()
{
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}
} // namespace

const std::string& dataFolder()
{
    static const std::string folder = [] {
        const char* dir = std::getenv("VEXO_DATA_DIR");
        std::string path = dir ? dir : "";
        if (!path.empty() && path.back() != '/')
            path += '/';
        return path;
    }();
    return folder;
}

void writeDataFile(const std::string& relative, const std::string& content)
{
    // The base already ends in '/' when it is set, so `relative` is simply appended.
    const std::filesystem::path path = dataFolder() + relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

void writeServicePort(std::uint16_t port)
{
    writeDataFile("config/joxconfig_user.xml", "<?xml version=\"1.0\"?><jox-config><network><service-port>" +
                                                   std::to_string(port) + "</service-port></network></jox-config>");
}

std::string readTextFile(const std::string& path)
{
    // A file that cannot be opened yields an empty string, not an exception.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TempFolder::TempFolder() : path_(makeTempFolder(tmpDir(), "vexo-tmp-")) {}

TempFolder::TempFolder(const std::string& parent) : path_(makeTempFolder(parent, "vexo-tmp-")) {}

TempFolder::~TempFolder()
{
    // With `ec`, file system errors during removal are not thrown out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

} // namespace vexo::test
