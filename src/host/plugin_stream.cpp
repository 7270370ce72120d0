/*
 * Keeps a plug-in's state in a growing byte buffer behind the VST stream interface, with one
 * position for reading and another for writing. Seeking is refused, so rewind() or clear() has to
 * be called before a stream is used again from its start. The size reported is the count of bytes
 * written since then, or the whole buffer if nothing was written, as for a stream filled directly
 * after setCapacity(). The object deletes itself on its last release().
 */
#include <host/plugin_stream.h>

#include <core/logger/log.h>

#include <algorithm>
#include <cstring>

namespace JOX {

using namespace Steinberg;

PluginStream::PluginStream() : buffer_(initialCapacity, 0) {}

PluginStream::~PluginStream()
{
    // A delete that bypasses release() leaves the count above 0 and shows up here.
    if (refCount_ != 0)
        JOX_LOG(LogLevel::Error, "Object is about to be deleted, but ref_count hasn't reached 0!");
}

tresult PLUGIN_API PluginStream::queryInterface(const TUID, void** obj)
{
    JOX_LOG(LogLevel::Info, "Not implemented.");
    if (obj != nullptr)
        *obj = nullptr;
    return kResultFalse;
}

uint32 PLUGIN_API PluginStream::addRef()
{
    return ++refCount_;
}

uint32 PLUGIN_API PluginStream::release()
{
    if (--refCount_ == 0) {
        delete this;
        // A literal, because refCount_ no longer exists after the delete.
        return 0;
    }
    return refCount_;
}

tresult PLUGIN_API PluginStream::read(void* data, int32 numBytes, int32* numBytesRead)
{
    // The stream answers no tell or seek, so a plug-in learns where its
    // state ends by reading past it: on every normal restore. A state that
    // is cut short is the plug-in's to report (it refuses it).
    const int32 available = static_cast<int32>(buffer_.size()) - readPosition_;
    // A short read succeeds: asking for 8 bytes with 3 left copies 3 and returns kResultOk. The
    // next call returns kResultFalse and leaves numBytesRead untouched.
    if (numBytes > available) {
        JOX_LOG(LogLevel::Debug, "Trying to read memory which isn't available!");
        numBytes = available;
    }
    if (data == nullptr || numBytes <= 0) {
        JOX_LOG(LogLevel::Debug, "Can't ready buffer in memory!");
        return kResultFalse;
    }
    std::memcpy(data, buffer_.data() + readPosition_, static_cast<std::size_t>(numBytes));
    readPosition_ += numBytes;
    if (numBytesRead != nullptr)
        *numBytesRead = numBytes;
    return kResultOk;
}

tresult PLUGIN_API PluginStream::write(void* data, int32 numBytes, int32* numBytesWritten)
{
    // A negative count would be copied as a huge unsigned size.
    if (numBytes < 0 || (data == nullptr && numBytes > 0))
        return kInvalidArgument;
    std::size_t capacity = buffer_.size();
    const auto needed = static_cast<std::size_t>(numBytes);
    // Grows even on an exact fit, so at least one spare byte remains after a write.
    if (needed >= capacity - static_cast<std::size_t>(writePosition_)) {
        JOX_LOG(LogLevel::Debug, "Trying to write memory which isn't available, changing size of the buffer. "
                                 "Bytes to write: "
                                     << numBytes << ", bufferSize: " << capacity << ", counterWrite: " << writePosition_);
        while (needed >= capacity - static_cast<std::size_t>(writePosition_))
            capacity += growthStep;
        // Tested before the resize: positions and sizes are int32, and on failure the buffer and
        // position stay as they were.
        if (capacity > static_cast<std::size_t>(INT32_MAX))
            return kResultFalse;
        buffer_.resize(capacity, 0);
    }
    if (numBytes > 0)
        std::memcpy(buffer_.data() + writePosition_, data, needed);
    writePosition_ += numBytes;
    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;
    return kResultOk;
}

tresult PLUGIN_API PluginStream::seek(int64, int32, int64*)
{
    JOX_LOG(LogLevel::Info, "Not implemented.");
    return kResultFalse;
}

tresult PLUGIN_API PluginStream::tell(int64*)
{
    JOX_LOG(LogLevel::Info, "Not implemented.");
    return kResultFalse;
}

const char* PluginStream::getData(int32* size) const
{
    if (size != nullptr)
        *size = getSize();
    return buffer_.data();
}

int32 PluginStream::getSize() const
{
    return writePosition_ > 0 ? writePosition_ : static_cast<int32>(buffer_.size());
}

// Changing the size discards the content and leaves zeros; asking for the present size keeps it.
void PluginStream::setCapacity(std::uint32_t n)
{
    JOX_LOG(LogLevel::Info, "Changing buffer size: " << n);
    if (n == buffer_.size())
        return;
    std::vector<char>(n, 0).swap(buffer_);
    readPosition_ = std::min<int32>(readPosition_, static_cast<int32>(n));
    writePosition_ = std::min<int32>(writePosition_, static_cast<int32>(n));
}

tresult PluginStream::rewind()
{
    readPosition_ = 0;
    writePosition_ = 0;
    return kResultOk;
}

// Keeps the capacity. Zeroing removes the old state's tail, which a shorter new one would not
// overwrite.
void PluginStream::clear()
{
    rewind();
    std::fill(buffer_.begin(), buffer_.end(), 0);
}

} // namespace JOX
