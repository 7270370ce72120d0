/*
 * Implements a seekable byte stream over either a growable buffer of its own or a read-only view
 * of the caller's memory. Reads, writes and seeks share one cursor, which may stand beyond the end
 * of the data. Reading there finds nothing, while writing there first fills the gap with zeros.
 */
#include <vst3/kit/memory_stream.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace Steinberg {

namespace {

// Growing beyond this is refused: a state larger than 1 GiB is a fault.
constexpr TSize kMaxSize = TSize(1) << 30;

} // namespace

MemoryStream::MemoryStream() = default;

// The bytes are not copied, so the caller's memory must outlive the stream. Null data or a size of
// zero or less gives an empty view.
MemoryStream::MemoryStream(const void* data, TSize size)
    : view_(static_cast<const uint8*>(data)), viewSize_(data != nullptr && size > 0 ? size : 0)
{
    // A view of nothing still refuses writes.
    if (view_ == nullptr)
        view_ = reinterpret_cast<const uint8*>("");
}

tresult PLUGIN_API MemoryStream::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (queryAs<IBStream>(this, iid, obj) || queryAs<ISizeableStream>(this, iid, obj))
        return kResultOk;
    return FObject::queryInterface(iid, obj);
}

tresult PLUGIN_API MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
    if (numBytesRead != nullptr)
        *numBytesRead = 0;
    if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
        return kInvalidArgument;
    // The cursor can be past the end after a seek or a shrinking setStreamSize, and the difference
    // would then be negative.
    const TSize left = std::max<TSize>(0, getSize() - cursor_);
    const auto count = static_cast<int32>(std::min<TSize>(left, numBytes));
    // End of data is reported only when something was asked for; a request for 0 bytes succeeds. A
    // short read also succeeds, with the real count in numBytesRead.
    if (count == 0 && numBytes > 0)
        return kResultFalse;
    if (count > 0)
        std::memcpy(buffer, getData() + cursor_, static_cast<std::size_t>(count));
    cursor_ += count;
    if (numBytesRead != nullptr)
        *numBytesRead = count;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytesWritten != nullptr)
        *numBytesWritten = 0;
    if (isReadOnly())
        return kResultFalse;
    if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
        return kInvalidArgument;
    const TSize end = cursor_ + numBytes;
    // Checked before any change, so a refused write leaves both data and cursor as they were.
    if (end > kMaxSize)
        return kOutOfMemory;
    // Only grows the buffer, so overwriting in the middle keeps the tail. Writing 4 bytes at
    // position 10 of an empty stream makes 14 bytes, the first 10 of them zero.
    if (end > static_cast<TSize>(buffer_.size()))
        buffer_.resize(static_cast<std::size_t>(end), 0);
    if (numBytes > 0)
        std::memcpy(buffer_.data() + cursor_, buffer, static_cast<std::size_t>(numBytes));
    cursor_ = end;
    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek(int64 pos, int32 mode, int64* result)
{
    TSize base = 0;
    switch (mode) {
    case kIBSeekSet:
        base = 0;
        break;
    case kIBSeekCur:
        base = cursor_;
        break;
    case kIBSeekEnd:
        base = getSize();
        break;
    default:
        return kInvalidArgument;
    }
    // Comparing with kMaxSize - pos avoids overflow when pos is huge. Moving by -10 from the end
    // of 100 bytes gives 90; moving by -101 is refused and the cursor stays put.
    if ((pos > 0 && base > kMaxSize - pos) || base + pos < 0)
        return kInvalidArgument;
    cursor_ = base + pos;
    if (result != nullptr)
        *result = cursor_;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell(int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;
    *pos = cursor_;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::getStreamSize(int64& size)
{
    size = getSize();
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::setStreamSize(int64 size)
{
    if (isReadOnly())
        return kResultFalse;
    if (size < 0 || size > kMaxSize)
        return kInvalidArgument;
    // Growth is filled with zeros. The cursor is not moved, even if the stream now ends before it.
    buffer_.resize(static_cast<std::size_t>(size), 0);
    return kResultOk;
}

} // namespace Steinberg
