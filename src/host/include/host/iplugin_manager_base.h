#pragma once
// What the manage page and the manage application base ask of the plug-ins
// of a workspace: one plug-in per unit (or per half of a dual-mono unit, one
// for a stereo-linked pair), their states in step with the open session,
// connections, editors and events.

#include <vst3/iplug_view.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace JOX {

class IConnectionManager;
class IParamContainer;
class SessionManager;

class IPluginManagerBase {
public:
    virtual ~IPluginManagerBase() = default;
    virtual void discover() = 0;
    virtual void shutdown() = 0;
    virtual void setSessionManager(SessionManager* session) = 0;
    virtual void removeAllDevices() = 0;
    virtual void destroyProvider(std::uint32_t id) = 0;
    virtual bool syncDevices(IConnectionManager* connections, bool defaultMode, const std::set<std::uint32_t>* pool) = 0;
    virtual bool addDevice(std::uint32_t id, IConnectionManager* connections, bool defaultMode) = 0;
    virtual void setConnectOnAdd(bool on) = 0;
    virtual void setMirrorMode(bool on) = 0;
    virtual void loadSessionStates(IConnectionManager* connections) = 0;
    virtual void storeSessionStates(IConnectionManager* connections) = 0;
    /// Whether some plug-in's state differs from the session, comparing only
    /// the plug-ins that told of a change since they were last compared
    /// (no plug-in's state is read while nothing happens).
    virtual bool differsFromSession(IConnectionManager* connections) = 0;
    /// The same, comparing every plug-in's state now (before a decision
    /// such as closing, which must not miss a change no notification told).
    virtual bool compareWithSession(IConnectionManager* connections) = 0;
    virtual bool hasDevice(std::uint32_t id) const = 0;
    virtual bool isDeviceConnected(std::uint32_t id) = 0;
    virtual bool isPluginAvailable(std::uint16_t hwType, std::uint16_t hwVersion) const = 0;
    virtual bool toggleDeviceConnection(std::uint32_t id) = 0;
    virtual void disconnectAllDevices() = 0;
    virtual int getDeviceLayout(std::uint32_t id) const = 0;
    virtual bool isDualMono(std::uint32_t id) const = 0;
    virtual std::uint32_t getLinkedPartner(std::uint32_t id) const = 0;
    virtual void switchToDualMono(std::uint32_t id, std::uint16_t hwType, std::uint16_t hwVersion) = 0;
    virtual void switchToStereo(std::uint32_t id, std::uint16_t hwType, std::uint16_t hwVersion) = 0;
    virtual bool linkStereoPair(IConnectionManager* connections, std::uint32_t referenceId, std::uint32_t leftId,
                                std::uint32_t rightId) = 0;
    virtual bool unlinkStereoPair(IConnectionManager* connections, std::uint32_t id) = 0;
    virtual IParamContainer* getParameterAccess(std::uint32_t id) = 0;
    virtual std::map<std::uint32_t, std::string> getParameterNames(std::uint32_t id) = 0;
    /// Where the editor of a device goes and how big it came out.
    struct EditorRequest {
        std::uint32_t id = 0;
        std::uint16_t hwType = 0;
        std::uint8_t channel = 249;
        std::uint16_t vendorId = 0;
        std::uint8_t slot = 0;
        std::uint16_t hwVersion = 0;
        void* parent = nullptr;
        Steinberg::IPlugFrame* frame = nullptr;
    };
    virtual bool showEditor(const EditorRequest& request, double& width, double& height) = 0;
    virtual void closeEditor() = 0;
    virtual void forgetEditor() = 0;
    virtual void stopDeviceEditors(std::uint32_t id) = 0;
    virtual bool editorCanResize() = 0;
    virtual bool resizeEditor(std::int32_t width, std::int32_t height) = 0;
    virtual void setPluginEventHook(std::function<void(std::uint32_t)> hook) = 0;
    virtual bool isChannelPaired(std::uint32_t id, std::uint8_t channel) = 0;
};

} // namespace JOX
