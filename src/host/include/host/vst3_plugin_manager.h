#pragma once
// The plug-ins of a workspace over the VST3 host: created per unit the
// connection manager reports, told which unit they serve through their own
// connection parameters, kept in step with the open session, linked into
// stereo pairs or split into dual mono, and shown one editor at a time.

#include <host/iplugin_manager_base.h>
#include <host/vst3_host.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Steinberg::Vst {
class PluginProvider;
}

namespace JOX {

class ConnectionEntry;
class IPluginController;

/// UI thread only; no locks. The map holds one reference per entry (a
/// provider shared by a stereo pair is held once per unit, so removing one
/// unit of a pair leaves its partner's entry valid). The owner calls
/// `shutdown` before destroying it.
class VST3PluginManager : public IPluginManagerBase {
public:
    using Provider = Steinberg::Vst::PluginProvider;
    /// Channel keys: the whole unit, and the halves of a dual-mono unit.
    static constexpr std::uint8_t wholeUnit = 249;
    static constexpr std::uint32_t noUnit = 65530;

    /// Takes over `host`'s reference (tests give a host of their own); null
    /// makes the usual one.
    explicit VST3PluginManager(Steinberg::Vst::VST3Host* host = nullptr);
    ~VST3PluginManager() override;

    void discover() override;
    void shutdown() override;
    void setSessionManager(SessionManager* session) override { session_ = session; }
    void removeAllDevices() override;
    void destroyProvider(std::uint32_t id) override;
    bool syncDevices(IConnectionManager* connections, bool defaultMode, const std::set<std::uint32_t>* pool) override;
    bool addDevice(std::uint32_t id, IConnectionManager* connections, bool defaultMode) override;
    void setConnectOnAdd(bool on) override { connectOnAdd_ = on; }
    void setMirrorMode(bool on) override { mirrorMode_ = on; }
    void loadSessionStates(IConnectionManager* connections) override;
    void storeSessionStates(IConnectionManager* connections) override;
    bool differsFromSession(IConnectionManager* connections) override;
    bool compareWithSession(IConnectionManager* connections) override;
    bool hasDevice(std::uint32_t id) const override;
    bool isDeviceConnected(std::uint32_t id) override;
    bool isPluginAvailable(std::uint16_t hwType, std::uint16_t hwVersion) const override;
    bool toggleDeviceConnection(std::uint32_t id) override;
    void disconnectAllDevices() override;
    int getDeviceLayout(std::uint32_t id) const override;
    bool isDualMono(std::uint32_t id) const override;
    std::uint32_t getLinkedPartner(std::uint32_t id) const override;
    void switchToDualMono(std::uint32_t id, std::uint16_t hwType, std::uint16_t hwVersion) override;
    void switchToStereo(std::uint32_t id, std::uint16_t hwType, std::uint16_t hwVersion) override;
    bool linkStereoPair(IConnectionManager* connections, std::uint32_t referenceId, std::uint32_t leftId,
                        std::uint32_t rightId) override;
    bool unlinkStereoPair(IConnectionManager* connections, std::uint32_t id) override;
    IParamContainer* getParameterAccess(std::uint32_t id) override;
    std::map<std::uint32_t, std::string> getParameterNames(std::uint32_t id) override;
    bool showEditor(const EditorRequest& request, double& width, double& height) override;
    void closeEditor() override;
    void forgetEditor() override;
    void stopDeviceEditors(std::uint32_t id) override;
    bool editorCanResize() override;
    bool resizeEditor(std::int32_t width, std::int32_t height) override;
    void setPluginEventHook(std::function<void(std::uint32_t)> hook) override { eventHook_ = std::move(hook); }
    bool isChannelPaired(std::uint32_t id, std::uint8_t channel) override;

    /// The devices whose plug-in refused the state the session held for it
    /// since the last take (they keep their defaults).
    std::vector<std::uint32_t> takeUnrestoredDevices() { return std::exchange(unrestored_, {}); }
    /// Whether any plug-in told of anything since the last take (what the
    /// manage window shows of them may have changed).
    bool takeShownChanges();
    /// A MIDI value 0..127 to parameter `parameterId` of the unit's plug-in.
    void setParameterFromMidi(std::uint32_t id, std::uint8_t parameterId, std::uint8_t value);
    /// Where a device's plug-in comes from.
    struct DeviceRequest {
        std::uint32_t id = 0;
        std::uint16_t hwType = 0;
        std::uint8_t channel = wholeUnit;
        std::uint16_t vendorId = 0;
        std::uint8_t slot = 0;
        std::uint16_t hwVersion = 0;
    };
    Provider* createPluginForDevice(const DeviceRequest& device, bool defaultMode);
    enum class Direction { Load, Store };
    void syncDevice(const DeviceRequest& device, Direction direction, bool& switchedToStereo);
    bool createRelatedPlugins(std::uint16_t hwType, std::uint16_t hwVersion, int mode, std::uint32_t idA,
                              std::uint32_t idB);
    bool validatePlugins(int targetMode, std::uint32_t idA, std::uint32_t idB);
    Provider* findFirstProvider(std::uint32_t id) const;
    Provider* findProvider(std::uint32_t id, std::uint8_t channel) const;

    void setEditorHooks(std::function<void(Steinberg::IPlugView*, float)> scale,
                        std::function<void(Steinberg::IPlugView*)> refresh);
    void setEditorScale(float scale);
    float editorScale() const { return editorScale_; }
    void refreshEditor();
    bool getEditorSize(double& width, double& height) const;
    Provider* currentEditor() const { return currentEditor_; }

    static double roundToDecimals(double x, int n);
    Steinberg::Vst::VST3Host& host() { return *host_; }
    /// Every distinct provider of the map (tests, shutdown checks).
    std::size_t providerCount() const;

private:
    /// How a plug-in is told which unit it serves.
    struct Assignment {
        std::uint32_t connectionId = 0;
        std::uint32_t stereoId = noUnit; // noUnit: none
        std::uint8_t virtualChannel = wholeUnit;
        bool startUpBracket = false;
    };
    void assignUnit(IPluginController& own, const Assignment& assignment);
    void registerEventCallback(std::uint32_t id, Provider* provider);
    /// Puts `provider` under (id, channel), taking over one reference.
    void enter(std::uint32_t id, std::uint8_t channel, Provider* provider);
    /// Stops and releases every provider of `id` and empties its map.
    void releaseDevice(std::uint32_t id);
    std::vector<ConnectionEntry> units(IConnectionManager* connections) const;
    void loadDeviceState(const DeviceRequest& device, Provider*& provider, bool& switchedToStereo);
    /// Where the device's plug-in state goes in the session: its unit's
    /// identity while connected, else its chunk's. False when neither.
    bool sessionRequestOf(std::uint32_t id, IConnectionManager* connections, DeviceRequest& out) const;
    bool pluginDiffers(std::uint32_t id, Provider& provider, IConnectionManager* connections);
    /// Compares the plug-ins whose verdict is due (every plug-in with
    /// `everyPlugin`); true when any differs from its chunk.
    bool comparePlugins(IConnectionManager* connections, bool everyPlugin);
    bool replaceWithStereo(IConnectionManager* connections, std::uint32_t referenceId, std::uint32_t leftId,
                           std::uint32_t rightId);
    bool replaceWithMonos(IConnectionManager* connections, std::uint32_t id);
    void createHalf(std::uint32_t id, std::uint8_t channel, std::uint16_t hwType, std::uint16_t hwVersion);

    /// Whether a device's plug-in state differs from its session chunk, as
    /// last compared; due again when the plug-in tells of a change or is
    /// replaced.
    struct Verdict {
        bool due = true;
        bool differs = false;
    };

    std::map<std::uint32_t, std::map<std::uint8_t, Provider*>> providers_;
    std::map<std::uint32_t, Verdict> verdicts_;
    std::vector<std::uint32_t> unrestored_;
    Steinberg::Vst::VST3Host* host_;
    SessionManager* session_ = nullptr;
    Provider* currentEditor_ = nullptr;
    float editorScale_ = 1.0f;
    std::function<void(Steinberg::IPlugView*, float)> editorScaleHook_;
    std::function<void(Steinberg::IPlugView*)> editorRefreshHook_;
    bool connectOnAdd_ = true;
    bool mirrorMode_ = false;
    std::function<void(std::uint32_t)> eventHook_;
};

} // namespace JOX
