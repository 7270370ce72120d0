/*
 * Decides at each tick whether a balloon is shown, hidden or held back. A tick first refreshes the
 * upgrade state from the marker, then passes the hold-off and the display time, and only then
 * picks at most one balloon by a fixed priority. A flag per kind keeps a balloon from repeating
 * until that flag is cleared; the new-software flag has no clearing method here.
 */
#include <tray/alert_manager.h>

#include <tray/itray_menu.h>
#include <tray/tray_menu_model.h>
#include <tray/upgrade_marker.h>

#include <core/file/file_helpers.h>
#include <core/logger/log.h>

#include <exception>

namespace JOX {

// `upgradeEndedAt_` copies `holdOffStart_`, which works because `holdOffStart_` is declared
// earlier in the class and so is initialised first.
AlertManager::AlertManager(ITrayClock& clock)
    : clock_(clock), holdOffStart_(clock.steadyNow()), upgradeEndedAt_(holdOffStart_)
{
}

void AlertManager::setTrayMenu(ITrayMenu* menu)
{
    menu_ = menu;
}

void AlertManager::checkUpgradeMarker()
{
    try {
        const std::string path = upgradeMarkerPath();
        if (path.empty()) {
            JOX_LOG(LogLevel::Warning, "For some reason tmp path can't be retrieved.");
            return;
        }
        if (upgradeMarkerHeld(path)) {
            upgradeOngoing_ = true;
            return;
        }
        // Only the change from ongoing to ended stamps the time; stamping at every tick would keep
        // the quiet period from ever running out.
        if (upgradeOngoing_)
            upgradeEndedAt_ = clock_.steadyNow();
        upgradeOngoing_ = false;
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
    }
}

void AlertManager::show(int kind)
{
    if (menu_ != nullptr)
        menu_->showAlert(kind);
}

void AlertManager::update(int state, bool newSoftwareDue)
{
    checkUpgradeMarker();
    const auto now = clock_.steadyNow();
    // With ticks every 250 ms and a hold-off from 0 s, a balloon can appear at 4.25 s, is hidden
    // at 11.5 s, and the next one can follow at 15.75 s, as both comparisons include the limit
    // itself.
    if (now <= holdOffStart_ + HoldOff)
        return;
    if (showing_) {
        if (now <= shownAt_ + ShowFor)
            return;
        show(0);
        showing_ = false;
        holdOffStart_ = now;
        return;
    }
    const bool upgradeQuiet = !upgradeOngoing_ && now > upgradeEndedAt_ + AfterUpgrade;
    if (newSoftwareDue && !newSoftwareShown_) {
        JOX_LOG(LogLevel::Info, "New software alert about to show.");
        if (!upgradeQuiet) {
            JOX_LOG(LogLevel::Warning, "Can't show new sw status information, as upgrade is currently ongoing!");
            return;
        }
        newSoftwareShown_ = true;
        show(4);
    } else if (state == TrayState::SoftwareMismatch && !softwareMismatchShown_ && upgradeQuiet) {
        softwareMismatchShown_ = true;
        show(1);
    } else if (state == TrayState::SupervisorLost && !supervisorLostShown_) {
        show(2);
        supervisorLostShown_ = true;
    } else if (state == TrayState::IdMismatch && !idMismatchShown_) {
        show(3);
        idMismatchShown_ = true;
    } else {
        return;
    }
    showing_ = true;
    shownAt_ = now;
}

} // namespace JOX
