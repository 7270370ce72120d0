#pragma once
// The in-memory byte stream through which the host programs move a hosted
// plug-in's state: the plug-in's get-state call appends to it, its set-state
// call reads it back, and the session files store its bytes.

#include <vst3/ibstream.h>

#include <cstdint>
#include <vector>

namespace JOX {

/// A growable buffer behind the plug-in stream interface: sequential reads
/// up to the capacity, appending writes, no seek. Reference-counted (starts
/// at 1, the creator's); the last release deletes it. One thread at a time.
class PluginStream : public Steinberg::IBStream {
public:
    static constexpr std::uint32_t initialCapacity = 2048;
    static constexpr std::uint32_t growthStep = 512;

    PluginStream();
    virtual ~PluginStream();
    PluginStream(const PluginStream&) = delete;
    PluginStream& operator=(const PluginStream&) = delete;

    /// Offers no interface: null and kResultFalse.
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    /// Reads up to the capacity (not the written length): what lies past it
    /// is cut with a WARNING; nothing left to read is kResultFalse.
    Steinberg::tresult PLUGIN_API read(void* data, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
    /// Appends, growing the buffer in 512-byte steps so that some room stays
    /// free after the data. A negative count is kInvalidArgument.
    Steinberg::tresult PLUGIN_API write(void* data, Steinberg::int32 numBytes,
                                        Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override;

    /// The buffer and its reported length: the written length when anything
    /// was written, else the whole capacity.
    const char* getData(Steinberg::int32* size) const;
    /// The buffer to fill directly (a session being read); getSize bytes.
    char* getWritableData() { return buffer_.data(); }
    Steinberg::int32 getSize() const;
    std::uint32_t capacity() const { return static_cast<std::uint32_t>(buffer_.size()); }
    /// A new zeroed buffer of `n` bytes when `n` differs from the capacity.
    void setCapacity(std::uint32_t n);
    /// Both positions back to 0; the bytes stay.
    Steinberg::tresult rewind();
    /// `rewind`, then every byte zero.
    void clear();

private:
    std::uint32_t refCount_ = 1;
    Steinberg::int32 readPosition_ = 0;
    Steinberg::int32 writePosition_ = 0;
    std::vector<char> buffer_;
};

} // namespace JOX
