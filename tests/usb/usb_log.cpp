/*
 * Opens the default logger and the discovery channel, then reads their files back from the data
 * folder so that tests can count what was logged. The constructor has to run before lines are
 * read, because it prepares the folder and raises both logs to level 5. Each read scans the folder
 * again and returns what has reached the files by then; the counting functions work on those
 * returned lines alone.
 */
#include "usb_log.h"

#include <core/data_folder.h>
#include <core/logger/boost_logger.h>
#include <core/logger/logger_factory_jox.h>
#include <core/logger/logger_jox.h>
#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace vexo::test {

namespace {

constexpr const char* DefaultChannel = "jox_usbtest";

std::vector<std::string> channelLines(const std::string& channel)
{
    std::vector<std::string> files;
    std::error_code ec;
    // With the error code, a logs folder that cannot be opened gives an empty range instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder() + "logs", ec))
        if (JOX::BoostLogger::isChannelLogFile(entry.path().filename().string(), channel))
            files.push_back(entry.path().string());
    // Directory order is unspecified, so sorting keeps the line order the same from one read to
    // the next.
    std::sort(files.begin(), files.end());
    std::vector<std::string> lines;
    for (const std::string& file : files) {
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    return lines;
}

const char* levelName(int level)
{
    static const char* const names[] = {"UN_LEVEL",   "ERROR_LEVEL", "WARNING_LEVEL",
                                        "INFO_LEVEL", "DEBUG_LEVEL", "TRACE_LEVEL"};
    return level >= 1 && level <= 5 ? names[level] : names[0];
}

} // namespace

UsbLog::UsbLog()
{
    std::string error;
    // ADD_FAILURE does not leave the constructor, so the loggers are opened even after a failed
    // preparation.
    if (!JOX::prepareDataFolder(dataFolder(), error))
        ADD_FAILURE() << error;
    JOX::LoggerJOX::getInstance()->open(DefaultChannel);
    JOX::LoggerJOX::getInstance()->setLevel(5);
    JOX::LoggerFactoryJOX::getInstance()->getLogger(JOX::LogChannel::Discovery)->setLevel(5);
}

std::vector<std::string> UsbLog::defaultLines() const
{
    return channelLines(DefaultChannel);
}

std::vector<std::string> UsbLog::discoveryLines() const
{
    return channelLines(JOX::LoggerFactoryJOX::channelName(JOX::LogChannel::Discovery));
}

std::size_t UsbLog::count(const std::vector<std::string>& lines, int level, const std::string& text)
{
    // The level name is padded to 13 characters and followed by a space.
    const std::string mark = std::string(" ") + levelName(level) + " ";
    // Level 2, for example, needs " WARNING_LEVEL " and the text on the same line.
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos && line.find(mark) != std::string::npos;
    }));
}

std::size_t UsbLog::count(const std::vector<std::string>& lines, const std::string& text)
{
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
    }));
}

} // namespace vexo::test
