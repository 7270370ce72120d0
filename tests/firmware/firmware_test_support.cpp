/*
 * Gives the firmware tests a clean start, a readable log, a record of progress calls and clocks
 * that spare them real waiting. A listener empties the process-wide state before each test. A log
 * capture opens the default logger and then marks how many lines exist, and its queries look only
 * at lines after that mark. The monitor turns progress calls into strings that tests compare
 * literally, with results kept in a list of their own. Monitor and clocks guard their state with a
 * mutex, as the code under test may use them from another thread than the test.
 */
#include "firmware_test_support.h"

#include "runs/upgrade_result_registry_p.h"
#include "runs/upgraded_ids_p.h"

#include <core/logger/log.h>

#include <gtest/gtest.h>

#include <test_support/temp_data_folder.h>

#include <algorithm>
#include <filesystem>
#include <thread>

namespace vexo::test {

namespace fs = std::filesystem;

namespace {
constexpr const char* FirmwareLogChannel = "firmware_test";

/// Every test starts from an empty result registry and already-upgraded
/// list and from a data folder without another test's files (firmware files,
/// markers, calibration files): all of them live for the whole process, and
/// one test's leftovers must not decide the next test's verdicts when a test
/// program runs whole. The logs stay (the logger holds them open), and so
/// does the configuration, which each test writes for itself.
class FreshRunState : public ::testing::EmptyTestEventListener {
    // GoogleTest calls this before it constructs the fixture, so files written by a fixture's
    // constructor are not swept away.
    void OnTestStart(const ::testing::TestInfo&) override
    {
        JOX::UpgradeResultRegistry::getInstance().clear();
        JOX::clearUpgradedIds();
        // With an error code, a data folder that doesn't exist yet gives an empty loop instead of
        // an exception.
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(dataFolder(), error)) {
            const std::string name = entry.path().filename().string();
            if (name != "logs" && name != "config")
                fs::remove_all(entry.path(), error);
        }
    }
};

// The initializer runs before `main`, so the listener is in place when the first test starts.
// `Append` hands the listener to GoogleTest, which deletes it; the constant itself is never read.
[[maybe_unused]] const bool freshRunStateInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshRunState);
    return true;
}();
} // namespace

FirmwareLog::FirmwareLog() : LogCapture(FirmwareLogChannel, OpenedByCaller{})
{
    writeDataFile("config/joxconfig.xml", "<jox-config><logs><level>6</level><one-level-mode>0</one-level-mode>"
                                          "<files_number>10</files_number><rotation-size>104857600</rotation-size>"
                                          "</logs></jox-config>");
    fs::create_directories(dataFolder() + "logs");
    JOX::LoggerJOX::getInstance()->open(FirmwareLogChannel);
    JOX::LoggerJOX::getInstance()->setLevel(6);
    // Taken last, so that lines logged while opening the logger don't count as the test's own.
    firstLine_ = LogCapture::defaultLines().size();
}

std::vector<std::string> FirmwareLog::defaultLines() const
{
    std::vector<std::string> lines = LogCapture::defaultLines();
    // The mark is capped at the number of lines present: with a mark of 10 and 7 lines the result
    // is empty, where an uncapped erase would run past the end.
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(firstLine_, lines.size())));
    return lines;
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
    // Searches the joined text, so a fragment with a line feed in it can match across two lines;
    // `count` and `lineOf` work on the separate lines.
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
    // Runs before the mutex is taken, since a callback that reads `calls()` or `count()` would
    // otherwise lock it twice and hang. At that moment the current call is not yet in the list.
    if (onCall)
        onCall();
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
    if (onCall)
        onCall();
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

void RecordingMonitor::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
    results_.clear();
}

std::string RecordingMonitor::printed() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::string all;
    for (const auto& call : calls_)
        if (call.rfind("print(", 0) == 0)
            all += call.substr(6, call.size() - 7);
    // Strips the 6 characters of "print(" and the closing bracket: "print(.)" has 8 characters, so
    // one is taken from position 6, the dot.
    return all;
}

std::chrono::steady_clock::time_point QuickClock::now()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return std::chrono::steady_clock::now() + skipped_;
}

void QuickClock::sleepFor(std::chrono::milliseconds duration)
{
    // A pause of 5000 ms sleeps 100 ms and adds 4900 ms to `skipped_`. Pauses under 50 ms divide
    // down to 0 and are skipped whole. The mutex is taken after the sleep, so other threads can
    // read the time meanwhile.
    const auto real = duration / 50;
    std::this_thread::sleep_for(real);
    std::lock_guard<std::mutex> lock(mutex_);
    skipped_ += duration - real;
}

// `now_` is copied from `start_`, which relies on the class declaring `start_` first. Starting an
// hour in keeps a reading distinct from a default time point.
FakeClock::FakeClock(std::chrono::milliseconds advancePerRead)
    : start_(std::chrono::steady_clock::time_point{} + std::chrono::hours(1)), now_(start_),
      advancePerRead_(advancePerRead)
{
}

std::chrono::steady_clock::time_point FakeClock::now()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Advances before returning, so with 10 ms per read the first reading is already 10 ms after
    // the start. `elapsed` reads `now_` directly and so doesn't move the time it measures.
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

} // namespace vexo::test
