#pragma once
// A stream over memory: a growing buffer of its own, or a read-only view of
// bytes that someone else keeps alive.

#include <vst3/ibstream.h>
#include <vst3/kit/fobject.h>

#include <vector>

namespace Steinberg {

class MemoryStream : public FObject, public IBStream, public ISizeableStream {
public:
    /// An empty stream that grows as it is written.
    MemoryStream();
    /// A read-only view of `size` bytes at `data` (not copied): writes and
    /// size changes are refused.
    MemoryStream(const void* data, TSize size);

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override { return FObject::addRef(); }
    uint32 PLUGIN_API release() override { return FObject::release(); }

    /// Reads what is left up to `numBytes` (kResultOk, count in
    /// `*numBytesRead`); kResultFalse when nothing is left for a request of
    /// one byte or more, kInvalidArgument for a negative count.
    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead = nullptr) override;
    tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten = nullptr) override;
    /// Positions beyond the end are allowed (a write fills the gap with
    /// zeros); a negative position is refused.
    tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result = nullptr) override;
    tresult PLUGIN_API tell(int64* pos) override;
    tresult PLUGIN_API getStreamSize(int64& size) override;
    tresult PLUGIN_API setStreamSize(int64 size) override;

    const uint8* getData() const { return view_ != nullptr ? view_ : buffer_.data(); }
    TSize getSize() const { return view_ != nullptr ? viewSize_ : static_cast<TSize>(buffer_.size()); }
    bool isReadOnly() const { return view_ != nullptr; }

private:
    std::vector<uint8> buffer_;
    const uint8* view_ = nullptr;
    TSize viewSize_ = 0;
    TSize cursor_ = 0;
};

} // namespace Steinberg
