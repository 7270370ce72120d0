/*
 * Carries controller data both ways between the program and the controllers window. Going in, each
 * holder setter wraps its values in a lambda and gives it to the base class's `forward`, which
 * supplies the window to call. Coming back, each application callback passes its hook and
 * arguments to `deferHook` together with `frame_`, leaving the actual work to whoever filled in
 * the hook. The two text tables give the shared holder and panel code its wording for this window.
 */
#include <bridge/controller_bridge.h>

#include <bridge/deferred_hook.h>

namespace JOX {
namespace {

// Filled by position: each text must stay in the slot `HolderTexts` declares for it. Two swapped
// entries would still compile, since they are all strings, and would only show up as misleading
// log lines.
const HolderTexts controllerTexts{
    "JOX::DefaultSlintController::setControllerWindow",
    "JOX::DefaultSlintController::~DefaultSlintController",
    "JOX::DefaultSlintController::create",
    "Controller window factory result isn't set - can't create Slint Controller UI.",
    "DefaultSlintController already attached - ignoring create().",
    "Initializing Controller window, parent: ",
    "Controller window initializeWindow() failed.",
    "Exception creating JOXTimer for Controller window.",
    "",
    "Slint Controller UI is ATTACHED",
    "DefaultSlintController::destroy - destroying Slint Controller window",
};

// Positional like the table above; the last entry is a plain page name rather than a full log
// sentence.
const HostTexts controllerHostTexts{
    "SlintControllerHost: no factory provided - cannot attach Slint.",
    "SlintControllerHost::attachSlint deferred - no native handle yet.",
    "SlintControllerHost: factory returned null controller window.",
    "[SLINT] ControllerHost::attachSlint factory (vxm_view)...",
    "[SLINT] ControllerHost::attachSlint factory OK",
    "[SLINT] ControllerHost::attachSlint create...",
    "[SLINT] ControllerHost::attachSlint OK",
    "external controllers page",
};

} // namespace

DefaultSlintController::DefaultSlintController() : TypedWindowHolder(controllerTexts, 1200.0f, 800.0f) {}

void DefaultSlintController::setMode(int mode)
{
    forward([mode](IJOXControllerWindow& window) { window.setMode(mode); });
}

// The lambda holds `text` by reference, so it is valid only while this call runs. If `forward`
// ever kept lambdas for later, this setter and the list setters below would have to capture copies
// instead.
void DefaultSlintController::setDawToggleKey(const std::string& text)
{
    forward([&text](IJOXControllerWindow& window) { window.setDawToggleKey(text); });
}

void DefaultSlintController::setTrimToggleKey(const std::string& text)
{
    forward([&text](IJOXControllerWindow& window) { window.setTrimToggleKey(text); });
}

void DefaultSlintController::setMappingEntries(const std::vector<IJOXControllerWindow::MappingEntry>& entries)
{
    forward([&entries](IJOXControllerWindow& window) { window.setMappingEntries(entries); });
}

void DefaultSlintController::setMidiPortsIn(const std::vector<std::string>& names)
{
    forward([&names](IJOXControllerWindow& window) { window.setMidiPortsIn(names); });
}

void DefaultSlintController::setMidiPortsOut(const std::vector<std::string>& names)
{
    forward([&names](IJOXControllerWindow& window) { window.setMidiPortsOut(names); });
}

void DefaultSlintController::setProtocols(const std::vector<std::string>& names)
{
    forward([&names](IJOXControllerWindow& window) { window.setProtocols(names); });
}

// `active` is captured by value and `prompt` by reference, so the same lifetime rule applies.
void DefaultSlintController::setMidiLearnActive(bool active, const std::string& prompt)
{
    forward([active, &prompt](IJOXControllerWindow& window) { window.setMidiLearnActive(active, prompt); });
}

SlintControllerHost::SlintControllerHost(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : WindowHost(parent, id, pos, size, controllerHostTexts)
{
}

// The hook is handed over instead of being called here, so a hook that changes the mappings does
// not do so from within this callback.
void DefaultControllerApp::onModeSelected(int mode) { deferHook(frame_, modeSelectedHook, mode); }
void DefaultControllerApp::onLearnDawToggleKey() { deferHook(frame_, learnDawToggleKeyHook); }
void DefaultControllerApp::onLearnTrimToggleKey() { deferHook(frame_, learnTrimToggleKeyHook); }
void DefaultControllerApp::onClearDawToggleKey() { deferHook(frame_, clearDawToggleKeyHook); }
void DefaultControllerApp::onClearTrimToggleKey() { deferHook(frame_, clearTrimToggleKeyHook); }
void DefaultControllerApp::onCancelMidiLearn() { deferHook(frame_, cancelMidiLearnHook); }
void DefaultControllerApp::onAddMapping() { deferHook(frame_, addMappingHook); }
void DefaultControllerApp::onRemoveMapping(int row) { deferHook(frame_, removeMappingHook, row); }

// `row` is the position at the time of the edit; a hook that runs later has to check it against
// the rows that exist by then.
void DefaultControllerApp::onMappingFieldChanged(int row, const std::string& field, const std::string& value)
{
    deferHook(frame_, mappingFieldChangedHook, row, field, value);
}

void DefaultControllerApp::onToggleMappingEnabled(int row) { deferHook(frame_, toggleMappingEnabledHook, row); }
void DefaultControllerApp::onBack() { deferHook(frame_, backHook); }

} // namespace JOX
