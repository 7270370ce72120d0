#pragma once
// The plug-in controller of an AAX instance: the controller core made
// concrete for AAX. It translates between the host's parameter identifiers
// (the descriptions' short names) and the core's ids and picks the path of
// each change: host values through the core (unless the editor or the unit
// edits the parameter), restored values straight to container and unit,
// core values to the host as touch, set and release.

#include <plugin_aax/automation_delegate.h>
#include <plugin_aax/contracts.h>

#include <plugin_controller/default_plugin_controller.h>

#include <map>
#include <memory>
#include <string>

class AAX_CEffectParameters;
class AAX_IController;

namespace vexo::os {
class IClock;
}

namespace JOX {

class AAXHostLoopTimerBackend;

class AAXGUIController : public IGUIController, public IAAXControllerDelegate, public DefaultPluginController {
public:
    /// `clock` (when given) dates the edit states; it must outlive this.
    AAXGUIController(AAX_CEffectParameters* parameters, AAX_IController* host, vexo::os::IClock* clock = nullptr);
    ~AAXGUIController() override;

    // IGUIController
    /// Takes the host's UI loop as the timer service's backend, then brings
    /// the core up for `layout` and fills the identifier maps.
    bool initialize(std::uint32_t layout) override;
    void setParam(std::uint32_t id, double normalized) override;
    bool isHostUpdateAllowed(std::int32_t id) override;
    std::uint32_t getParamId(const char* identifier) override;
    void refreshGUIConfiguration() override;

    // IAAXControllerDelegate
    bool onCurrentValuePosted(const char*, double) override { return true; }
    void setChunkParamNormalized(const char* identifier, double normalized) override;
    void setAAXExternalParamNormalized(const char* identifier, double normalized) override;
    IParamContainer* getParamContainer() override { return DefaultPluginController::getParamContainer(); }
    std::uint16_t setSampleRate(float rate) override;
    void setSideChainState(bool connected) override;
    IConnectPluginMaster* getPluginMaster(std::uint16_t index) override;
    AAXJOXAutomationDelegate* getAutomationDelegate() override { return &automation_; }
    void markAsModified() override;
    void setParamLinkingEnabled(bool enabled) override { setLinkingEnabled(enabled); }
    void sendPresetState() override { DefaultPluginController::sendPresetState(); }
    void setSpectrumData(std::uint32_t channel, const float* values, std::uint64_t count) override;

    /// A host value of a known id, after the edit check.
    void updateParamNormalized(std::uint32_t id, double normalized);

    /// The identifier of `id`; empty when the maps do not hold it.
    std::string identifierOf(std::uint32_t id) const;
    /// The id of `identifier`; false when the maps do not hold it.
    bool idOf(const char* identifier, std::uint32_t& id) const;

    // The host operations the core leaves to its format adapter.
    bool hostCheck() override { return false; }
    bool beginEditHost(std::uint32_t id) override;
    bool endEditHost(std::uint32_t id) override;
    bool performEditHost(std::uint32_t, double) override { return false; }
    void setParamNormalizedHost(std::uint32_t id, double normalized, bool notify) override;
    bool applyParamNormalizedHost(std::uint32_t id, double normalized) override;
    bool setParamNormalizedLinked(std::uint32_t id, double value) override;

private:
    bool setOnHost(std::uint32_t id, double normalized, bool notify);
    void takeHostLoop();
    void fillIdentifierMaps();

    AAX_CEffectParameters* parameters_; // not owned
    AAX_IController* host_;             // not owned
    AAXJOXAutomationDelegate automation_;
    std::unique_ptr<AAXHostLoopTimerBackend> hostLoop_;
    std::map<std::uint32_t, std::string> idToIdentifier_;
    std::map<std::string, std::uint32_t> identifierToId_;
    std::map<std::uint32_t, std::int64_t> lastLinkedChange_;
    std::uint32_t layout_ = 0;
    std::uint8_t sideChainParamId_ = 255;
    std::uint8_t sampleRateParamId_ = 255;
};

} // namespace JOX
