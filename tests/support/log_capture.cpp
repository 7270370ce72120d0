/*
 * Reads back what the loggers wrote below logs/ in the test's data folder, so that a test can
 * assert on it. The line queries share one path: a filter on file names picks the files, their
 * lines are joined in name order, and the searches are plain substring tests on the result.
 * Nothing is cached, so a query sees what has reached the files by then. Separately, the process's
 * own descriptors tell which of those files are open.
 */
#include <test_support/log_capture.h>

#include <core/data_folder.h>
#include <core/logger/boost_logger.h>
#include <core/logger/log_line.h>
#include <core/logger/logger_factory_jox.h>
#include <core/logger/logger_jox.h>
#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace vexo::test {

namespace {

// The files below logs/ that `accept` takes, in name order (rotation order).
template <typename Accept>
std::vector<std::string> linesOfFiles(Accept accept)
{
    std::vector<std::string> files;
    std::error_code ec;
    // With the error code a missing logs folder yields no entries instead of an exception, so the
    // result is just empty.
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder() + "logs", ec))
        if (accept(entry.path().filename().string()))
            files.push_back(entry.path().string());
    // Directory order is unspecified; the paths share one folder, so sorting them whole sorts by
    // file name.
    std::sort(files.begin(), files.end());
    std::vector<std::string> lines;
    for (const std::string& file : files) {
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> channelLines(const std::string& channel)
{
    return linesOfFiles(
        [&](const std::string& fileName) { return JOX::BoostLogger::isChannelLogFile(fileName, channel); });
}

} // namespace

LogCapture::LogCapture() : defaultChannel_("jox_test")
{
    std::string error;
    if (!JOX::prepareDataFolder(dataFolder(), error))
        ADD_FAILURE() << error;
    JOX::LoggerJOX::getInstance()->open(defaultChannel_);
    JOX::LoggerJOX::getInstance()->setLevel(5);
    JOX::LoggerFactoryJOX::getInstance()->getLogger(JOX::LogChannel::Discovery)->setLevel(5);
}

// Neither prepares the folder nor opens a logger; the name merely selects the files that
// defaultLines reads.
LogCapture::LogCapture(std::string defaultChannel, OpenedByCaller) : defaultChannel_(std::move(defaultChannel)) {}

std::vector<std::string> LogCapture::lines() const
{
    return linesOfFiles([](const std::string&) { return true; });
}

std::vector<std::string> LogCapture::defaultLines() const
{
    return channelLines(defaultChannel_);
}

std::vector<std::string> LogCapture::discoveryLines() const
{
    return channelLines(JOX::LoggerFactoryJOX::channelName(JOX::LogChannel::Discovery));
}

bool LogCapture::has(int level, const std::string& text) const
{
    return count(lines(), level, text) > 0;
}

bool LogCapture::has(const std::string& text) const
{
    return count(lines(), text) > 0;
}

std::size_t LogCapture::count(const std::vector<std::string>& lines, int level, const std::string& text)
{
    // The level name is padded to 13 characters and followed by a space.
    const std::string mark = std::string(" ") + JOX::logLevelName(level) + " ";
    // Text and mark may stand anywhere in the line, in either order; the spaces around the level
    // name keep it from matching inside a longer word.
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos && line.find(mark) != std::string::npos;
    }));
}

std::size_t LogCapture::count(const std::vector<std::string>& lines, const std::string& text)
{
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
    }));
}

// In what lines() returns, files follow one another by name, so a smaller index means an earlier
// line within one file but not across files.
long LogCapture::lineOf(const std::vector<std::string>& lines, const std::string& text)
{
    const auto found = std::find_if(lines.begin(), lines.end(),
                                    [&](const std::string& line) { return line.find(text) != std::string::npos; });
    return found == lines.end() ? -1 : static_cast<long>(found - lines.begin());
}

std::vector<std::string> LogCapture::openLogFiles()
{
    std::error_code ec;
    // Descriptor links name resolved paths, so the folder is resolved too; otherwise a symlink on
    // the way to it would make the comparison below fail.
    const std::filesystem::path logs = std::filesystem::weakly_canonical(dataFolder() + "logs", ec);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), linkError);
        if (!linkError && target.parent_path() == logs)
            names.push_back(target.filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace vexo::test
