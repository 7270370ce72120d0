#pragma once

#include <cstdint>
#include <map>

namespace JOX {

/// Virtual channel ids with a reserved meaning.
namespace VirtualChannel {
inline constexpr std::uint8_t All = 249; ///< every channel
inline constexpr std::uint8_t Any = 250; ///< the unit as a whole (queries only)
} // namespace VirtualChannel

/// Per-virtual-channel pairing, primary pairing and priority of a
/// multichannel unit. A value type without a lock.
class ConnectionMultiChannel {
public:
    static constexpr std::int32_t defaultPriority = 40;

    virtual bool isPaired(std::uint8_t vid) const;
    virtual void setPaired(std::uint8_t vid, bool state);
    virtual void setPriority(std::uint8_t vid, std::int32_t priority);
    virtual std::int32_t getPriority(std::uint8_t vid) const;
    virtual bool isPrimaryPaired(std::uint8_t vid) const;
    virtual void setPrimaryPaired(std::uint8_t vid, bool state);

protected:
    ConnectionMultiChannel() = default;
    ConnectionMultiChannel(const ConnectionMultiChannel&) = default;
    ConnectionMultiChannel& operator=(const ConnectionMultiChannel&) = default;
    ~ConnectionMultiChannel() = default; // never deleted through this base

private:
    std::map<std::uint8_t, bool> paired_;
    std::map<std::uint8_t, bool> primaryPaired_;
    std::map<std::uint8_t, std::int32_t> priority_;
};

} // namespace JOX
