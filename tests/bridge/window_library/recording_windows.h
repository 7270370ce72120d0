#pragma once
// A window library for the bridge's tests: it exports the four window
// factories of the contract, and its windows write every call they get into
// one journal instead of showing anything. Tests fire the windows' callbacks
// through the registered apps, as the real views do when the user acts, and
// set what the next factory call or initialisation does.

#include <views_contract/window_factories.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#define VEXO_TEST_WINDOWS_API __attribute__((visibility("default")))

namespace vexo::test {

/// What the windows of one kind share with the test.
struct WindowKindState {
    int factoryCalls = 0;
    /// The next this many factory calls return an empty pointer.
    int nullResults = 0;
    /// initializeWindow answers false (true: the window stays uninitialised).
    bool refuseInit = false;
    /// initializeWindow throws a std::runtime_error.
    bool throwOnInit = false;
    /// What getRefreshGUITimerFreq reports.
    unsigned timerFreq = 0;
    /// When set, hasRefreshWork answers `refreshWork`; otherwise the window
    /// keeps the contract's default (always work).
    bool tellsRefreshWork = false;
    bool refreshWork = false;
    /// The wake-up the holder handed over last (empty: none or taken back).
    std::function<void()> wake;
    /// refreshGUI(false) and refreshGUITimer calls (not journaled: they
    /// come every tick).
    int refreshTicks = 0;
    int timerWork = 0;
    /// The parent handle of the last initializeWindow.
    void* lastParent = nullptr;
    /// What problem() reports, and the listener the host handed over (call
    /// it to say the problem changed).
    JOX::WindowProblem problem;
    std::function<void()> problemListener;
    /// restartWindow calls, and whether it answers that it restarted.
    int restarts = 0;
    bool restartable = true;
};

/// The last value of each setter an initialised starter window took.
struct StarterValues {
    std::string activeView;
    std::string connectionType;
    std::string version;
    std::vector<JOX::IJOXStarterWindow::RecentSession> recentSessions;
    JOX::IJOXStarterWindow::AlertInfo alerts;
    int alertsSet = 0;
    bool hostMode = false;
    bool showMirror = false;
};

/// The last value of each setter an initialised controller window took.
struct ControllerValues {
    int mode = -1;
    bool learnActive = false;
    std::string learnPrompt;
    std::vector<std::string> protocols;
    std::vector<JOX::IJOXControllerWindow::MappingEntry> entries;
};

/// The state of the whole library.
struct VEXO_TEST_WINDOWS_API WindowLibraryState {
    /// "<kind>:<operation> <arguments>", kinds starter, controller,
    /// midimapping, manage, in call order.
    std::vector<std::string> journal;
    WindowKindState starter;
    WindowKindState controller;
    WindowKindState midiMapping;
    WindowKindState manage;
    StarterValues starterValues;
    ControllerValues controllerValues;
    /// The apps registered last on each kind's latest window (null: none).
    JOX::IStarterApp* starterApp = nullptr;
    JOX::IControllerApp* controllerApp = nullptr;
    JOX::IMidiMappingApp* midiMappingApp = nullptr;
    JOX::IManageApp* manageApp = nullptr;
    /// Windows of the library still alive.
    int liveWindows = 0;

    /// The entries of `kind` whose operation is `operation` (without the
    /// kind prefix), in order.
    std::vector<std::string> entries(const std::string& kind, const std::string& operation = {}) const;
};

/// The library's one state object (reset between tests by `resetWindowLibrary`).
VEXO_TEST_WINDOWS_API WindowLibraryState& windowLibrary();
VEXO_TEST_WINDOWS_API void resetWindowLibrary();

} // namespace vexo::test
