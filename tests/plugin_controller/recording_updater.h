/*
 * Turns controller operations into short texts, such as "gui 5 0.5 1", that a test reads back in
 * call order. The recorded overrides pass a label and their arguments to rec(), which appends the
 * text and then runs an optional hook, so a test can step in while the caller is still at work.
 * The template works over different bases, and RecordingUpdater applies it to the real updater.
 * The list has no lock, so recorded calls must not overlap on different threads.
 */
#pragma once
// A main-thread updater whose controller operations only record what they
// were asked, as one text per call, so tests can assert order and arguments.

#include "inert_controller_ops.h"

#include <plugin_controller/main_thread_updater.h>

#include <plugin_model/default_parameter_config.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace vexo::test {

/// Records the controller operations over `Base` (the updater itself, or a
/// controller that supplies some of them).
template <class Base>
class RecordingOps : public InertControllerOps<Base> {
public:
    using InertControllerOps<Base>::InertControllerOps;
    using Base::_firstMeterHigh;
    using Base::_firstMeterLow;
    using Base::_firstMetersEnabled;
    using Base::_secondMeterHigh;
    using Base::_secondMeterLow;
    using Base::_secondMetersEnabled;

    // Oldest call first. Nothing in this class empties it, so texts pile up until the user of the
    // class clears them.
    std::vector<std::string> calls;
    /// Run by every recorded call after recording (e.g. to push or throw).
    std::function<void(const std::string&)> onCall;

    /// Off: calls are neither recorded nor passed to `onCall` (benchmarks).
    bool recording = true;

    // Writes the label and then each argument after a space, in the stream's default format. A
    // bool becomes 1 or 0, and a double keeps six significant digits, so 0.123456789 is recorded
    // as 0.123457 and expected texts must be written that way.
    template <class... A>
    void rec(const char* name, const A&... args)
    {
        // Leaves before the stream is built, so with recording off there is no formatting and the
        // list does not grow.
        if (!recording)
            return;
        std::ostringstream s;
        s << name;
        ((s << ' ' << args), ...);
        // Stored before the hook runs, so the call is still in the list when the hook throws. The
        // hook receives a reference into the list and must be done with the text before it records
        // another call or clears the list.
        calls.push_back(s.str());
        if (onCall)
            onCall(calls.back());
    }

    // Operations the tick runs.
    bool setParamNormalizedOnHost(std::uint32_t t, double v, bool f, bool g) override { rec("onHost", t, v, f, g); return true; }
    void invokeTagCallback(std::uint32_t t) override { rec("tagCallback", t); }
    // A null notification is recorded as -1, since there is no object to ask for its type.
    void deliverNotification(std::shared_ptr<JOX::INotification> n) override { rec("deliver", n ? n->getType() : -1); }
    void syncFromUnitChannel(std::uint32_t m, int vid) override { rec("unitSync", m, vid); }
    void applyUnitEditEvent(std::uint32_t t, bool start) override { rec("unitEdit", t, start); }
    // Like the other recorded bool operations in this class, it answers true, so the caller goes
    // on as after a success.
    bool setExtParamNormalizedDefault(std::uint32_t t, double v, bool l) override { rec("extDefault", t, v, l); return true; }
    // The label differs from the method name: tests have to look for "normalized".
    bool performParamEdit(std::uint32_t t, double v) override { rec("normalized", t, v); return true; }
    bool setParamNormalizedEntry(std::uint32_t t, double v, bool c, bool p, bool a) override { rec("entry", t, v, c, p, a); return true; }
    void beginEditDefault(std::uint32_t t, bool s) override { rec("beginDefault", t, s); }
    void endEditDefault(std::uint32_t t, bool s) override { rec("endDefault", t, s); }
    void beginGroupEditEntry() override { rec("beginGroup"); }
    void endGroupEditEntry() override { rec("endGroup"); }
    // A uint8_t would be streamed as a character; the cast makes copySetup(1, 2) read "copySetup 1
    // 2".
    void copySetup(std::uint8_t f, int t) override { rec("copySetup", int(f), t); }
    void updateGUIParam(std::uint32_t t, double v, bool f) override { rec("gui", t, v, f); }
    void setSetup(std::uint32_t s) override { rec("setup", s); }
    void refreshGUIParam(std::uint32_t t) override { rec("refresh", t); }
    bool applyParamValue(std::uint32_t t, double v) override { rec("apply", t, v); return true; }
    std::uint8_t setCEXTClientMode(bool on) override { rec("cext", on); return 0; }
    void refreshNotifyManager() override { rec("notifyRefresh"); }
    void sendPresetState() override { rec("presetState"); }
    void updateGUIParamState(std::uint32_t t, int s) override { rec("guiState", t, s); }
    // Only the number of values is recorded, not the values themselves.
    void updateGUIData(std::uint32_t t, std::vector<float> d) override { rec("guiData", t, d.size()); }
    void updateGUIParamInteger(std::uint32_t t, double v, bool f) override { rec("guiInteger", t, v, f); }
    void updateGUIStatus(std::int64_t v) override { rec("guiStatus", v); }
    void setChannelLink(std::uint32_t c, int s) override { rec("channelLink", c, s); }
    void onSecondTick() override { rec("second"); }

    // The rest of the controller, not reached by the updater.
    void setGUIParamHumanValue(std::uint32_t, double) override {}
    double getParamPlain(std::uint32_t) override { return 0; }
    double getParamNormalized(std::uint32_t) override { return 0; }
    void guiAttached() override { rec("guiAttached"); }
    void guiInitCurrentParams() override {}
    // Answers false and leaves the output untouched, so the caller's description keeps what it
    // held.
    bool getParameterConfig(std::uint32_t, JOX::DefaultParameterConfig&) override { return false; }
    bool beginParamEdit(std::uint32_t) override { return false; }
    bool endParamEdit(std::uint32_t) override { return false; }
    void registerGUIUpdater(JOX::IGUIUpdater*) override {}
    void unregisterGUIUpdater() override {}
    void registerNotifyManager(JOX::INotifyManager*) override {}
    void unregisterNotifyManager() override {}
    void pushNotification(std::shared_ptr<JOX::INotification>) override {}
};

// Runs the real updater with no parameter container behind it. Channel events and client mode
// requests are swallowed without a text, so a test cannot find them in the list.
class RecordingUpdater : public RecordingOps<JOX::MainThreadUpdater> {
public:
    using RecordingOps<JOX::MainThreadUpdater>::RecordingOps;
    void sendChannelEvent(std::uint8_t) override {}
    JOX::IParamContainer* getParamContainer() override { return nullptr; }
    void requestCEXTClientMode(bool) override {}
};

} // namespace vexo::test
