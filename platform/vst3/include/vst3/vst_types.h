#pragma once
// Types shared by the audio-effect interfaces (namespace Steinberg::Vst).

#include <vst3/types.h>

namespace Steinberg::Vst {

using String128 = TChar[128];
using ParamID = uint32;
using ParamValue = double;
using UnitID = int32;
using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using Sample32 = float;
using Sample64 = double;
using SampleRate = double;
using TSamples = int64;
using SpeakerArrangement = uint64;
using Speaker = uint64;
using AttrID = const char*;
using KnobMode = int32;

/// The interface version a module states in its class records.
inline constexpr const char* kVstVersionString = "VST 3.8.0";

inline constexpr UnitID kRootUnitId = 0;
inline constexpr ParamID kNoParamId = 0xFFFFFFFF;

enum MediaTypes : MediaType { kAudio = 0, kEvent = 1, kNumMediaTypes };
enum BusDirections : BusDirection { kInput = 0, kOutput = 1 };
enum BusTypes : BusType { kMain = 0, kAux = 1 };
enum IoModes : IoMode { kSimple = 0, kAdvanced = 1, kOfflineProcessing = 2 };

/// Channel sets as bit masks: one bit per speaker.
namespace SpeakerArr {
inline constexpr Speaker kSpeakerL = 1 << 0;
inline constexpr Speaker kSpeakerR = 1 << 1;
inline constexpr Speaker kSpeakerC = 1 << 2;
inline constexpr Speaker kSpeakerM = 1 << 19;
inline constexpr SpeakerArrangement kEmpty = 0;
inline constexpr SpeakerArrangement kMono = kSpeakerM;
inline constexpr SpeakerArrangement kStereo = kSpeakerL | kSpeakerR;

/// Number of speakers (set bits) of an arrangement.
constexpr int32 getChannelCount(SpeakerArrangement arr)
{
    int32 count = 0;
    while (arr != 0) {
        count += static_cast<int32>(arr & 1u);
        arr >>= 1;
    }
    return count;
}
} // namespace SpeakerArr

} // namespace Steinberg::Vst
