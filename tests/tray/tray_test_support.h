#pragma once
// Fakes of the tray tests: a menu that records what the tray asks of it, a
// clock the test moves, and the recording child program's log.

#include <tray/itray_menu.h>
#include <tray/tray_clock.h>
#include <tray/tray_menu_model.h>

#include <chrono>
#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexo::test {

/// What a RecordingTrayMenu saw; outlives the menu (the tray deletes it).
struct TrayMenuRecord {
    struct Build {
        int state;
        bool newVersion;
        bool apply;
    };
    std::vector<Build> builds;
    std::vector<int> alerts;
    std::vector<JOX::TrayMenuItem> table;
    std::string icon;
    int created = 0;
    int destroyed = 0;
    bool trayAvailable = true;
    /// Ends the UI loop as another program closing the tray's window would.
    bool loopEnded = false;
    /// Runs inside each pumpMessage (as the UI loop runs ticks and clicks).
    std::function<void()> duringPump;
    bool pumping = false;
    /// The menu object was deleted while its pumpMessage ran.
    bool deletedWhilePumping = false;
    JOX::ITrayManagerDelegate* delegate = nullptr;

    /// Clicks the entry `text` (top level or in a submenu) of the current
    /// table; false when the table has no such entry.
    bool click(const std::string& text) const;
    /// The current table's top-level texts.
    std::vector<std::string> texts() const;
};

class RecordingTrayMenu : public JOX::ITrayMenu {
public:
    RecordingTrayMenu(std::shared_ptr<TrayMenuRecord> record, JOX::ITrayManagerDelegate& delegate);
    void buildMenu(int state, bool newVersion, bool apply) override;
    void showAlert(int kind) override { record_->alerts.push_back(kind); }
    ~RecordingTrayMenu() override { record_->deletedWhilePumping = record_->pumping; }
    bool pumpMessage() override
    {
        const auto record = record_; // the pump must not rely on the object surviving
        record->pumping = true;
        if (record->duringPump)
            record->duringPump();
        record->pumping = false;
        return record->destroyed == 0 && !record->loopEnded;
    }
    bool createTray() override
    {
        ++record_->created;
        return record_->trayAvailable;
    }
    void destroyTray() override { ++record_->destroyed; }

private:
    std::shared_ptr<TrayMenuRecord> record_;
};

class FakeTrayClock : public JOX::ITrayClock {
public:
    std::chrono::steady_clock::time_point steadyNow() override { return steady; }
    std::int64_t wallSeconds() override { return wall; }
    void advance(std::chrono::milliseconds by)
    {
        steady += by;
        pending_ += by;
        wall += pending_.count() / 1000;
        pending_ %= 1000;
    }

    std::chrono::steady_clock::time_point steady{std::chrono::hours(1000)};
    std::int64_t wall = 1'800'000'000;

private:
    std::chrono::milliseconds pending_{0};
};

/// A free port as the configured service port ("network/service-port");
/// the data folder must be prepared (a LogCapture does it).
std::uint16_t useFreeServicePort();

/// The recording child program (built beside the tests).
std::string recordingChildProgram();
/// Installs it as the data folder's "bin/VexoManager"; returns that path.
std::string installManagerStandIn();
/// Lines the recording children wrote: "start <pid> <arguments...>",
/// "term <pid>".
std::vector<std::string> childLog();
/// True while process `pid` exists and is not a zombie.
bool processAlive(int pid);

} // namespace vexo::test
