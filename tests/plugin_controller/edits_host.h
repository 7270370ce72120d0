/*
 * Forwards controller operations to the Ctl base class, so a test or the controller calling them
 * virtually runs the real code. The calls name Ctl explicitly, which bypasses whatever
 * RecordingHost does with the same operation. The edit, group, host-value, bulk-set, copy-setup
 * and preset-state operations also leave an entry in the call log before they run. The others
 * forward without an entry of their own, so their effect has to be read from the editor, the
 * container or the calls they lead to.
 */
#pragma once
// The test adapter with the controller's own edit, editor-forwarding, bulk
// and preset operations running (recorded first), and an editor attached
// through both of its interfaces.

#include "recording_editor.h"
#include "test_product.h"

namespace vexo::test {

// The using-declarations make these controller members public, so tests can read _channelModified
// and _guiReady and can clear _notifyManager themselves.
class EditsHost : public RecordingHost {
public:
    using RecordingHost::RecordingHost;
    using Ctl::_channelModified;
    using Ctl::_guiReady;
    using Ctl::_notifyManager;
    using Ctl::_timerThreadHash;

    // Keeps plain pointers to the editor in the controller, so the editor has to outlive the host
    // or be detached first. The fixture declares its editor before the host for that order.
    void attach(RecordingEditor& editor)
    {
        Ctl::registerGUIUpdater(&editor);
        // Assigned directly, so no registration code runs for this half. Unregistering the GUI
        // updater is therefore not enough to detach the editor; a test that wants it gone also
        // sets this to null.
        _notifyManager = &editor;
    }

    // Recording comes first, so beginDefault stands in the log ahead of the host calls the edit
    // leads to. The same order holds for the other recorded operations.
    void beginEditDefault(std::uint32_t t, bool s) override { rec("beginDefault", t, s); Ctl::beginEditDefault(t, s); }
    void endEditDefault(std::uint32_t t, bool s) override { rec("endDefault", t, s); Ctl::endEditDefault(t, s); }
    void beginGroupEditEntry() override { rec("beginGroup"); Ctl::beginGroupEditEntry(); }
    void endGroupEditEntry() override { rec("endGroup"); Ctl::endGroupEditEntry(); }
    bool setParamNormalizedOnHost(std::uint32_t t, double v, bool f, bool g) override
    {
        // Both flags are logged after the value, so a gui-only request can be told from one meant
        // for the host.
        rec("onHost", t, v, f, g);
        return Ctl::setParamNormalizedOnHost(t, v, f, g);
    }
    void setParams(std::vector<std::uint32_t> ids, bool flag) override
    {
        // The size has to be read before the ids are moved away on the next line. Only the count
        // is logged, not the ids.
        rec("setParams", ids.size(), flag);
        Ctl::setParams(std::move(ids), flag);
    }
    // The int conversion makes the log show a number; a uint8_t would be streamed as a character.
    void copySetup(std::uint8_t f, int t) override { rec("copySetup", int(f), t); Ctl::copySetup(f, t); }
    void copyChannelsRequested(std::uint32_t e, std::uint8_t v, std::uint8_t f, std::uint8_t t) override
    {
        Ctl::copyChannelsRequested(e, v, f, t);
    }
    void updateGUIValue(std::uint32_t t, double v) override { Ctl::updateGUIValue(t, v); }
    void updateGUIParam(std::uint32_t t, double v, bool f) override { Ctl::updateGUIParam(t, v, f); }
    void refreshGUIParam(std::uint32_t t) override { Ctl::refreshGUIParam(t); }
    bool applyParamValue(std::uint32_t t, double v) override { return Ctl::applyParamValue(t, v); }
    void refreshNotifyManager() override { Ctl::refreshNotifyManager(); }
    void sendPresetState() override { rec("presetState"); Ctl::sendPresetState(); }
    void updateGUIParamState(std::uint32_t t, int s) override { Ctl::updateGUIParamState(t, s); }
    void updateGUIData(std::uint32_t t, std::vector<float> d) override { Ctl::updateGUIData(t, std::move(d)); }
    void updateGUIParamInteger(std::uint32_t t, double v, bool f) override { Ctl::updateGUIParamInteger(t, v, f); }
    void updateGUIStatus(std::int64_t v) override { Ctl::updateGUIStatus(v); }
    void registerGUIUpdater(JOX::IGUIUpdater* u) override { Ctl::registerGUIUpdater(u); }
    void unregisterGUIUpdater() override { Ctl::unregisterGUIUpdater(); }
    double getParamNormalized(std::uint32_t t) override { return Ctl::getParamNormalized(t); }
    void addNotificationListener(int t, JOX::INotificationListener* l) override { Ctl::addNotificationListener(t, l); }
    void removeNotificationListener(int t, JOX::INotificationListener* l) override
    {
        Ctl::removeNotificationListener(t, l);
    }
    bool checkLinkGroup(int g) override { return Ctl::checkLinkGroup(g); }
    void setGUIParamHumanValue(std::uint32_t t, double p) override { Ctl::setGUIParamHumanValue(t, p); }
    void setEditing(std::uint32_t t, bool s) override { Ctl::setEditing(t, s); }
    void setChannelName(std::uint32_t c, std::string n) override { Ctl::setChannelName(c, std::move(n)); }
    std::string getChannelName(std::uint32_t c) override { return Ctl::getChannelName(c); }
    void getCurrentPresetInfo(std::string& n, std::string& c, std::string& a, std::string& o) override
    {
        Ctl::getCurrentPresetInfo(n, c, a, o);
    }
    void getCurrentPreset(std::string& n, std::string& c) override { Ctl::getCurrentPreset(n, c); }
    void setCurrentPreset(std::string n, std::string c) override { Ctl::setCurrentPreset(std::move(n), std::move(c)); }
    void deletePreset(std::string n, std::string c, bool u) override { Ctl::deletePreset(std::move(n), std::move(c), u); }
    void saveCurrentPreset() override { Ctl::saveCurrentPreset(); }
    int savePreset(std::string n, std::string c, std::string a, std::string o) override
    {
        return Ctl::savePreset(std::move(n), std::move(c), std::move(a), std::move(o));
    }
    int canSavePreset(std::string n, std::string c) override { return Ctl::canSavePreset(std::move(n), std::move(c)); }
    bool hasCopiedPreset() override { return Ctl::hasCopiedPreset(); }
    std::shared_ptr<JOX::PresetsCache> createPresetsCache() override { return Ctl::createPresetsCache(); }
    std::vector<JOX::ConfigBankParam> getConfigBankParams() override { return Ctl::getConfigBankParams(); }
    void setConfigBankParam(std::uint32_t id, bool i) override { Ctl::setConfigBankParam(id, i); }
};

} // namespace vexo::test
