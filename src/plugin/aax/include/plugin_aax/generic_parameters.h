#pragma once
// The effect-parameters object of one AAX instance: owns the controller,
// publishes the core's host parameters as AAX parameters, feeds the
// algorithm's packets, forwards host values into the controller and
// carries the instance's state chunk.

#include <plugin_aax/contracts.h>
#include <plugin_aax/preset_manager.h>

#include <aax/effect_parameters.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace vexo::os {
class IClock;
}

namespace JOX {

class AAXGUIController;
class DefaultParameterConfig;
class ISampleRateConverter;

/// The one chunk's id: "JOX" in the lower three bytes.
inline constexpr AAX::CTypeID AAXChunkId = (static_cast<AAX::CTypeID>('J') << 16) |
                                            (static_cast<AAX::CTypeID>('O') << 8) | static_cast<AAX::CTypeID>('X');

/// The compressed meter value the meter packet carries: log10(10 x + 1)
/// kept within 0..1.
double aaxMeterValue(double normalized);

class AAXGenericParameters : public IAAXGUIControlProvider, public AAX_CEffectParameters {
public:
    /// `clock` (when given) dates the controller's edit states; it must
    /// outlive the object.
    explicit AAXGenericParameters(std::int32_t layout, vexo::os::IClock* clock = nullptr);
    ~AAXGenericParameters() override;

    static AAX_IEffectParameters* Create();
    static AAX_IEffectParameters* CreateStereo();
    static AAX_IEffectParameters* CreateStereoSingle();
    static AAX_IEffectParameters* CreateQuadChannel();
    static AAX_IEffectParameters* CreateMultichannel();

    // IAAXGUIControlProvider
    IGUIController* getGUIController() override;
    IPluginController* getPluginController() override;
    /// The id the algorithm gave this instance (0: none yet).
    virtual void setInstanceId(std::uint32_t id);

    /// Creates and initialises the controller, then the base's
    /// initialisation (which runs EffectInit).
    AAX::Result Initialize(AAX_IController* controller) override;
    AAX::Result UpdateParameterNormalizedValue(AAX::CParamID id, double normalized,
                                               AAX::UpdateSource source) override;
    AAX::Result GetMasterBypassParameter(AAX_CString* id) const override;

    AAX::Result GetChunkIDFromIndex(std::int32_t index, AAX::CTypeID* chunkId) const override;
    AAX::Result GetChunkSize(AAX::CTypeID chunkId, std::uint32_t* size) override;
    AAX::Result GetChunk(AAX::CTypeID chunkId, AAX_SPlugInChunk* chunk) override;
    AAX::Result SetChunk(AAX::CTypeID chunkId, const AAX_SPlugInChunk* chunk) override;
    AAX::Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* equal) override;

    IAAXControllerDelegate* controllerDelegate() const { return delegate_; }
    const std::string& effectKey() const { return effectKey_; }
    std::int32_t layout() const { return layout_; }
    std::uint32_t instanceId() const { return instanceId_.load(); }
    float sampleRate() const { return sampleRate_; }
    const std::string& meterIdentifier() const { return meterIdentifier_; }

    /// Whether a chunk's name says it holds the defaults ("default" first).
    static bool isDefaultChunk(const AAX_SPlugInChunk& chunk);
    /// Forgets which layouts already served their default chunk (tests).
    static void resetDefaultChunksServed();

protected:
    AAX::Result EffectInit() override;

private:
    struct SavedRestoreValues;

    void publishParameter(const DefaultParameterConfig& description, IParamContainer& container);
    void addNamedValueParameter(const DefaultParameterConfig& description);
    void addNumericParameter(const DefaultParameterConfig& description);
    void registerPackets(const DefaultParameterConfig& description);
    void readProductSettings();
    AAX::Result updateParamPacket(AAX_CPacket& packet);
    AAX::Result updateMeterPacket(AAX_CPacket& packet);
    AAX_IAutomationDelegate* automationDelegate();
    IParamContainer* chunkSource(AAX_SPlugInChunk& chunk);
    SavedRestoreValues saveRestoreValues(IParamContainer& container, bool defaultChunk);
    bool checkDefaults(IParamContainer& container);
    void restoreKeptValues(IParamContainer& container, const SavedRestoreValues& saved);
    void restoreInstanceIds(IParamContainer& container, const SavedRestoreValues& saved);
    std::unique_ptr<IParamContainer> newScratchContainer();

    IAAXControllerDelegate* delegate_ = nullptr; // owned (the controller)
    AAXGUIController* controller_ = nullptr;      // the same object
    vexo::os::IClock* clock_ = nullptr;
    ISampleRateConverter* sampleRateConverter_ = nullptr;
    bool sampleRateConversionOn_ = false;
    AAXPresetManager presetManager_;
    std::uint32_t lastChunkSize_ = 0;
    float sampleRate_ = 0.0f;
    std::uint8_t sampleRateParamId_ = 255;
    std::atomic<std::uint32_t> instanceId_{0};
    const std::int32_t layout_;
    bool multichannel_ = false;
    std::string bypassIdentifier_;
    std::string meterIdentifier_;
    std::unique_ptr<IParamContainer> scratch_;
    std::atomic<bool> chunkTouched_{false};
    bool firstRestoreDone_ = false;
    /// The last chunk restored was named the default and held the defaults:
    /// while the state still is the default, the next chunk is named so too,
    /// so that saving a restored chunk gives its bytes again.
    bool restoredDefault_ = false;
    std::unique_ptr<IParamContainer> defaultSnapshot_;
    std::string effectKey_;
};

} // namespace JOX
