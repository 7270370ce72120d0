/*
 * Names the configuration settings as relative element paths and declares the table that pairs
 * them with a default text and a seeding flag. ConfigReader's root "/jox-config/" goes in front,
 * so "network/timeout/pair" stands for "/jox-config/network/timeout/pair". The strings are part of
 * the file format: after a spelling change, values already saved under the old path are no longer
 * found.
 */
#pragma once
// The configuration keys: paths of element names below "/jox-config/".

#include <string>
#include <vector>

namespace JOX::ConfigKeys {

// No leading slash, because the root prefix already ends with one.
inline constexpr const char* LogsLevel = "logs/level";
inline constexpr const char* LogsDiagnostics = "logs/diagnostics";
inline constexpr const char* LogsUsb = "logs/usb";
inline constexpr const char* LogsFormat = "logs/format";
inline constexpr const char* LogsFilesNumber = "logs/files_number";
inline constexpr const char* LogsRotationSize = "logs/rotation-size";
inline constexpr const char* LogsOneLevelMode = "logs/one-level-mode";
inline constexpr const char* CoreMaxElementId = "core/max-element-id";
inline constexpr const char* CoreMultiBuffer = "core/multi-buffer";
// Each '/' opens one more element level, so this key and the next two are siblings inside one
// "protocols" element.
inline constexpr const char* CoreProtocolsUsb = "core/protocols/usb";
inline constexpr const char* CoreProtocolsMidi = "core/protocols/midi";
inline constexpr const char* CoreProtocolsUdp = "core/protocols/udp";
inline constexpr const char* CoreMemorySync = "core/memory-sync";
inline constexpr const char* CorePresetMaster = "core/preset-master";
inline constexpr const char* CoreVersionCheck = "core/version_check";
inline constexpr const char* CoreTimerType = "core/timer-type";
inline constexpr const char* CoreNewVersionCheck = "core/new_version_check";
inline constexpr const char* CoreManageExternalWindow = "core/manage-external-window";
// XML element names are case-sensitive, so the capitals are part of the key and "core/mirror"
// would name a different element.
inline constexpr const char* CoreMirror = "core/MIRROR";
inline constexpr const char* CoreResizeScreenAnchor = "core/resize-screen-anchor";
// Hyphens and underscores are both significant and are mixed within keys, so use the constant
// instead of retyping the path.
inline constexpr const char* CoreVexoBlackList = "core/vexo-black_list";
inline constexpr const char* CoreVexoWhiteList = "core/vexo-white-list";
inline constexpr const char* CoreConfigBanks = "core/config-banks";
inline constexpr const char* CoreHuiServerMode = "core/hui_server_mode";
inline constexpr const char* CoreHuiServerMediator = "core/hui_server_mediator";
inline constexpr const char* CoreHuiSelectToVexo = "core/hui_select_to_vexo";
inline constexpr const char* CoreHuiServerToggleMidi = "core/hui_server_toggle_midi";
inline constexpr const char* CoreCextServerToggleFunction = "core/cext_server_toggle_function";
inline constexpr const char* CoreHuiServerMidiLearn = "core/hui_server_midi_learn";
inline constexpr const char* NetworkEndpoint = "network/endpoint";
inline constexpr const char* NetworkPort = "network/port";
inline constexpr const char* NetworkServicePort = "network/service-port";
inline constexpr const char* NetworkClientDirect = "network/client-direct";
inline constexpr const char* NetworkClientService = "network/client-service";
inline constexpr const char* NetworkUdpDiscoveryStatus = "network/udp-discovery-status";
inline constexpr const char* NetworkUdpDiscoveryTimeout = "network/udp-discovery-timeout";
inline constexpr const char* NetworkUdpDiscoveryRefresh = "network/udp-discovery-refresh";
inline constexpr const char* NetworkUdpDiscoveryBlLocal = "network/udp-discovery-bl-local";
inline constexpr const char* NetworkUdpDiscoveryBlRemote = "network/udp-discovery-bl-remote";
// The previous key is a textual prefix of this one, yet both are separate sibling elements; match
// whole path parts, not string prefixes.
inline constexpr const char* NetworkUdpDiscoveryBlRemoteState = "network/udp-discovery-bl-remote-state";
inline constexpr const char* NetworkRefreshConnection = "network/refresh-connection";
inline constexpr const char* NetworkHeartbeats = "network/heartbeats";
inline constexpr const char* NetworkTimeoutGeneric = "network/timeout/generic";
inline constexpr const char* NetworkTimeoutConnection = "network/timeout/connection";
inline constexpr const char* NetworkTimeoutPair = "network/timeout/pair";
inline constexpr const char* WorkspaceName = "workspace/name";
// This and the next two share a "multibuffer" element under "network", unrelated by path to
// "core/multi-buffer".
inline constexpr const char* NetworkMultibufferBytes = "network/multibuffer/bytes";
inline constexpr const char* NetworkMultibufferWindowMs = "network/multibuffer/window-ms";
inline constexpr const char* NetworkMultibufferSleepMs = "network/multibuffer/sleep-ms";

/// One row of the key table.
struct KeyInfo {
    const char* key;
    // Kept as text even for numeric settings; ConfigReader::getInt converts what it reads like
    // atoi, so a text without leading digits gives 0.
    const char* defaultValue;
    // User reads look in the user file first, so a seeded copy is found before the fallback to the
    // main file comes into play.
    bool seeded; ///< copied from the main file into the user file at start-up
};

/// Every known key with its built-in default, in table order.
const std::vector<KeyInfo>& allKeys();

} // namespace JOX::ConfigKeys
