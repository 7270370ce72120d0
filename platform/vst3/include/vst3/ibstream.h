#pragma once
// Byte streams the host hands to the plug-in for its state.

#include <vst3/funknown.h>

namespace Steinberg {

class IBStream : public FUnknown {
public:
    enum IStreamSeekMode : int32 { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };

    /// Reads up to `numBytes`; `*numBytesRead` (when given) gets the count read.
    virtual tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead = nullptr) = 0;
    /// Writes `numBytes`; `*numBytesWritten` (when given) gets the count written.
    virtual tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten = nullptr) = 0;
    virtual tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result = nullptr) = 0;
    virtual tresult PLUGIN_API tell(int64* pos) = 0;

    static constexpr InterfaceId iid = makeInterfaceId(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
};

/// Optional second interface of a stream whose size can be read and set.
class ISizeableStream : public FUnknown {
public:
    virtual tresult PLUGIN_API getStreamSize(int64& size) = 0;
    virtual tresult PLUGIN_API setStreamSize(int64 size) = 0;

    static constexpr InterfaceId iid = makeInterfaceId(0x04F9549E, 0xE02F4E6E, 0x87E86A87, 0x47F4E17F);
};

} // namespace Steinberg
