#pragma once
// Where the objects of one AAX instance meet: the algorithm context's
// fields and packets, and the three interfaces through which the
// parameters object, its controller, the editor and the direct-data object
// reach each other.

#include <cstddef>
#include <cstdint>

class AAX_CEffectParameters;

namespace JOX {

class IParamContainer;
class IPluginController;
class IConnectPluginMaster;
class AAXJOXAutomationDelegate;

namespace AAXFields {
inline constexpr std::int32_t DataIn0 = 0;
inline constexpr std::int32_t ParamPacket = 1;
inline constexpr std::int32_t MeterPacket = 2;
inline constexpr std::int32_t AudioIn = 3;
inline constexpr std::int32_t AudioOut = 4;
inline constexpr std::int32_t BufferLength = 5;
inline constexpr std::int32_t Meters = 6;
inline constexpr std::int32_t InstanceId = 7;
inline constexpr std::int32_t Spectrum0 = 8;
inline constexpr std::int32_t Spectrum1 = 9;
inline constexpr std::int32_t Count = 10;
} // namespace AAXFields

/// One channel's spectrum in private data: 1024 values and the count of
/// valid ones. Count 0: free for the algorithm; above 0: waiting for the
/// direct-data object, which empties it.
struct AAXSpectrumBlock {
    static constexpr std::size_t Capacity = 1024;
    float values[Capacity];
    std::uint64_t count;
};
static_assert(sizeof(AAXSpectrumBlock) == 4104);

/// The parameter update packet of data-in port 1 (little-endian).
struct AAXParamPacket {
    double connectionId;         // 101
    double pluginId;             // 100
    double connectionSlot;       // 102
    double connectionIdStereo;   // 108
    double pluginIdStereo;       // 107
    double connectionSlotStereo; // 109
    double connectionStatus;     // 103
    double connectionStatusStereo; // 110
    float sampleRate;            // the host's rate at the parameters' initialisation
    std::uint32_t instanceId;    // kept while the parameters object knows none
    float unitMode;              // 121: the analyser's rate key
    float drawEqPlot;            // 139: the analyser is fed while it is 1
};
static_assert(sizeof(AAXParamPacket) == 80);
static_assert(offsetof(AAXParamPacket, sampleRate) == 64);
static_assert(offsetof(AAXParamPacket, instanceId) == 68);
static_assert(offsetof(AAXParamPacket, unitMode) == 72);
static_assert(offsetof(AAXParamPacket, drawEqPlot) == 76);

/// The editor's way to the controller, implemented by the parameters
/// object.
class IGUIController;
class IAAXGUIControlProvider {
public:
    virtual ~IAAXGUIControlProvider() = default;
    virtual IGUIController* getGUIController() = 0;
    virtual IPluginController* getPluginController() = 0;
};

/// The AAX controller as the editor sees it.
class IGUIController {
public:
    virtual ~IGUIController() = default;
    virtual bool initialize(std::uint32_t layout) = 0;
    virtual void setParam(std::uint32_t id, double normalized) = 0;
    virtual bool isHostUpdateAllowed(std::int32_t id) = 0;
    virtual std::uint32_t getParamId(const char* identifier) = 0;
    virtual void refreshGUIConfiguration() = 0;
};

/// The AAX controller as the parameters object, the direct-data object and
/// the automation delegate see it.
class IAAXControllerDelegate {
public:
    virtual ~IAAXControllerDelegate() = default;
    virtual bool onCurrentValuePosted(const char* identifier, double value) = 0;
    /// A value of a restored state (no linking).
    virtual void setChunkParamNormalized(const char* identifier, double normalized) = 0;
    /// Any other host value.
    virtual void setAAXExternalParamNormalized(const char* identifier, double normalized) = 0;
    /// Null before the core is up.
    virtual IParamContainer* getParamContainer() = 0;
    /// The unit's sample-rate code; 0 without a plug-in master.
    virtual std::uint16_t setSampleRate(float rate) = 0;
    virtual void setSideChainState(bool connected) = 0;
    virtual IConnectPluginMaster* getPluginMaster(std::uint16_t index) = 0;
    virtual AAXJOXAutomationDelegate* getAutomationDelegate() = 0;
    virtual void markAsModified() = 0;
    virtual void setParamLinkingEnabled(bool enabled) = 0;
    virtual void sendPresetState() = 0;
    virtual void setSpectrumData(std::uint32_t channel, const float* values, std::uint64_t count) = 0;
};

} // namespace JOX
