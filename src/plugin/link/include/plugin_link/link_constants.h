#pragma once
// Numbers of the unit link: connection states, virtual ids and markers.

#include <cstdint>

namespace JOX {

/// States of a master's link (the hidden state parameter's values).
namespace ConnectionState {
inline constexpr std::int32_t CONNECTION_ACTIVE = 0;
inline constexpr std::int32_t RECONNECTING = 1;
inline constexpr std::int32_t CONNECTING = 2;
inline constexpr std::int32_t CONNECTION_FAILED = 3;
inline constexpr std::int32_t CONNECTION_CLOSED = 4;
inline constexpr std::int32_t CONNECTION_NONE = 5;
} // namespace ConnectionState

namespace LinkIds {
/// Element and connection ids: none.
inline constexpr std::uint32_t None = 65530;
/// Also "none" when set through the connection-id parameter.
inline constexpr std::uint32_t NoneAlt1 = 65531;
inline constexpr std::uint32_t NoneAlt2 = 65532;
inline constexpr std::uint8_t WholeUnit = 250;  ///< vid: the unit (or both units of a stereo pair)
inline constexpr std::uint8_t AllChannels = 249;
inline constexpr std::uint8_t NoVid = 254;
inline constexpr std::uint8_t UnitWide = 0;     ///< vid of a unit-wide parameter
inline constexpr std::uint8_t NoSlot = 255;
inline constexpr std::uint8_t NoActiveSetup = 255;
inline constexpr std::uint8_t NoTag = 255;

inline bool isNone(std::uint32_t id) { return id == None || id == NoneAlt1 || id == NoneAlt2; }
} // namespace LinkIds

/// Plug-in types of the controller.
namespace PluginTypes {
inline constexpr std::uint32_t Mono = 0;
inline constexpr std::uint32_t Stereo = 1;
inline constexpr std::uint32_t StereoSingle = 2;
inline constexpr std::uint32_t QuadChannel = 4;
inline constexpr std::uint32_t Multichannel = 5;
} // namespace PluginTypes

} // namespace JOX
