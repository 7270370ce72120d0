// The interfaces' destructors, defined once here so that each interface's
// virtual table and type information live in one place.
#include <views_contract/icontroller_app.h>
#include <views_contract/ijox_controller_window.h>
#include <views_contract/ijox_manage_window.h>
#include <views_contract/ijox_midi_mapping_window.h>
#include <views_contract/ijox_starter_window.h>
#include <views_contract/imanage_app.h>
#include <views_contract/imidi_mapping_app.h>
#include <views_contract/iplugin_log_delegate.h>
#include <views_contract/istarter_app.h>

namespace JOX {

IPluginLogDelegate::~IPluginLogDelegate() = default;
IJOXLibraryWindow::~IJOXLibraryWindow() = default;
IJOXStarterWindow::~IJOXStarterWindow() = default;
IJOXControllerWindow::~IJOXControllerWindow() = default;
IJOXMidiMappingWindow::~IJOXMidiMappingWindow() = default;
IJOXManageWindow::~IJOXManageWindow() = default;
IStarterApp::~IStarterApp() = default;
IControllerApp::~IControllerApp() = default;
IMidiMappingApp::~IMidiMappingApp() = default;
IManageApp::~IManageApp() = default;

} // namespace JOX
