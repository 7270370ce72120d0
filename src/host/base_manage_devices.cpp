// The manage application's devices: the rows the window lists, selection,
// device actions and adding devices to the workspace.
#include <host/base_manage_app.h>

#include "stereo_pairs_p.h"

#include <core/connection/connection_entry.h>
#include <core/file/config_reader.h>
#include <core/jox_config_manager.h>
#include <core/logger/log.h>
#include <runtime/iconnection_manager.h>

#include <algorithm>

namespace JOX {

namespace {

// Turns the connection list, the session's stored devices and the set of workspace ids into the
// rows the window shows, and applies what the user does to those rows. Reading starts from
// units(), a fresh copy of the connected units; getDevices keeps those in the workspace and
// appends stored ones that are not connected. addDevice, removeDevice and addConnectedDevices
// change the workspace set and the plug-in manager together, with seenDevices_ recording which
// units the manager was already given. A chassis has to precede its modules in the connection
// list, as the loops remember the last chassis they passed.
constexpr std::uint8_t wholeUnitRow = 255;

// Names a linked pair by both ids, own id first: "Unit" with 12 and 15 becomes "Unit 12/15".
std::string pairName(const std::string& name, std::uint32_t id, std::uint32_t partner)
{
    return name + " " + std::to_string(id) + "/" + std::to_string(partner);
}

} // namespace

// Copies the entries out, so callers can loop over them while devices are added or removed.
// Without a connection manager, or when no list comes back, the result is empty.
std::vector<ConnectionEntry> BaseManageApp::units()
{
    std::vector<ConnectionEntry> out;
    IConnectionManager* connections = getConnectionManager();
    if (connections == nullptr)
        return out;
    std::shared_ptr<ConnectionEntry[]> list;
    std::uint16_t count = 0;
    connections->getConnectedUnits(list, 1, 255, 0xFFFF, count);
    for (std::uint16_t i = 0; list && i < count; ++i)
        out.push_back(list[i]);
    return out;
}

// The plug-in manager's live link wins; the partner stored in the session is used only when there
// is no manager or it knows no link. noDevice means neither source has one.
std::uint32_t BaseManageApp::partnerOf(std::uint32_t id)
{
    IPluginManagerBase* plugins = getPluginManager();
    const std::uint32_t partner = plugins != nullptr ? plugins->getLinkedPartner(id) : noDevice;
    return partner != noDevice ? partner : session_.partnerOf(static_cast<std::int32_t>(id));
}

// Asks the plug-in manager when it holds the device and the device is connected, otherwise reads
// the pairing from the unit's own entry.
bool BaseManageApp::isChannelPaired(const ConnectionEntry& unit, std::uint8_t channel)
{
    // Channels 0 to 127 pass through unchanged; anything from 128 up becomes 250. The 255 that
    // rowOf passes for a whole unit therefore reaches both queries as 250.
    if (channel >= 128)
        channel = 250;
    IPluginManagerBase* plugins = getPluginManager();
    const std::uint32_t id = unit.getElementId();
    if (plugins != nullptr && plugins->hasDevice(id) && plugins->isDeviceConnected(id))
        return plugins->isChannelPaired(id, channel);
    return unit.isUnitPrimaryPaired(channel);
}

// Fills what can be told from one unit alone. Chassis, link and dual mono fields need the whole
// list, so getDevices sets them afterwards.
ManageDeviceRow BaseManageApp::rowOf(const ConnectionEntry& unit)
{
    IPluginManagerBase* plugins = getPluginManager();
    ManageDeviceRow row;
    row.elementId = unit.getElementId();
    row.name = JOXConfigManager::getUnitName(unit.getVendorId(), unit.getHWType(), false, true);
    row.hwType = unit.getHWType();
    row.slot = unit.getSlot();
    row.hasPlugin = plugins != nullptr && plugins->hasDevice(row.elementId);
    row.connected = plugins != nullptr && plugins->isDeviceConnected(row.elementId);
    row.paired = isChannelPaired(unit, wholeUnitRow);
    row.bootloader = unit.getSWStatus() == 0;
    // A unit with software status 0 is shown as being in the bootloader, so its version is not
    // checked and it never counts as a mismatch too.
    row.firmwareMismatch =
        unit.getSWStatus() != 0 && !JOXConfigManager::isVersionValid(unit.getVendorId(), unit.getHWType(),
                                                                      unit.getHWVersion(), unit.getVersion(), true);
    row.stereoLinkable = detail::stereoLinkable(unit.getHWType());
    return row;
}

// Works in two passes, because a pair's higher id can come before or after its lower one in the
// list. The first pass collects the ids to hide, the second builds the rows.
std::vector<ManageDeviceRow> BaseManageApp::getDevices()
{
    IPluginManagerBase* plugins = getPluginManager();
    const std::vector<ConnectionEntry> list = units();
    std::set<std::uint32_t> hidden;
    for (const ConnectionEntry& unit : list) {
        const std::uint32_t id = unit.getElementId();
        // Only units the plug-in manager reports with layout 1 are treated as linked, here and
        // again when the row gets its pair name.
        if (plugins == nullptr || plugins->getDeviceLayout(id) != 1)
            continue;
        const std::uint32_t partner = partnerOf(id);
        if (partner != noDevice && partner < id)
            hidden.insert(id); // the pair is shown once, on its lower id
    }
    auto leftOver = session_.getDevices(false);
    std::vector<ManageDeviceRow> rows;
    std::uint32_t chassis = noDevice;
    for (const ConnectionEntry& unit : list) {
        const std::uint32_t id = unit.getElementId();
        // Runs before the filters below, so a connected unit that is skipped or hidden does not
        // come back as an offline row. What remains in leftOver is stored but not connected.
        leftOver.erase(static_cast<std::int32_t>(id));
        if (workspaceDevices_.count(id) == 0 || hidden.count(id) != 0)
            continue;
        ManageDeviceRow row = rowOf(unit);
        if (unit.getNodeType() == ConnectionEntry::chassisNodeType) {
            chassis = id;
            row.isChassis = true;
        }
        // A chassis names itself as its parent: only other units are its modules.
        if (!row.isChassis && chassis != noDevice && unit.getParentId() == chassis)
            row.inChassis = true;
        // One dual mono unit gives two rows with the same elementId, told apart by channel 0 or 1,
        // each with its own pairing state. Code that acts once per device must allow for the
        // repeated id.
        if (plugins != nullptr && plugins->isDualMono(id)) {
            for (const std::uint8_t half : {std::uint8_t{0}, std::uint8_t{1}}) {
                ManageDeviceRow halfRow = row;
                halfRow.name += half == 0 ? " L" : " R";
                halfRow.channel = half;
                halfRow.paired = isChannelPaired(unit, half);
                rows.push_back(halfRow);
            }
            continue;
        }
        const std::uint32_t partner = plugins != nullptr && plugins->getDeviceLayout(id) == 1 ? partnerOf(id) : noDevice;
        if (partner != noDevice) {
            row.linked = true;
            row.partnerId = partner;
            row.name = pairName(row.name, id, partner);
        }
        rows.push_back(row);
    }
    addOfflineRows(std::move(leftOver), rows);
    return rows;
}

// Appends stored devices that are in the workspace, have readable session data and have a plug-in
// available. Without a plug-in manager none are added. The name comes from the session, as there
// is no connected entry to derive it from.
void BaseManageApp::addOfflineRows(std::map<std::int32_t, std::string> leftOver, std::vector<ManageDeviceRow>& rows)
{
    IPluginManagerBase* plugins = getPluginManager();
    for (const auto& [id, name] : leftOver) {
        std::uint8_t channel = 0, slot = 0;
        std::uint16_t vendor = 0, hwType = 0, hwVersion = 0;
        if (workspaceDevices_.count(static_cast<std::uint32_t>(id)) == 0 ||
            !session_.getDeviceInfo(id, &channel, &vendor, &slot, &hwType, &hwVersion) || plugins == nullptr ||
            !plugins->isPluginAvailable(hwType, hwVersion))
            continue;
        ManageDeviceRow row;
        row.elementId = static_cast<std::uint32_t>(id);
        row.name = name;
        row.hwType = hwType;
        row.offline = true;
        row.stereoLinkable = detail::stereoLinkable(hwType);
        const std::uint32_t partner = session_.partnerOf(id);
        if (partner != noDevice) {
            // As with connected pairs, the lower id stands for both: of 12 and 15, 12 gets the row
            // "12/15" and 15 is skipped.
            if (partner < row.elementId)
                continue;
            row.linked = true;
            row.partnerId = partner;
            row.name = pairName(row.name, row.elementId, partner);
        }
        rows.push_back(row);
    }
}

// A detached device gets its own window focused and the main plug-in area hidden; any other is
// shown in the main area. For a dual mono unit the chosen half is remembered, so autoLinkDualUnits
// can show the same half again.
void BaseManageApp::selectDevice(std::uint32_t id, std::uint8_t channel)
{
    const std::uint32_t previous = selectedId_;
    if (isDetached(id)) {
        hidePluginHost();
        focusDetachedWindow(id);
        selectedId_ = id;
    } else {
        IPluginManagerBase* plugins = getPluginManager();
        if (plugins != nullptr && plugins->isDualMono(id)) {
            dualMonoChannel_[id] = channel;
            JOX_LOG(LogLevel::Info, "BaseManageApp: dual mono device selected: " << id << " VID=" << int{channel});
        }
        selectedId_ = id;
        JOX_LOG(LogLevel::Info, "BaseManageApp: device selected: " << id << " vid=" << int{channel});
        showPluginForDevice(id, channel);
    }
    // Choosing the other half of the selected dual mono unit leaves the id unchanged, so the
    // plug-in is shown for the new channel without a full refresh.
    if (selectedId_ != previous)
        refreshPluginView();
}

std::map<std::uint32_t, std::string> BaseManageApp::getParameterNames(std::uint32_t id)
{
    IPluginManagerBase* plugins = getPluginManager();
    return plugins != nullptr ? plugins->getParameterNames(id) : std::map<std::uint32_t, std::string>();
}

// Switching off only clears the flag and disconnects nothing. Switching on also connects the
// listed devices that have a plug-in but are not connected.
void BaseManageApp::setAutoConnect(bool on)
{
    autoConnect_ = on;
    IPluginManagerBase* plugins = getPluginManager();
    if (!on || plugins == nullptr)
        return;
    // The connection call is a toggle, and the two rows of a dual mono unit share an id. Without
    // this set the second row would undo the first.
    std::set<std::uint32_t> toggled;
    for (const ManageDeviceRow& row : getDevices())
        if (row.hasPlugin && !row.connected && toggled.insert(row.elementId).second)
            plugins->toggleDeviceConnection(row.elementId);
}

// Gives the id itself, then the connected units that name it as parent. A chassis is its own
// parent, so the id is excluded in the loop to keep it from appearing twice.
std::vector<std::uint32_t> BaseManageApp::withModules(std::uint32_t id)
{
    std::vector<std::uint32_t> targets{id};
    for (const ConnectionEntry& unit : units())
        if (unit.getParentId() == id && unit.getElementId() != id)
            targets.push_back(unit.getElementId());
    return targets;
}

// Drops everything kept under the id. Clearing seenDevices_ lets addConnectedDevices hand the unit
// to the plug-in manager again, and clearing dualMonoState_ makes the next sync treat it as new.
void BaseManageApp::removeDevice(std::uint32_t id)
{
    JOX_LOG(LogLevel::Info, "BaseManageApp: delete device ID " << id);
    workspaceDevices_.erase(id);
    if (IPluginManagerBase* plugins = getPluginManager())
        plugins->destroyProvider(id);
    seenDevices_.erase(id);
    session_.removeChunks(static_cast<std::int32_t>(id));
    dualMonoState_.erase(id);
    dualMonoChannel_.erase(id);
    // The selection is emptied before the hook runs, so the hook no longer sees the removed id as
    // selected.
    if (selectedId_ == id) {
        selectedId_ = noDevice;
        onSelectedDeviceRemoved();
    }
}

void BaseManageApp::deviceAction(std::uint32_t id, const std::string& action)
{
    // Both words run the same toggle, so the device's present state decides the direction.
    if (action == "connect" || action == "disconnect") {
        JOX_LOG(LogLevel::Info, "BaseManageApp: toggle connection for device ID " << id);
        if (IPluginManagerBase* plugins = getPluginManager())
            plugins->toggleDeviceConnection(id);
    } else if (action == "delete" || action == "remove") {
        // The targets are collected before the first removal, so taking out a chassis does not
        // disturb the walk over its modules.
        for (const std::uint32_t target : withModules(id))
            removeDevice(target);
    } else {
        JOX_LOG(LogLevel::Warning, "BaseManageApp: unknown action '" << action << "' for ID " << id);
    }
}

std::vector<ManageDeviceRow> BaseManageApp::getAvailableDevices()
{
    std::set<std::uint32_t> listed;
    for (const ManageDeviceRow& row : getDevices())
        listed.insert(row.elementId);
    IPluginManagerBase* plugins = getPluginManager();
    std::vector<ManageDeviceRow> rows;
    std::uint32_t chassis = noDevice;
    for (const ConnectionEntry& unit : units()) {
        const bool isChassis = unit.getNodeType() == ConnectionEntry::chassisNodeType;
        // Set before the listed check, so modules of a chassis that is already in the workspace
        // are still marked as being inside it.
        if (isChassis)
            chassis = unit.getElementId();
        if (listed.count(unit.getElementId()) != 0)
            continue;
        // A chassis is offered even without a plug-in of its own; other units need one.
        if (!isChassis && (plugins == nullptr || !plugins->isPluginAvailable(unit.getHWType(), unit.getHWVersion())))
            continue;
        ManageDeviceRow row;
        row.elementId = unit.getElementId();
        row.name = JOXConfigManager::getUnitName(unit.getVendorId(), unit.getHWType(), false, true);
        row.hwType = unit.getHWType();
        row.slot = unit.getSlot();
        row.isChassis = isChassis;
        row.inChassis = !isChassis && chassis != noDevice && unit.getParentId() == chassis;
        rows.push_back(row);
    }
    return rows;
}

// Adds the unit and, for a chassis, its connected modules. Without a plug-in manager nothing is
// recorded, so the workspace holds no device that was never handed over.
void BaseManageApp::addDevice(std::uint32_t id, bool defaultMode, bool connect)
{
    JOX_LOG(LogLevel::Info, "BaseManageApp: addDevice ID=" << id << " default=" << defaultMode
                                                           << " connect=" << connect);
    IPluginManagerBase* plugins = getPluginManager();
    if (plugins == nullptr)
        return;
    // This is a setting of the plug-in manager, not of one call. It must go back to true after the
    // loop, or later automatic adds would inherit this choice.
    plugins->setConnectOnAdd(connect);
    for (const std::uint32_t target : withModules(id)) {
        JOX_LOG(LogLevel::Info, "BaseManageApp: adding device ID " << target);
        workspaceDevices_.insert(target);
        plugins->addDevice(target, getConnectionManager(), defaultMode);
        seenDevices_.insert(target);
        // Comes after the device is added, since the settings are written into the parameters the
        // plug-in manager gives for it.
        if (mirrorMode_)
            restoreMirrorGuiState(target);
    }
    plugins->setConnectOnAdd(true);
}

bool BaseManageApp::isMirrorEnabled()
{
    return ConfigReader::getInstance()->getInt("core/MIRROR", false, ConfigSource::User) != 0;
}

// Does nothing unless both managers exist, automatic adding is on and a session is open. Units may
// enter the workspace on each run, but each is handed to the plug-in manager only when first seen.
void BaseManageApp::addConnectedDevices()
{
    IConnectionManager* connections = getConnectionManager();
    IPluginManagerBase* plugins = getPluginManager();
    if (connections == nullptr || plugins == nullptr || !autoAdd_ || !sessionOpen_)
        return;
    const std::size_t listed = workspaceDevices_.size();
    std::uint32_t chassis = noDevice;
    for (const ConnectionEntry& unit : units()) {
        const std::uint32_t id = unit.getElementId();
        const bool available = plugins->isPluginAvailable(unit.getHWType(), unit.getHWVersion());
        if (unit.getNodeType() == ConnectionEntry::chassisNodeType) {
            chassis = id;
            if (available)
                workspaceDevices_.insert(id);
        } else if (available) {
            workspaceDevices_.insert(id);
            // An available module brings its chassis along: chassis 10 without a plug-in and
            // module 11 with one give a workspace of 10 and 11.
            if (chassis != noDevice && unit.getParentId() == chassis)
                workspaceDevices_.insert(chassis);
        }
        if (seenDevices_.insert(id).second)
            plugins->addDevice(id, connections, false);
    }
    plugins->syncDevices(connections, false, &workspaceDevices_);
    if (mirrorMode_)
        restoreAllMirrorGuiState();
    // The loop only inserts, so a changed size is enough to tell that a device was added and the
    // window needs telling.
    if (workspaceDevices_.size() != listed)
        notifyViewChanged();
}

} // namespace JOX
