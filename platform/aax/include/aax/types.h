#pragma once
// The plain values the AAX interface shares between hosts and plug-ins:
// result codes, four-character type ids, the properties and procedure ids
// the descriptions use, update sources, view-container kinds, modifier
// bits and the plug-in chunk.

#include <cstddef>
#include <cstdint>

namespace AAX {

using Result = std::int32_t;
using CTypeID = std::uint32_t;
using CFieldIndex = std::int32_t;
using CParamID = const char*;

/// The 32-bit big-endian value of four characters ("mtrI" -> 0x6D747249).
constexpr CTypeID fourCharCode(const char (&text)[5])
{
    return (static_cast<CTypeID>(static_cast<unsigned char>(text[0])) << 24) |
           (static_cast<CTypeID>(static_cast<unsigned char>(text[1])) << 16) |
           (static_cast<CTypeID>(static_cast<unsigned char>(text[2])) << 8) |
           static_cast<CTypeID>(static_cast<unsigned char>(text[3]));
}

} // namespace AAX

// Result codes.
inline constexpr AAX::Result AAX_SUCCESS = 0;
inline constexpr AAX::Result AAX_ERROR_INVALID_PARAMETER_ID = -20001;
inline constexpr AAX::Result AAX_ERROR_NULL_OBJECT = -20004;
inline constexpr AAX::Result AAX_ERROR_INVALID_CHUNK_INDEX = -20006;
inline constexpr AAX::Result AAX_ERROR_INVALID_CHUNK_ID = -20007;
inline constexpr AAX::Result AAX_ERROR_UNIMPLEMENTED = -20009;
inline constexpr AAX::Result AAX_ERROR_INVALID_ARGUMENT = -20010;
inline constexpr AAX::Result AAX_ERROR_MALFORMED_CHUNK = -20026;
/// What an entry point answers when an exception would leave it.
inline constexpr std::int32_t ACF_E_UNEXPECTED = static_cast<std::int32_t>(0x8000FFFFu);

/// The interface version the entries report: 0x0209 in the upper word, the
/// revision in the lower.
inline constexpr std::uint64_t AAX_SDK_VERSION = 0x0000020901345D68ull;

/// Longest parameter identifier; longer ones are cut.
inline constexpr std::size_t AAX_MAX_IDENTIFIER_LENGTH = 31;

namespace AAX {

/// Procedure-pointer ids of an effect description.
enum ProcPtrId : std::uint32_t {
    ProcPtrEffectParameters = 0,
    ProcPtrEffectGUI = 1,
    ProcPtrEffectDirectData = 5,
};

/// Where an `UpdateParameterNormalizedValue` comes from.
enum UpdateSource : std::int32_t {
    UpdateSourceUnspecified = 0,
    UpdateSourceParameter = 1,
    UpdateSourceChunk = 2,
};

/// What an instance-init procedure is called for.
enum InitAction : std::int32_t {
    InitActionAdding = 0,
    InitActionRemoving = 1,
    InitActionResetting = 2,
};

/// Stem formats of properties 51 and 52.
inline constexpr std::int32_t StemFormatMono = 1;
inline constexpr std::int32_t StemFormatStereo = 0x00010002;

/// The numbered properties of a component's property map and of a meter.
enum Property : std::uint32_t {
    PropertyManufacturerId = 11,
    PropertyProductId = 12,
    PropertyNativeId = 13,
    PropertyAudioSuiteId = 14,
    PropertyDspId = 15,
    PropertyInputStemFormat = 51,
    PropertyOutputStemFormat = 52,
    PropertyDspInstanceCount = 54,
    PropertyCanBypass = 60,
    PropertyLatencyContribution = 62,
    PropertyTailContribution = 63,
    PropertySideChainStemFormat = 116,
    PropertyUsesClientGUI = 304,
    PropertyMeterType = 200,
    PropertyMeterOrientation = 201,
};

/// Meter types of property 200.
inline constexpr std::int32_t MeterTypeInput = 0;
inline constexpr std::int32_t MeterTypeOutput = 1;

/// Effect category bits.
inline constexpr std::uint32_t EffectCategoryDynamics = 2;

/// Port types of a data-in port (the buffered default only).
inline constexpr std::int32_t DataInPortBuffered = 0;

/// What a view container carries. The native kind of this platform is an
/// X11 window id (`GetPtr` holds the id as an integer in a pointer).
enum ViewContainerType : std::int32_t {
    ViewContainerNull = 0,
    ViewContainerWindowsHandle = 3,
    ViewContainerX11Window = 100,
};

/// Modifier bits of a view container.
enum ModifierBits : std::uint32_t {
    ModifierSuper = 2,
    ModifierAlt = 4,
    ModifierCtrl = 8,
};

/// How a parameter's values are stepped.
enum ParameterType : std::int32_t {
    ParameterTypeContinuous = 0,
    ParameterTypeDiscrete = 1,
};

} // namespace AAX

/// Size and origin of a view, vertical first.
struct AAX_Point {
    float vert = 0.0f;
    float horz = 0.0f;
};

/// A saved plug-in state as host and plug-in pass it: a 56-byte header and
/// the data area. `fSize` counts the bytes of `fData`; the host allocates
/// the header and that many bytes.
struct AAX_SPlugInChunk {
    std::int32_t fSize;
    std::int32_t fVersion;
    AAX::CTypeID fManufacturerID;
    AAX::CTypeID fProductID;
    AAX::CTypeID fPlugInID;
    AAX::CTypeID fChunkID;
    unsigned char fName[32];
    unsigned char fData[8];
};

inline constexpr std::size_t AAX_CHUNK_HEADER_SIZE = 56;
static_assert(offsetof(AAX_SPlugInChunk, fSize) == 0);
static_assert(offsetof(AAX_SPlugInChunk, fName) == 24);
static_assert(offsetof(AAX_SPlugInChunk, fData) == AAX_CHUNK_HEADER_SIZE);
