/*
 * Stands in for the real UI libraries: its factories make windows that draw nothing and write each
 * call as text into one journal. Tests read that journal and steer the windows through the same
 * shared state, for example to return null, refuse or throw. A factory makes the window, the
 * bridge registers an app and initialises it, and from then on its setters are recorded. The
 * registered app pointers are kept in the state too, so a test can call back as a user's click
 * would.
 */
#include "recording_windows.h"

#include <views_contract/icontroller_app.h>
#include <views_contract/imanage_app.h>
#include <views_contract/imidi_mapping_app.h>
#include <views_contract/istarter_app.h>

#include <sstream>
#include <stdexcept>

namespace vexo::test {

// Matches by prefix and returns the entries without the kind: "set" finds every setter,
// "resizeWindow 500x300" one call with its arguments, and an empty operation the whole kind, in
// order.
std::vector<std::string> WindowLibraryState::entries(const std::string& kind, const std::string& operation) const
{
    const std::string prefix = kind + ":" + operation;
    std::vector<std::string> found;
    for (const std::string& entry : journal)
        if (entry.rfind(prefix, 0) == 0)
            found.push_back(entry.substr(kind.size() + 1));
    return found;
}

// One state for the whole process, built on first use. Windows keep references into it, so it must
// stay the same object.
WindowLibraryState& windowLibrary()
{
    static WindowLibraryState state;
    return state;
}

// Assigns over the old state, so references into it stay valid. Call it while no window lives: the
// live count starts anew too, and a surviving window would still count itself down later.
void resetWindowLibrary()
{
    windowLibrary() = WindowLibraryState{};
}

namespace {

// The comma depends on the text so far, not on the position, so an empty first item leaves no
// trace: "" and "a" give "a".
std::string joined(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ",") + item;
    return text;
}

/// The common operations of every window, journaled under `kind_`.
template <class Interface>
class RecordingWindow : public Interface {
public:
    // Counts the object from its construction. destroyWindow() does not change the count, so tests
    // can tell a destroyed window from one that is gone.
    RecordingWindow(const char* kind, WindowKindState& state) : kind_(kind), state_(state)
    {
        ++windowLibrary().liveWindows;
    }
    ~RecordingWindow() override { --windowLibrary().liveWindows; }

    bool initializeWindow(JOX::NativeWindow parent, float width, float height, float scale) override
    {
        // A stream prints whole floats without decimals, which gives "parent 1200x800 @1";
        // std::to_string would add six zeros.
        std::ostringstream text;
        text << (parent != nullptr ? "parent" : "null") << " " << width << "x" << height << " @" << scale;
        // Recorded before the outcome is known, so refused and throwing calls are in the journal
        // too.
        record("initializeWindow", text.str());
        // Kept even when the window then refuses, so a test can check which parent was offered.
        state_.lastParent = parent;
        if (state_.throwOnInit)
            throw std::runtime_error("window library refused");
        // A null parent refuses as well. A refused second call also ends an earlier
        // initialisation, after which setters are dropped.
        initialised_ = parent != nullptr && !state_.refuseInit;
        return initialised_;
    }
    void destroyWindow() override
    {
        record("destroyWindow", "");
        // Setters are dropped from here on, but the object can be initialised again.
        initialised_ = false;
    }
    void setGeometry(int x, int y, int width, int height) override
    {
        // Geometry, size and scale go through record() and not recordSetter(), so they show even
        // on a window that refused. Tests can thus see whether the holder sent them.
        record("setGeometry", std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) + "x" +
                                  std::to_string(height));
    }
    void resizeWindow(int width, int height) override
    {
        record("resizeWindow", std::to_string(width) + "x" + std::to_string(height));
    }
    void setScaleFactor(float scale) override
    {
        std::ostringstream text;
        text << scale;
        record("setScaleFactor", text.str());
    }
    void refreshGUI(bool immediate) override
    {
        // Only immediate refreshes are journaled. The timer's calls are counted, as their number
        // depends on timing and would make exact journal checks fail.
        if (immediate)
            record("refreshGUI", "true");
        else
            ++state_.refreshTicks;
    }
    void refreshGUITimer() override { ++state_.timerWork; }
    unsigned int getRefreshGUITimerFreq() override { return state_.timerFreq; }
    bool hasRefreshWork() override
    {
        // Unless a test sets tellsRefreshWork, the contract's own default answers.
        return state_.tellsRefreshWork ? state_.refreshWork : Interface::hasRefreshWork();
    }
    // Kept and not called here: a test runs it to play a window that asks for a refresh.
    void setRefreshWakeup(std::function<void()> wake) override { state_.wake = std::move(wake); }
    void registerLogManager(JOX::IPluginLogDelegate* delegate) override
    {
        record("registerLogManager", delegate != nullptr ? "set" : "null");
    }
    void runStandaloneEventLoop() override { record("runStandaloneEventLoop", ""); }
    void quitStandaloneEventLoop() override { record("quitStandaloneEventLoop", ""); }
    // There is no native window, so the parent's handle stands for it while the window is
    // initialised.
    JOX::NativeWindow getHWND() override { return initialised_ ? state_.lastParent : nullptr; }
    JOX::WindowProblem problem() const override { return state_.problem; }
    void setProblemListener(std::function<void()> changed) override { state_.problemListener = std::move(changed); }
    bool restartWindow() override
    {
        record("restartWindow", "");
        // Counted whether or not the restart is granted; the answer comes from the test.
        ++state_.restarts;
        return state_.restartable;
    }

protected:
    /// Setters act only on an initialised window, as the contract says;
    /// true when it took the call.
    bool recordSetter(const std::string& operation, const std::string& arguments)
    {
        if (initialised_)
            record(operation, arguments);
        // The result tells the caller whether to store its value, so the stored values never run
        // ahead of the journal.
        return initialised_;
    }
    void record(const std::string& operation, const std::string& arguments)
    {
        // Without arguments there is no trailing space, so an empty list reads as the bare
        // operation name. Tests compare whole entries and rely on this.
        windowLibrary().journal.push_back(std::string(kind_) + ":" + operation +
                                          (arguments.empty() ? "" : " " + arguments));
    }

private:
    // Only the pointer is kept, so the kind must be a string that outlives the window, such as the
    // literals used below.
    const char* kind_;
    WindowKindState& state_;
    bool initialised_ = false;
};

// Besides the journal, most setters keep their value in starterValues, so a test can read the
// latest state without parsing text.
class StarterWindow : public RecordingWindow<JOX::IJOXStarterWindow> {
public:
    StarterWindow() : RecordingWindow("starter", windowLibrary().starter) {}
    void registerStarterApp(JOX::IStarterApp* app) override
    {
        // Recorded without the initialised check, because the app is registered before the window
        // is initialised.
        record("registerStarterApp", app != nullptr ? "set" : "null");
        // Not owned: the app must outlive every call a test makes through this pointer.
        windowLibrary().starterApp = app;
    }
    void setActiveView(const std::string& id) override
    {
        if (recordSetter("setActiveView", id))
            values().activeView = id;
    }
    void setConnectionType(const std::string& text) override
    {
        if (recordSetter("setConnectionType", text))
            values().connectionType = text;
    }
    void setVersion(const std::string& text) override
    {
        if (recordSetter("setVersion", text))
            values().version = text;
    }
    void setRecentSessions(const std::vector<RecentSession>& sessions) override
    {
        // Only the paths go into the journal; the full entries, with the other fields, are in the
        // stored values.
        std::vector<std::string> paths;
        for (const RecentSession& session : sessions)
            paths.push_back(session.path);
        if (recordSetter("setRecentSessions", joined(paths)))
            values().recentSessions = sessions;
    }
    void resetWorkspaceSetupDefaults() override { recordSetter("resetWorkspaceSetupDefaults", ""); }
    void setAlerts(const AlertInfo& alerts) override
    {
        // Both alerts give "fw new 2.0", the firmware alert alone "fw none", and neither gives
        // "none".
        if (!recordSetter("setAlerts", std::string(alerts.firmwareAlert ? "fw " : "") +
                                           (alerts.newVersionAlert ? "new " + alerts.newVersion : "none")))
            return;
        values().alerts = alerts;
        // Counts the calls the window took, so a repeated identical alert can be told from a
        // single one.
        ++values().alertsSet;
    }
    void setHostMode(bool on) override
    {
        if (recordSetter("setHostMode", on ? "true" : "false"))
            values().hostMode = on;
    }
    void setShowMirror(bool show) override
    {
        if (recordSetter("setShowMirror", show ? "true" : "false"))
            values().showMirror = show;
    }

private:
    static StarterValues& values() { return windowLibrary().starterValues; }
};

// Mode, entries, protocols and the learn state are also stored as values; toggle keys and port
// names are only journaled.
class ControllerWindow : public RecordingWindow<JOX::IJOXControllerWindow> {
public:
    ControllerWindow() : RecordingWindow("controller", windowLibrary().controller) {}
    void registerControllerApp(JOX::IControllerApp* app) override
    {
        record("registerControllerApp", app != nullptr ? "set" : "null");
        windowLibrary().controllerApp = app;
    }
    void setMode(int mode) override
    {
        if (recordSetter("setMode", std::to_string(mode)))
            windowLibrary().controllerValues.mode = mode;
    }
    void setDawToggleKey(const std::string& text) override { recordSetter("setDawToggleKey", text); }
    void setTrimToggleKey(const std::string& text) override { recordSetter("setTrimToggleKey", text); }
    void setMappingEntries(const std::vector<MappingEntry>& entries) override
    {
        // A row reads unit/input/protocol/on/set, with "off" and "unset" for the two flags when
        // false.
        std::vector<std::string> rows;
        for (const MappingEntry& entry : entries)
            rows.push_back(entry.unitName + "/" + entry.midiIn + "/" + entry.protocol + "/" +
                           (entry.enabled ? "on" : "off") + "/" + (entry.portSet ? "set" : "unset"));
        if (recordSetter("setMappingEntries", joined(rows)))
            windowLibrary().controllerValues.entries = entries;
    }
    void setMidiPortsIn(const std::vector<std::string>& names) override { recordSetter("setMidiPortsIn", joined(names)); }
    void setMidiPortsOut(const std::vector<std::string>& names) override
    {
        recordSetter("setMidiPortsOut", joined(names));
    }
    void setProtocols(const std::vector<std::string>& names) override
    {
        if (recordSetter("setProtocols", joined(names)))
            windowLibrary().controllerValues.protocols = names;
    }
    void setMidiLearnActive(bool active, const std::string& prompt) override
    {
        // The space is written even before an empty prompt, so switching off without a prompt is
        // journaled as "false" with a space after it.
        if (!recordSetter("setMidiLearnActive", std::string(active ? "true" : "false") + " " + prompt))
            return;
        windowLibrary().controllerValues.learnActive = active;
        windowLibrary().controllerValues.learnPrompt = prompt;
    }
};

// Stores no values of its own: tests see what the dialog sent only through the journal.
class MidiMappingWindow : public RecordingWindow<JOX::IJOXMidiMappingWindow> {
public:
    MidiMappingWindow() : RecordingWindow("midimapping", windowLibrary().midiMapping) {}
    void registerMidiMappingApp(JOX::IMidiMappingApp* app) override
    {
        record("registerMidiMappingApp", app != nullptr ? "set" : "null");
        windowLibrary().midiMappingApp = app;
    }
    void setMode(int mode) override { recordSetter("setMode", std::to_string(mode)); }
    void setTitle(const std::string& title) override { recordSetter("setTitle", title); }
    void setMappingRows(const std::vector<MidiMappingRow>& rows) override
    {
        // The slashes stay when a field is empty, which keeps the places fixed: "1/0/Gain/" has no
        // workspace and "1/0//Studio" no parameter.
        std::vector<std::string> texts;
        for (const MidiMappingRow& row : rows)
            texts.push_back(row.channel + "/" + row.midiData + "/" + row.param + "/" + row.workspaceName);
        recordSetter("setMappingRows", joined(texts));
    }
    void setAvailableChannels(int row, const std::vector<std::string>& items) override
    {
        // The row comes first, so answers for different rows can be told apart: "0 1,2,3" is row
        // 0.
        recordSetter("setAvailableChannels", std::to_string(row) + " " + joined(items));
    }
    void setAvailableMidiData(int row, const std::vector<std::string>& items) override
    {
        recordSetter("setAvailableMidiData", std::to_string(row) + " " + joined(items));
    }
    void setAvailableParams(int row, const std::vector<std::string>& items) override
    {
        recordSetter("setAvailableParams", std::to_string(row) + " " + joined(items));
    }
    void setRecentSessions(const std::vector<SessionEntry>& sessions) override
    {
        // Journals the names shown to the user, unlike the starter window, which journals the
        // paths.
        std::vector<std::string> names;
        for (const SessionEntry& session : sessions)
            names.push_back(session.name);
        recordSetter("setRecentSessions", joined(names));
    }
    void setWorkspacePopupOpen(bool open) override { recordSetter("setWorkspacePopupOpen", open ? "true" : "false"); }
    void setDarkPlugin(bool dark) override { recordSetter("setDarkPlugin", dark ? "true" : "false"); }
};

class ManageWindow : public RecordingWindow<JOX::IJOXManageWindow> {
public:
    ManageWindow() : RecordingWindow("manage", windowLibrary().manage) {}
    void registerManageApp(JOX::IManageApp* app) override
    {
        record("registerManageApp", app != nullptr ? "set" : "null");
        windowLibrary().manageApp = app;
    }
    // Selection calls are journaled whether initialised or not: the holder
    // passes them on without looking, and the tests check that.
    void clearDeviceSelection() override { record("clearDeviceSelection", ""); }
    void setSelectedDeviceId(int id) override { record("setSelectedDeviceId", std::to_string(id)); }
    void showSaveConfirmation(const std::string& name) override { record("showSaveConfirmation", name); }
};

// Calls are counted even when they return null. With nullResults at 1 the first call gives null
// and the second a window, and the count is 2. The state passed must be that of the window's own
// kind.
template <class Window>
std::shared_ptr<Window> make(WindowKindState& state)
{
    ++state.factoryCalls;
    if (state.nullResults > 0) {
        --state.nullResults;
        return nullptr;
    }
    return std::make_shared<Window>();
}

} // namespace
} // namespace vexo::test

// The factories stand outside the test namespace, where the bridge takes them by address or finds
// them by loading the library.
std::shared_ptr<JOX::IJOXStarterWindow> createStarterWindow()
{
    return vexo::test::make<vexo::test::StarterWindow>(vexo::test::windowLibrary().starter);
}

void prepareStarterWindow()
{
    // Makes no window and leaves the factory count alone, so a test can tell preparing from
    // creating.
    vexo::test::windowLibrary().journal.emplace_back("starter:prepare");
}

std::shared_ptr<JOX::IJOXControllerWindow> createControllerWindow()
{
    return vexo::test::make<vexo::test::ControllerWindow>(vexo::test::windowLibrary().controller);
}

std::shared_ptr<JOX::IJOXMidiMappingWindow> createMidiMappingWindow()
{
    return vexo::test::make<vexo::test::MidiMappingWindow>(vexo::test::windowLibrary().midiMapping);
}

std::shared_ptr<JOX::IJOXManageWindow> createManageWindow()
{
    return vexo::test::make<vexo::test::ManageWindow>(vexo::test::windowLibrary().manage);
}
