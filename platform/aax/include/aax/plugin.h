#pragma once
// The three objects the host creates per effect instance through the
// procedure pointers of the effect description, and their create
// functions.

#include <aax/host.h>
#include <aax/string.h>
#include <aax/types.h>

#include <cstdint>

class AAX_IEffectParameters {
public:
    virtual ~AAX_IEffectParameters() = default;
    virtual AAX::Result Initialize(AAX_IController* controller) = 0;
    virtual AAX::Result Uninitialize() = 0;

    virtual AAX::Result GetNumberOfParameters(std::int32_t* count) const = 0;
    virtual AAX::Result GetParameterIDFromIndex(std::int32_t index, AAX_CString* id) const = 0;
    virtual AAX::Result GetParameterNormalizedValue(AAX::CParamID id, double* normalized) const = 0;
    virtual AAX::Result GetParameterValueString(AAX::CParamID id, double normalized, std::int32_t maxChars,
                                                AAX_CString* text) const = 0;
    virtual AAX::Result SetParameterNormalizedValue(AAX::CParamID id, double normalized) = 0;
    /// The host's (or its automation's) value of a parameter.
    virtual AAX::Result UpdateParameterNormalizedValue(AAX::CParamID id, double normalized,
                                                       AAX::UpdateSource source) = 0;
    virtual AAX::Result TouchParameter(AAX::CParamID id) = 0;
    virtual AAX::Result ReleaseParameter(AAX::CParamID id) = 0;
    virtual AAX::Result GetMasterBypassParameter(AAX_CString* id) const = 0;
    /// Posts the packets of parameters that changed since the last call.
    virtual AAX::Result GenerateCoefficients() = 0;
    virtual AAX::Result GetNumberOfChanges(std::int32_t* changes) const = 0;

    virtual AAX::Result GetNumberOfChunks(std::int32_t* count) const = 0;
    virtual AAX::Result GetChunkIDFromIndex(std::int32_t index, AAX::CTypeID* chunkId) const = 0;
    virtual AAX::Result GetChunkSize(AAX::CTypeID chunkId, std::uint32_t* size) = 0;
    /// `chunk` holds the header and the bytes of the last GetChunkSize.
    virtual AAX::Result GetChunk(AAX::CTypeID chunkId, AAX_SPlugInChunk* chunk) = 0;
    virtual AAX::Result SetChunk(AAX::CTypeID chunkId, const AAX_SPlugInChunk* chunk) = 0;
    virtual AAX::Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* equal) = 0;
};

class AAX_IEffectDirectData {
public:
    virtual ~AAX_IEffectDirectData() = default;
    virtual AAX::Result Initialize(AAX_IController* controller, AAX_IEffectParameters* parameters) = 0;
    virtual AAX::Result Uninitialize() = 0;
    /// The host's periodic wake-up with access to the instance's private
    /// data.
    virtual AAX::Result TimerWakeup(AAX_IPrivateDataAccess* access) = 0;
};

class AAX_IEffectGUI {
public:
    virtual ~AAX_IEffectGUI() = default;
    virtual AAX::Result Initialize(AAX_IController* controller, AAX_IEffectParameters* parameters) = 0;
    virtual AAX::Result Uninitialize() = 0;
    /// A container to show the view in; null removes the view.
    virtual AAX::Result SetViewContainer(AAX_IViewContainer* container) = 0;
    virtual AAX::Result GetViewSize(AAX_Point* size) const = 0;
    virtual AAX::Result TimerWakeup() = 0;
    virtual AAX::Result ParameterUpdated(AAX::CParamID id) = 0;
};

/// Create functions of the procedure pointers.
using AAX_CreateEffectParametersProc = AAX_IEffectParameters* (*)();
using AAX_CreateEffectDirectDataProc = AAX_IEffectDirectData* (*)();
using AAX_CreateEffectGUIProc = AAX_IEffectGUI* (*)();

/// The seven exports of a plug-in module (C linkage).
extern "C" {
using ACFStartupProc = std::int32_t (*)(AAX_IACFHost* host);
using ACFShutdownProc = std::int32_t (*)();
using ACFRegisterPluginProc = std::int32_t (*)(AAX_IACFHost* host, AAX_ICollection** definition);
using ACFRegisterComponentProc = std::int32_t (*)(AAX_IACFHost* host, std::uint32_t index, void** component);
using ACFGetClassFactoryProc = std::int32_t (*)(AAX_IACFHost* host, const void* classId, const void* interfaceId,
                                                void** factory);
using ACFCanUnloadNowProc = std::int32_t (*)(AAX_IACFHost* host);
using ACFGetSDKVersionProc = std::int32_t (*)(std::uint64_t* version);
}
