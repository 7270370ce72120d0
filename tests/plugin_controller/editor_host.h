#pragma once
// The editor side of a controller under test: a recording editor (value sink
// and notification manager in one), a format adapter whose editor operations
// run the controller's own code and record the operations they reach, and
// a product container with the editor's parameters.

#include "test_product.h"

#include <plugin_controller/igui_updater.h>
#include <plugin_model/inotification.h>
#include <plugin_model/inotify_manager.h>

#include <memory>
#include <string>
#include <vector>

namespace vexo::test {

/// A notification of a given type.
class TypedNotif : public JOX::INotification {
public:
    explicit TypedNotif(int type) : type_(type) {}
    int getType() const override { return type_; }
    bool getValue() const override { return false; }

private:
    int type_;
};

inline std::shared_ptr<JOX::INotification> notif(int type)
{
    return std::make_shared<TypedNotif>(type);
}

/// Records into a log it shares with the adapter, so tests see one order.
class SharedLogEditor : public JOX::IGUIUpdater, public JOX::INotifyManager {
public:
    explicit SharedLogEditor(std::vector<std::string>& log) : log_(log) {}

    bool acceptSize = true;

    void updateValue(std::uint32_t tag, double normalized) override { add("editorValue", tag, normalized); }
    void refreshValue(std::uint32_t tag) override { add("editorRefresh", tag); }
    void updateInteger(std::uint32_t tag, std::int64_t value, bool flag) override
    {
        add("editorInteger", tag, value, flag);
    }
    bool notify(std::uint32_t id, JOX::INotification*) override
    {
        add("notify", id);
        return true;
    }
    bool dispatchNotification(JOX::INotification* n) override
    {
        add("dispatch", n->getType());
        return true;
    }
    void rescale(float scale) override { add("rescale", scale); }
    bool validWindowSize(int width, int height) override
    {
        add("validSize", width, height);
        return acceptSize;
    }

private:
    template <class... A>
    void add(const char* name, const A&... args)
    {
        std::ostringstream s;
        s << name;
        ((s << ' ' << args), ...);
        log_.push_back(s.str());
    }
    std::vector<std::string>& log_;
};

/// The controller with its editor-side operations live.
class EditorHost : public RecordingHost {
public:
    using RecordingHost::RecordingHost;
    using Ctl::_guiReady;
    using Ctl::_mirrorMode;
    using Ctl::_pendingNotifications;
    using Ctl::_unitParamStates;

    bool copiedPreset = false;

    void registerGUIUpdater(JOX::IGUIUpdater* u) override { Ctl::registerGUIUpdater(u); }
    void unregisterGUIUpdater() override { Ctl::unregisterGUIUpdater(); }
    void registerNotifyManager(JOX::INotifyManager* m) override { Ctl::registerNotifyManager(m); }
    void unregisterNotifyManager() override { Ctl::unregisterNotifyManager(); }
    void guiAttached() override { Ctl::guiAttached(); }
    void guiInitCurrentParams() override { Ctl::guiInitCurrentParams(); }
    void deliverNotification(std::shared_ptr<JOX::INotification> n) override { Ctl::deliverNotification(n); }
    void pushNotification(std::shared_ptr<JOX::INotification> n) override { Ctl::pushNotification(n); }
    void queueLocalNotification(std::shared_ptr<JOX::INotification> n) override { Ctl::queueLocalNotification(n); }
    std::vector<JOX::MenuItem> getMenuItems(bool mono) override { return Ctl::getMenuItems(mono); }
    int onMenuItemSelected(std::uint32_t index, bool mono) override { return Ctl::onMenuItemSelected(index, mono); }
    bool getParamStringByValue(std::uint32_t t, double v, std::string& s) override
    {
        return Ctl::getParamStringByValue(t, v, s);
    }
    bool getParamValueByString(std::uint32_t t, const std::string& s, double& v) override
    {
        return Ctl::getParamValueByString(t, s, v);
    }
    double getParamPlain(std::uint32_t t) override { return Ctl::getParamPlain(t); }
    std::string getParamName(std::uint32_t t) override { return Ctl::getParamName(t); }
    bool getParameterConfig(std::uint32_t t, JOX::DefaultParameterConfig& d) override
    {
        return Ctl::getParameterConfig(t, d);
    }
    std::map<std::int32_t, std::uint32_t> getGainModes() override { return Ctl::getGainModes(); }
    void invokeTagCallback(std::uint32_t t) override { Ctl::invokeTagCallback(t); }

    // What other parts of the controller do: recorded.
    void setGUIParamHumanValue(std::uint32_t tag, double plain) override { rec("human", tag, plain); }
    bool hasCopiedPreset() override { return copiedPreset; }
    void setChannelName(std::uint32_t c, std::string name) override { rec("channelName", c, name); }
    std::string getChannelName(std::uint32_t c) override { return "name" + std::to_string(c); }
};

/// Local parameters of the editor tests (the container adds the
/// configuration, editor, meter and command parameters).
namespace EditorParams {
inline constexpr std::uint32_t Gain = 0;     ///< number -12..12 dB, precision 1
inline constexpr std::uint32_t Choice = 1;   ///< list 0..2, names A and B
inline constexpr std::uint32_t Level = 2;    ///< list 0..20, units "dB", no names
inline constexpr std::uint32_t Shared = 3;   ///< solitary number 0..10
inline constexpr std::uint32_t Freq = 4;     ///< log mapper 20..20000 Hz
inline constexpr std::uint32_t Steps = 5;    ///< number 0..10, precision 0
inline constexpr std::uint32_t Ratio = 6;    ///< number 0..1, precision 2
inline constexpr std::uint32_t Configs = 7;  ///< list 0..2, names "1" "2" "3", no units
inline constexpr std::uint32_t Other = 8;    ///< kind 2 (neither number nor list)
} // namespace EditorParams

/// Registers (over the product's) a two-channel container with meters and
/// the editor parameters above; the standard size 800x400 (mono 500x300),
/// the classic one 1000x600 (mono 700x500), scale 1.
void registerEditorContainer(bool multichannelUnit = false);

} // namespace vexo::test
