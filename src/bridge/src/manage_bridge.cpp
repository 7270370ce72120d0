/*
 * Binds the shared window holder and host to the device management page. Besides the refresh
 * timer, this holder supplies a meter callback, so startTimers makes a second timer whose ticks go
 * straight to the window's refreshGUITimer. The setters pass their values to window_ and do
 * nothing while there is none.
 */
#include <bridge/manage_bridge.h>

namespace JOX {
namespace {

// Matched to the fields by position, so a line added or moved here shifts the messages after it.
const HolderTexts manageTexts{
    "JOX::DefaultSlintManage::setManageWindow",
    "JOX::DefaultSlintManage::~DefaultSlintManage",
    "JOX::DefaultSlintManage::create",
    "Manage window factory result isn't set - can't create Slint Manage UI.",
    "DefaultSlintManage already attached - ignoring create().",
    "Initializing Manage window, parent: ",
    "Manage window initializeWindow() failed.",
    "Exception creating main JOXTimer for Manage window.",
    "Exception creating meter JOXTimer for Manage window.",
    "Slint Manage UI is ATTACHED",
    "DefaultSlintManage::destroy - destroying Slint Manage window",
};

const HostTexts manageHostTexts{
    "SlintManageHost: no factory provided - cannot attach Slint.",
    "SlintManageHost::attachSlint deferred - no native handle yet.",
    "SlintManageHost: factory returned null manage window.",
    "[SLINT] ManageHost::attachSlint factory (fleet_view)...",
    "[SLINT] ManageHost::attachSlint factory OK",
    "[SLINT] ManageHost::attachSlint create...",
    "[SLINT] ManageHost::attachSlint OK",
    "device management page",
};

} // namespace

void ManageMeterTimer::onTimer()
{
    // Null until secondTimerCallback has run for the first time.
    if (window)
        window->refreshGUITimer();
}

DefaultSlintManage::DefaultSlintManage() : TypedWindowHolder(manageTexts, 1200.0f, 800.0f) {}

// The typed holder's destructor stops both timers before the meter object
// they call goes.
DefaultSlintManage::~DefaultSlintManage() { destroy(); }

IJOXTimerCallback* DefaultSlintManage::secondTimerCallback()
{
    // Set afresh whenever the timers start, after a pause as well, so the ticks reach the window
    // held at that moment.
    meterTimer_.window = window_;
    return &meterTimer_;
}

void DefaultSlintManage::refreshGUITimer()
{
    forward([](IJOXManageWindow& window) { window.refreshGUITimer(); });
}

void DefaultSlintManage::clearDeviceSelection()
{
    // This and the two setters below ask only whether a window exists, not whether it is attached,
    // so values can be set before create.
    if (window_)
        window_->clearDeviceSelection();
}

void DefaultSlintManage::setSelectedDeviceId(int id)
{
    if (window_)
        window_->setSelectedDeviceId(id);
}

void DefaultSlintManage::showSaveConfirmation(const std::string& sessionName)
{
    if (window_)
        window_->showSaveConfirmation(sessionName);
}

SlintManageHost::SlintManageHost(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : WindowHost(parent, id, pos, size, manageHostTexts)
{
}

} // namespace JOX
