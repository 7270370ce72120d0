/*
 * Gives test doubles harmless answers to a long list of controller calls, so that a double need
 * write out just the calls it records. Commands drop their arguments and queries return empty,
 * zero, null or a fixed yes or no. Nothing is stored, so the calls can come in any order and do
 * not influence one another.
 */
#pragma once
// The controller operations that the recording doubles of the controller
// tests and of the editor tests never reach (presets, connections, menus,
// channel names, links), answered inertly over `Base`: the controller
// interface itself, or a class that implements part of it.

#include <plugin_controller/iplugin_controller.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vexo::test {

// Every stub is marked override, so Base must declare a virtual function with the same signature;
// a changed interface shows up here as a compile error. Base's constructors are inherited, and a
// double can still override any stub.
template <class Base>
class InertControllerOps : public Base {
public:
    using Base::Base;

    void setChannelName(std::uint32_t, std::string) override {}
    std::string getChannelName(std::uint32_t) override { return {}; }
    void setEditing(std::uint32_t, bool) override {}
    void invertParam(std::uint32_t) override {}
    void resetParamToDefault(std::uint32_t) override {}
    // The strings passed in stay as they were; a caller that reads them must have set them before.
    void getCurrentPresetInfo(std::string&, std::string&, std::string&, std::string&) override {}
    void getCurrentPreset(std::string&, std::string&) override {}
    void setCurrentPreset(std::string, std::string) override {}
    void deletePreset(std::string, std::string, bool) override {}
    void savePresetAs() override {}
    void saveCurrentPreset() override {}
    int savePreset(std::string, std::string, std::string, std::string) override { return 0; }
    int canSavePreset(std::string, std::string) override { return 0; }
    bool hasCopiedPreset() override { return false; }
    // Callers get a null pointer and have to check it before use.
    std::shared_ptr<JOX::PresetsCache> createPresetsCache() override { return nullptr; }
    std::map<std::string, std::vector<JOX::PluginConnectionInfo>> getAvailableConnections(std::uint16_t, bool) override { return {}; }
    void selectConnection(std::uint32_t, std::uint8_t, std::uint8_t) override {}
    void unpair(std::uint32_t) override {}
    std::vector<JOX::MenuItem> getMenuItems(bool) override { return {}; }
    int onMenuItemSelected(std::uint32_t, bool) override { return 0; }
    std::vector<JOX::ConfigBankParam> getConfigBankParams() override { return {}; }
    void setConfigBankParam(std::uint32_t, bool) override {}
    void addNotificationListener(int, JOX::INotificationListener*) override {}
    void removeNotificationListener(int, JOX::INotificationListener*) override {}
    // Permits the edit but does not write the allowed value, so the caller's variable keeps what
    // it held.
    bool canEdit(std::uint32_t, double, double, double&, bool) override { return true; }
    // False goes with low and high left untouched; they hold no range then.
    bool getLinkedRange(std::uint32_t, double&, double&, bool) override { return false; }
    std::map<std::int32_t, std::uint32_t> getGainModes() override { return {}; }
    bool checkLinkGroup(int) override { return false; }
    bool setParamNormalizedLinked(std::uint32_t, double) override { return false; }
    void sendUnitEvent(std::uint32_t, std::uint16_t) override {}
    // Reports failure and leaves the text alone, as getParamValueByString() does with its number.
    bool getParamStringByValue(std::uint32_t, double, std::string&) override { return false; }
    bool getParamValueByString(std::uint32_t, const std::string&, double&) override { return false; }
    std::string getParamName(std::uint32_t) override { return {}; }
};

} // namespace vexo::test
