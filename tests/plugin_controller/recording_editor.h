#pragma once
// An editor that records what the controller hands it, through both of its
// interfaces (value sink and notification manager), as one text per call in
// one list, so tests can assert the order across the two.

#include <plugin_controller/igui_updater.h>
#include <plugin_link/link_notifications.h>
#include <plugin_model/inotify_manager.h>

#include <sstream>
#include <utility>
#include <string>
#include <vector>

namespace vexo::test {

class RecordingEditor : public JOX::IGUIUpdater, public JOX::INotifyManager {
public:
    std::vector<std::string> calls;

    template <class... A>
    void rec(const char* name, const A&... args)
    {
        std::ostringstream s;
        s << name;
        ((s << ' ' << args), ...);
        calls.push_back(s.str());
    }
    std::vector<std::string> take() { return std::exchange(calls, {}); }

    // IGUIUpdater
    void updateData(std::uint32_t tag, std::vector<float> data, JOX::IPluginController*) override
    {
        rec("data", tag, data.size());
    }
    void updateValue(std::uint32_t tag, double v) override { rec("value", tag, v); }
    void refreshValue(std::uint32_t tag) override { rec("refresh", tag); }
    void updateState(std::uint32_t tag, int state) override { rec("state", tag, state); }
    void updateInteger(std::uint32_t tag, std::int64_t v, bool flag) override { rec("integer", tag, v, flag); }
    void updateStatus(std::int64_t status) override { rec("status", status); }

    // INotifyManager: channel names are shown with their text.
    bool notify(std::uint32_t id, JOX::INotification* n) override
    {
        if (auto* name = dynamic_cast<JOX::ChannelNameNotif*>(n))
            rec("notify", id, name->getType(), name->getChannel(), name->getName());
        else
            rec("notify", id, n != nullptr ? n->getType() : -1);
        return true;
    }
    void onSetupChanged() override { rec("redraw"); }
    void setParamEditState(std::uint32_t tag, bool editing) override { rec("editing", tag, editing); }
    void registerNotificationListener(int type, JOX::INotificationListener*) override { rec("listen", type); }
    void unregisterNotificationListener(int type, JOX::INotificationListener*) override { rec("unlisten", type); }
};

} // namespace vexo::test
