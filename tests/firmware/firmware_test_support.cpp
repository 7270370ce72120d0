#include "firmware_test_support.h"

#include <core/logger/log.h>
#include <firmware/dfu_hex_record.h>

#include <test_support/temp_data_folder.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <stdexcept>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace vexo::test {

namespace fs = std::filesystem;

namespace {
constexpr const char* FirmwareLogChannel = "firmware_test";
} // namespace

FirmwareLog::FirmwareLog() : LogCapture(FirmwareLogChannel, OpenedByCaller{})
{
    writeDataFile("config/joxconfig.xml", "<jox-config><logs><level>6</level><one-level-mode>0</one-level-mode>"
                                          "<files_number>10</files_number><rotation-size>104857600</rotation-size>"
                                          "</logs></jox-config>");
    fs::create_directories(dataFolder() + "logs");
    JOX::LoggerJOX::getInstance()->open(FirmwareLogChannel);
    JOX::LoggerJOX::getInstance()->setLevel(6);
}

std::string FirmwareLog::text() const
{
    std::string all;
    for (const std::string& line : defaultLines())
        all += line + "\n";
    return all;
}

bool FirmwareLog::contains(const std::string& fragment) const
{
    return text().find(fragment) != std::string::npos;
}

std::size_t FirmwareLog::count(const std::string& fragment) const
{
    return LogCapture::count(defaultLines(), fragment);
}

long FirmwareLog::lineOf(const std::string& fragment) const
{
    return LogCapture::lineOf(defaultLines(), fragment);
}

void RecordingMonitor::record(std::string call)
{
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(std::move(call));
}

void RecordingMonitor::log(std::string text) { record("log(" + text + ")"); }
void RecordingMonitor::print(std::string text) { record("print(" + text + ")"); }
void RecordingMonitor::setMainRange(int range) { record("setMainRange(" + std::to_string(range) + ")"); }
void RecordingMonitor::setMainValue(int value) { record("setMainValue(" + std::to_string(value) + ")"); }
void RecordingMonitor::stepMain() { record("stepMain()"); }
void RecordingMonitor::setMainText(std::string text) { record("setMainText(" + text + ")"); }
void RecordingMonitor::setPartialRange(int range) { record("setPartialRange(" + std::to_string(range) + ")"); }
void RecordingMonitor::setPartialValue(int value) { record("setPartialValue(" + std::to_string(value) + ")"); }
void RecordingMonitor::stepPartial() { record("stepPartial()"); }
void RecordingMonitor::setPartialText(std::string text) { record("setPartialText(" + text + ")"); }

void RecordingMonitor::addResult(const std::string& text)
{
    std::lock_guard<std::mutex> lock(mutex_);
    results_.push_back(text);
}

std::vector<std::string> RecordingMonitor::getResults()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return results_;
}

std::vector<std::string> RecordingMonitor::calls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

std::size_t RecordingMonitor::count(const std::string& call) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<std::size_t>(std::count(calls_.begin(), calls_.end(), call));
}

std::string RecordingMonitor::printed() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::string all;
    for (const auto& call : calls_)
        if (call.rfind("print(", 0) == 0)
            all += call.substr(6, call.size() - 7);
    return all;
}

FakeClock::FakeClock(std::chrono::milliseconds advancePerRead)
    : start_(std::chrono::steady_clock::time_point{} + std::chrono::hours(1)), now_(start_),
      advancePerRead_(advancePerRead)
{
}

std::chrono::steady_clock::time_point FakeClock::now()
{
    std::lock_guard<std::mutex> lock(mutex_);
    now_ += advancePerRead_;
    return now_;
}

void FakeClock::sleepFor(std::chrono::milliseconds duration)
{
    std::lock_guard<std::mutex> lock(mutex_);
    sleeps_.push_back(duration);
    now_ += duration;
}

std::chrono::milliseconds FakeClock::elapsed() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return std::chrono::duration_cast<std::chrono::milliseconds>(now_ - start_);
}

std::vector<std::chrono::milliseconds> FakeClock::sleeps() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return sleeps_;
}

bool runObjcopy(const std::vector<std::string>& arguments)
{
    std::vector<std::string> all{"objcopy"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "objcopy", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void writeBinaryFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::vector<std::uint8_t> patternBytes(std::size_t count, std::uint32_t seed)
{
    std::vector<std::uint8_t> bytes(count);
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<std::uint8_t>(state);
    }
    return bytes;
}

std::string hexLine(std::uint8_t type, std::uint16_t address, const std::vector<std::uint8_t>& data)
{
    unsigned sum = static_cast<unsigned>(data.size()) + type + (address >> 8) + (address & 0xFF);
    char buffer[16];
    std::string line = ":";
    std::snprintf(buffer, sizeof buffer, "%02X%04X%02X", static_cast<unsigned>(data.size()), address, type);
    line += buffer;
    for (std::uint8_t byte : data) {
        std::snprintf(buffer, sizeof buffer, "%02X", byte);
        line += buffer;
        sum += byte;
    }
    std::snprintf(buffer, sizeof buffer, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    line += buffer;
    return line;
}

std::string makeHex(const std::vector<std::uint8_t>& bytes, std::uint32_t address)
{
    std::string text;
    std::uint32_t segment = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::uint32_t here = address + static_cast<std::uint32_t>(at);
        if ((here & 0xFFFF0000u) != segment) {
            segment = here & 0xFFFF0000u;
            text += hexLine(4, 0, {static_cast<std::uint8_t>(segment >> 24), static_cast<std::uint8_t>(segment >> 16)}) +
                    "\n";
        }
        std::size_t n = std::min<std::size_t>({std::size_t{16}, bytes.size() - at, std::size_t{0x10000 - (here & 0xFFFF)}});
        text += hexLine(0, static_cast<std::uint16_t>(here), {bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                                              bytes.begin() + static_cast<std::ptrdiff_t>(at + n)}) +
                "\n";
        at += n;
    }
    text += std::string(JOX::DFUHexRecord::EndOfFileLine) + "\n";
    return text;
}

} // namespace vexo::test
