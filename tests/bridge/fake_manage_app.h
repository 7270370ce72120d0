/*
 * Lets a test stand in for the application behind JOX::IManageApp: it fills two public containers,
 * and the matching overrides hand copies of them to the caller. The remaining overrides return
 * empty or fixed values or do nothing, so a call to one of them leaves no trace that a test could
 * check.
 */
#pragma once
// A manage app that answers only what the MIDI mapping dialog asks: the
// parameter names of an element and the recent sessions.

#include <views_contract/imanage_app.h>

namespace vexo::test {

class FakeManageApp : public JOX::IManageApp {
public:
    std::map<std::uint32_t, std::map<std::uint32_t, std::string>> parameters;
    std::vector<std::string> recentSessions;

    // operator[] inserts an empty map for an id that was not filled in, so an unknown element
    // answers with no names instead of throwing, and parameters gains an entry for it.
    std::map<std::uint32_t, std::string> getParameterNames(std::uint32_t id) override { return parameters[id]; }
    std::vector<std::string> getRecentSessions() override { return recentSessions; }

    std::vector<JOX::ManageDeviceRow> getDevices() override { return {}; }
    std::string getSessionName() override { return {}; }
    bool isSessionModified() override { return false; }
    void requestRefresh() override {}
    void saveSession() override {}
    void saveSessionAs() override {}
    void refreshView() override {}
    void refreshWorkspace() override {}
    void openMidiMapping() override {}
    void selectWholeDevice(std::uint32_t) override {}
    void requestLink(std::uint32_t) override {}
    void requestUnlink(std::uint32_t) override {}
    void DetachWindow(std::uint32_t) override {}
    void closeDetachedWindow(std::uint32_t) override {}
    void openMidiMappingFor(std::uint32_t) override {}
    void reservedHook() override {}
    std::uint32_t getSelectedDeviceId() override { return 65530; }
    std::uint32_t getLinkSourceId() override { return 65530; }
    bool hasMidiMapping(std::uint32_t) override { return false; }
    void changeMidiElementId(std::uint32_t, std::uint32_t) override {}
    std::pair<int, int> getDefaultPanelSize() override { return {0, 0}; }
};

} // namespace vexo::test
