/*
 * Supplies the tray with real time and tells whether the firmware upgrade marker is held.
 * Intervals are measured on the steady clock, which changes of the system time don't move; wall
 * seconds can be stored and compared after a restart.
 */
#include <tray/tray_clock.h>
#include <tray/upgrade_marker.h>

#include <core/file/file_helpers.h>
#include <core/file/path_manager.h>

namespace JOX {
namespace {

class SystemTrayClock : public ITrayClock {
public:
    std::chrono::steady_clock::time_point steadyNow() override { return std::chrono::steady_clock::now(); }
    std::int64_t wallSeconds() override
    {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
};

} // namespace

ITrayClock& systemTrayClock()
{
    static SystemTrayClock clock;
    return clock;
}

bool upgradeMarkerExists()
{
    return upgradeMarkerHeld(upgradeMarkerPath());
}

} // namespace JOX
