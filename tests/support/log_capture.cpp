#include <test_support/log_capture.h>

#include <core/data_folder.h>
#include <core/logger/logger_factory_jox.h>
#include <core/logger/logger_jox.h>
#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vexo::test {

namespace {
const char* levelName(int level)
{
    static const char* const names[] = {"UN_LEVEL", "ERROR_LEVEL", "WARNING_LEVEL", "INFO_LEVEL", "DEBUG_LEVEL",
                                        "TRACE_LEVEL"};
    return level >= 1 && level <= 5 ? names[level] : names[0];
}
} // namespace

LogCapture::LogCapture()
{
    std::string error;
    if (!JOX::prepareDataFolder(dataFolder(), error))
        ADD_FAILURE() << error;
    JOX::LoggerJOX::getInstance()->open("jox_test");
    JOX::LoggerJOX::getInstance()->setLevel(5);
    JOX::LoggerFactoryJOX::getInstance()->getLogger(JOX::LogChannel::Discovery)->setLevel(5);
}

std::vector<std::string> LogCapture::lines() const
{
    std::vector<std::string> result;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder() + "logs", ec)) {
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);)
            result.push_back(line);
    }
    return result;
}

bool LogCapture::has(int level, const std::string& text) const
{
    for (const std::string& line : lines())
        if (line.find(text) != std::string::npos && line.find(levelName(level)) != std::string::npos)
            return true;
    return false;
}

bool LogCapture::has(const std::string& text) const
{
    for (const std::string& line : lines())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace vexo::test
