/*
 * Lets a test drive a window through IManageApp with no real application behind it. The test fills
 * the public fields, the window reads them back through the getters, and the actions it asks for
 * land in `calls` through note(). Apart from DetachWindow, which adds to `detached`, recording an
 * action changes no later answer, so a test that needs the state to follow must set the field
 * itself. unitRow() builds rows to put into the lists.
 */
#pragma once
// A manage application for the window's tests: rows and answers set by the
// test, every action recorded as one text in order ("selectDevice 5 249",
// "showPluginHost 0", ...). Getters are counted, not recorded, since every
// refresh calls them.

#include <views_contract/imanage_app.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vexo::test {

class ScriptedManageApp : public JOX::IManageApp {
public:
    std::vector<JOX::ManageDeviceRow> devices;
    std::vector<JOX::ManageDeviceRow> available;
    // Keyed by the id that getLinkCandidates is asked about; an id without an entry gives an empty
    // list.
    std::map<std::uint32_t, std::vector<JOX::ManageDeviceRow>> candidates;
    // DetachWindow adds to this set and isDetached reads it. closeDetachedWindow leaves it alone,
    // so a test must erase the id itself before the window counts as closed.
    std::set<std::uint32_t> detached;
    std::string sessionName = "Studio A";
    bool modified = false;
    std::string mode = "HOST";
    bool autoAdd = false;
    bool autoConnect = true;
    bool autoShow = false;
    bool mirrorEnabled = false;

    std::vector<std::string> calls;
    // Nothing in this class resets the counters, so compare with a value taken before the step
    // under test.
    int devicesAsked = 0;
    int availableAsked = 0;
    int detachedAsked = 0;

    void note(std::string call) { calls.push_back(std::move(call)); }

    std::vector<JOX::ManageDeviceRow> getDevices() override
    {
        ++devicesAsked;
        return devices;
    }
    std::string getSessionName() override { return sessionName; }
    bool isSessionModified() override { return modified; }
    void requestRefresh() override { note("requestRefresh"); }
    void saveSession() override { note("saveSession"); }
    void saveSessionAs() override { note("saveSessionAs"); }
    void refreshView() override { note("refreshView"); }
    void refreshWorkspace() override { note("refreshWorkspace"); }
    void openMidiMapping() override { note("openMidiMapping"); }
    void selectDevice(std::uint32_t id, std::uint8_t channel) override
    {
        // std::to_string promotes the channel to int, so 249 is written as the digits "249";
        // appended directly, a std::uint8_t would go in as a single character.
        note("selectDevice " + std::to_string(id) + " " + std::to_string(channel));
    }
    void selectWholeDevice(std::uint32_t id) override { note("selectWholeDevice " + std::to_string(id)); }
    std::vector<std::string> getRecentSessions() override { return {}; }
    std::map<std::uint32_t, std::string> getParameterNames(std::uint32_t) override { return {}; }
    void requestLink(std::uint32_t id) override { note("requestLink " + std::to_string(id)); }
    void requestUnlink(std::uint32_t id) override { note("requestUnlink " + std::to_string(id)); }
    std::vector<JOX::ManageDeviceRow> getLinkCandidates(std::uint32_t id) override
    {
        // Recorded although it is a query, so asking for candidates takes a place in the order of
        // `calls`.
        note("getLinkCandidates " + std::to_string(id));
        // operator[] stores an empty list for an unknown id, so the map can gain a key just by
        // being asked.
        return candidates[id];
    }
    void linkStereoPair(std::uint32_t source, std::uint32_t target) override
    {
        note("linkStereoPair " + std::to_string(source) + " " + std::to_string(target));
    }
    void unlinkStereoPair(std::uint32_t id) override { note("unlinkStereoPair " + std::to_string(id)); }
    void DetachWindow(std::uint32_t id) override
    {
        note("DetachWindow " + std::to_string(id));
        detached.insert(id);
    }
    void closeDetachedWindow(std::uint32_t id) override { note("closeDetachedWindow " + std::to_string(id)); }
    bool isDetached(std::uint32_t id) override
    {
        ++detachedAsked;
        return detached.count(id) != 0;
    }
    void focusDetachedWindow(std::uint32_t id) override { note("focusDetachedWindow " + std::to_string(id)); }
    void openMidiMappingFor(std::uint32_t id) override { note("openMidiMappingFor " + std::to_string(id)); }
    void reservedHook() override {}
    // A fixed answer: selectDevice and selectWholeDevice are recorded but do not move it.
    std::uint32_t getSelectedDeviceId() override { return 65530; }
    std::uint32_t getLinkSourceId() override { return 65530; }
    bool hasMidiMapping(std::uint32_t) override { return false; }
    // Leaves no entry in `calls`, so a test cannot tell from there that it ran.
    void changeMidiElementId(std::uint32_t, std::uint32_t) override {}
    std::pair<int, int> getDefaultPanelSize() override { return {1200, 800}; }
    bool getAutoAdd() override { return autoAdd; }
    bool getAutoConnect() override { return autoConnect; }
    bool getAutoShow() override { return autoShow; }
    std::string getModeName() override { return mode; }
    bool isMirrorEnabled() override { return mirrorEnabled; }
    // The bool becomes an int, so true is recorded as "setAutoAdd 1". The field `autoAdd` is
    // untouched and getAutoAdd keeps its old answer; the two setters below work the same way.
    void setAutoAdd(bool on) override { note("setAutoAdd " + std::to_string(on)); }
    void setAutoConnect(bool on) override { note("setAutoConnect " + std::to_string(on)); }
    void setAutoShow(bool on) override { note("setAutoShow " + std::to_string(on)); }
    void deviceAction(std::uint32_t id, const std::string& action) override
    {
        note("deviceAction " + std::to_string(id) + " " + action);
    }
    std::vector<JOX::ManageDeviceRow> getAvailableDevices() override
    {
        ++availableAsked;
        return available;
    }
    void addDevice(std::uint32_t id, bool defaultMode, bool connect) override
    {
        // Flags are separated by spaces here: id 7 with true and false gives "addDevice 7 1 0".
        note("addDevice " + std::to_string(id) + " " + std::to_string(defaultMode) + " " + std::to_string(connect));
    }
    void onNewSession(const std::string& name, bool modeFlag, bool autoAddFlag, bool autoConnectFlag) override
    {
        // The three flags run together, unlike in addDevice: "Live" with true, false, true gives
        // "onNewSession Live 101".
        note("onNewSession " + name + " " + std::to_string(modeFlag) + std::to_string(autoAddFlag) +
             std::to_string(autoConnectFlag));
    }
    void onStartMirror() override { note("onStartMirror"); }
    void showPluginHost(bool visible) override { note("showPluginHost " + std::to_string(visible)); }
    void onSaveConfirmed() override { note("onSaveConfirmed"); }
    void onSaveDeclined() override { note("onSaveDeclined"); }
    void onSaveCancelled() override { note("onSaveCancelled"); }
};

/// A unit row: id, name, whole unit, connected with a plug-in unless changed.
inline JOX::ManageDeviceRow unitRow(std::uint32_t id, std::string name, std::uint16_t hwType = 3)
{
    // Members not assigned below keep what ManageDeviceRow's own construction gives them; a test
    // changes the returned row for other cases.
    JOX::ManageDeviceRow row;
    row.elementId = id;
    row.name = std::move(name);
    row.hwType = hwType;
    row.connected = true;
    row.hasPlugin = true;
    return row;
}

} // namespace vexo::test
