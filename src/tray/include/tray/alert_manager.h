#pragma once

#include <tray/tray_clock.h>

#include <chrono>

namespace JOX {

class ITrayMenu;

/// The balloon gate of the tray: each kind of balloon once per occurrence of
/// its condition, never two at a time (7 s shown, then 4 s hold-off), and no
/// software balloon while a firmware upgrade runs or during 10 s after it.
/// UI thread only.
class AlertManager {
public:
    static constexpr std::chrono::seconds HoldOff{4};
    static constexpr std::chrono::seconds ShowFor{7};
    static constexpr std::chrono::seconds AfterUpgrade{10};

    /// The hold-off and the end of the last upgrade start now.
    explicit AlertManager(ITrayClock& clock = systemTrayClock());
    virtual ~AlertManager() = default;

    /// The menu that shows the balloons (not owned; null: none).
    virtual void setTrayMenu(ITrayMenu* menu);
    /// One tick: `state` is the state the tray shows, `newSoftwareDue` the
    /// reminder rule's answer.
    void update(int state, bool newSoftwareDue);
    /// Follows the upgrade marker file.
    void checkUpgradeMarker();

    void clearSupervisorLost() { supervisorLostShown_ = false; }
    void clearSoftwareMismatch() { softwareMismatchShown_ = false; }
    void clearIdMismatch() { idMismatchShown_ = false; }

    bool newSoftwareShown() const { return newSoftwareShown_; }
    bool showing() const { return showing_; }
    bool upgradeOngoing() const { return upgradeOngoing_; }

private:
    void show(int kind);

    ITrayClock& clock_;
    ITrayMenu* menu_ = nullptr;
    bool newSoftwareShown_ = false;
    bool softwareMismatchShown_ = false;
    bool supervisorLostShown_ = false;
    bool idMismatchShown_ = false;
    std::chrono::steady_clock::time_point holdOffStart_;
    std::chrono::steady_clock::time_point shownAt_;
    bool showing_ = false;
    bool upgradeOngoing_ = false;
    std::chrono::steady_clock::time_point upgradeEndedAt_;
};

} // namespace JOX
