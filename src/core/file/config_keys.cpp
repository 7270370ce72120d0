/*
 * Supplies one constant table of configuration keys, each with its default as text and a flag that
 * says whether seeding may copy it into the user's file. ConfigReader uses it in two ways:
 * getDefaultValue looks for an exact key and takes the first match, while seedUserFile only asks
 * whether a stored key contains a table key whose flag is set.
 */
#include <core/file/config_keys.h>

namespace JOX::ConfigKeys {

const std::vector<KeyInfo>& allKeys()
{
    // Built once, on the first call; threads that arrive meanwhile wait until it is complete. The
    // vector is static and const, so callers may keep the returned reference. An empty default, as
    // for WorkspaceName, cannot be told from an unknown key, since getDefaultValue returns empty
    // text for both.
    static const std::vector<KeyInfo> keys = {
        {LogsLevel, "3", true},
        {LogsDiagnostics, "0", true},
        {LogsUsb, "0", false},
        {LogsFormat, "%Message%", false},
        {LogsFilesNumber, "10", true},
        {LogsRotationSize, "10485760", false},
        {LogsOneLevelMode, "0", false},
        {CoreMaxElementId, "10000000", false},
        {CoreMultiBuffer, "0", false},
        {CoreProtocolsUsb, "1", true},
        {CoreProtocolsMidi, "1", true},
        {CoreProtocolsUdp, "1", true},
        {CoreMemorySync, "0", true},
        {CorePresetMaster, "0", true},
        {CoreVersionCheck, "", true},
        {CoreTimerType, "", true},
        {CoreNewVersionCheck, "1", true},
        {CoreManageExternalWindow, "0", false},
        {CoreMirror, "0", false},
        {CoreResizeScreenAnchor, "1", false},
        {CoreVexoBlackList, "", true},
        {CoreVexoWhiteList, "", true},
        {CoreConfigBanks, "", true},
        {CoreHuiServerMode, "", true},
        {CoreHuiServerMediator, "", true},
        {CoreHuiSelectToVexo, "0", true},
        {CoreHuiServerToggleMidi, "", true},
        {CoreCextServerToggleFunction, "", true},
        {CoreHuiServerMidiLearn, "", true},
        {NetworkEndpoint, "", true},
        {NetworkPort, "9020", true},
        {NetworkServicePort, "50166", true},
        {NetworkClientDirect, "", true},
        {NetworkClientService, "", true},
        {NetworkUdpDiscoveryStatus, "1", true},
        {NetworkUdpDiscoveryTimeout, "1500", true},
        {NetworkUdpDiscoveryRefresh, "3000", true},
        {NetworkUdpDiscoveryBlLocal, "", true},
        {NetworkUdpDiscoveryBlRemote, "", true},
        {NetworkUdpDiscoveryBlRemoteState, "1", true},
        {NetworkRefreshConnection, "10000", false},
        {NetworkHeartbeats, "0", false},
        {NetworkTimeoutGeneric, "1000", false},
        {NetworkTimeoutConnection, "1500", false},
        {NetworkTimeoutPair, "10000", false},
        {WorkspaceName, "", true},
        {NetworkMultibufferBytes, "", false},
        {NetworkMultibufferWindowMs, "", false},
        {NetworkMultibufferSleepMs, "", false},
    };
    return keys;
}

} // namespace JOX::ConfigKeys
