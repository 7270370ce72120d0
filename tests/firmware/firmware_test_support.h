#pragma once
// Helpers of the firmware tests: the program log as text, a recording
// progress monitor, a simulated clock, and the image files of
// <test_support/image_files.h>.

#include <firmware/idfu_clock.h>
#include <firmware/iprogress_monitor.h>
#include <firmware/progress_monitor_publication.h>

#include <test_support/image_files.h>
#include <test_support/log_capture.h>
#include <test_support/temp_data_folder.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vexo::test {

/// Opens the default logger at level 6 in this process's data folder, with a
/// configuration of its own (100 MiB files), and reads back what was logged.
class FirmwareLog : public LogCapture {
public:
    FirmwareLog();
    /// Everything the default logger wrote since this capture was made.
    std::string text() const;
    /// Whether the default logger's text contains `fragment`.
    bool contains(const std::string& fragment) const;
    /// How many lines of the default logger contain `fragment`.
    std::size_t count(const std::string& fragment) const;
    /// The line number (0-based, in logged order) of the first line of the
    /// default logger containing `fragment`, to check an order; -1 when missing.
    long lineOf(const std::string& fragment) const;
    /// The default logger's lines since this capture was made: the tests of
    /// a program that runs whole share one log.
    std::vector<std::string> defaultLines() const;

private:
    std::size_t firstLine_ = 0;
};

/// Records every progress call as "name(argument)".
class RecordingMonitor : public JOX::IProgressMonitor {
public:
    void log(std::string text) override;
    void print(std::string text) override;
    void setMainRange(int range) override;
    void setMainValue(int value) override;
    void stepMain() override;
    void setMainText(std::string text) override;
    void setPartialRange(int range) override;
    void setPartialValue(int value) override;
    void stepPartial() override;
    void setPartialText(std::string text) override;
    void addResult(const std::string& text) override;
    std::vector<std::string> getResults() override;

    std::vector<std::string> calls() const;
    std::size_t count(const std::string& call) const;
    /// The concatenated texts of `print`.
    std::string printed() const;
    /// Forgets the calls and results so far.
    void clear();
    /// Called on every progress call, on the calling thread (set before
    /// the monitor is used).
    std::function<void()> onCall;

private:
    void record(std::string call);
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<std::string> results_;
};

/// A clock that only moves when slept on, or by `advancePerRead` on each
/// reading.
class FakeClock : public JOX::IDFUClock {
public:
    explicit FakeClock(std::chrono::milliseconds advancePerRead = std::chrono::milliseconds(0));
    std::chrono::steady_clock::time_point now() override;
    void sleepFor(std::chrono::milliseconds duration) override;

    std::chrono::milliseconds elapsed() const;
    std::vector<std::chrono::milliseconds> sleeps() const;

private:
    mutable std::mutex mutex_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point now_;
    std::chrono::milliseconds advancePerRead_;
    std::vector<std::chrono::milliseconds> sleeps_;
};

/// A clock whose pauses last a fiftieth of their length in real time while
/// its time runs on at the full length, so that a simulated unit restarts
/// while an upgrade waits for it, without the test waiting seconds.
class QuickClock : public JOX::IDFUClock {
public:
    std::chrono::steady_clock::time_point now() override;
    void sleepFor(std::chrono::milliseconds duration) override;

private:
    std::mutex mutex_;
    std::chrono::steady_clock::duration skipped_{};
};

/// What the fixtures of whole upgrades run with: the program log, a folder
/// for image files, a recording progress monitor published to the library and
/// a simulated clock for the device. A fixture derives from it, so these are
/// made before its own members and outlive them.
struct UpgradeEnvironment {
    FirmwareLog log;
    TempFolder folder;
    RecordingMonitor monitor;
    JOX::ProgressMonitorPublication published{&monitor};
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
};

} // namespace vexo::test
