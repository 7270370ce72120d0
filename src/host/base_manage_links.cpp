// The manage application's stereo pairs: link and unlink requests of the
// window, link candidates, and in a mirror session the following of the
// units' own pairing state.
#include <host/base_manage_app.h>

#include "stereo_pairs_p.h"

#include <core/connection/connection_entry.h>
#include <core/logger/log.h>
#include <runtime/iconnection_manager.h>

namespace JOX {

namespace {

// Joins and separates stereo pairs, on request of the window or, in a mirror session, by following
// what the units report. The manual calls close the editors and clear the selection before the
// plug-in manager changes a pair. The automatic pass takes one snapshot of the units, links new
// pairs, then unlinks lost ones, with autoLinkedDevices_ holding only the ids it linked itself.
// Dual mono changes are found by comparing each unit with the state kept in dualMonoState_. The
// slot value here marks an entry that cannot be put in order by slot.
constexpr std::uint8_t noSlot = 254;

} // namespace

// True when exactly one of channels 0 and 1 is paired. Both paired, both free, or a single channel
// count as stereo.
bool isDualMonoUnit(const ConnectionEntry& unit)
{
    return unit.getChannelCount() > 1 && unit.isUnitPaired(0) != unit.isUnitPaired(1);
}

void BaseManageApp::requestLink(std::uint32_t id)
{
    linkSourceId_ = id;
    JOX_LOG(LogLevel::Info, "BaseManageApp: link requested for ID " << id);
}

void BaseManageApp::requestUnlink(std::uint32_t id)
{
    linkSourceId_ = noDevice;
    JOX_LOG(LogLevel::Info, "BaseManageApp: unlink requested for ID " << id);
}

// Empty unless the device is connected and of a linkable type. Rows must have the same hardware
// type, and linkability depends on that type alone, so it is not tested again per row.
std::vector<ManageDeviceRow> BaseManageApp::getLinkCandidates(std::uint32_t id)
{
    std::vector<ManageDeviceRow> candidates;
    IConnectionManager* connections = getConnectionManager();
    std::shared_ptr<ConnectionEntry> entry;
    if (connections == nullptr || !connections->getConnectionEntry(entry, id) || !entry ||
        !detail::stereoLinkable(entry->getHWType()))
        return candidates;
    for (const ManageDeviceRow& row : getDevices())
        if (row.elementId != id && !row.linked && row.hwType == entry->getHWType())
            candidates.push_back(row);
    return candidates;
}

// Editors and detached windows of both units are closed first, so none is open while the pair
// changes. They stay closed if linking fails; only success refreshes the view.
void BaseManageApp::linkStereoPair(std::uint32_t sourceId, std::uint32_t targetId)
{
    IConnectionManager* connections = getConnectionManager();
    IPluginManagerBase* plugins = getPluginManager();
    if (connections == nullptr || plugins == nullptr)
        return;
    requestLink(sourceId);
    closeDetachedWindowOf(sourceId);
    closeDetachedWindowOf(targetId);
    hidePluginHost();
    plugins->closeEditor();
    selectedId_ = noDevice;
    std::uint32_t left = sourceId;
    std::uint32_t right = targetId;
    std::shared_ptr<ConnectionEntry> source;
    std::shared_ptr<ConnectionEntry> target;
    // Source in slot 7 and target in slot 3 makes the target the left unit. With equal slots, a
    // missing entry or slot 254 on either side, the source stays left.
    if (connections->getConnectionEntry(source, sourceId) && source && connections->getConnectionEntry(target, targetId) &&
        target && source->getSlot() != noSlot && target->getSlot() != noSlot && source->getSlot() > target->getSlot())
        std::swap(left, right); // the lower slot is the left unit
    if (plugins->linkStereoPair(connections, sourceId, left, right))
        refreshPluginView();
}

void BaseManageApp::unlinkStereoPair(std::uint32_t id)
{
    IPluginManagerBase* plugins = getPluginManager();
    if (plugins == nullptr)
        return;
    // Read while the link still exists, as the partner's detached window has to be closed too.
    const std::uint32_t partner = plugins->getLinkedPartner(id);
    closeDetachedWindowOf(id);
    if (partner != noDevice)
        closeDetachedWindowOf(partner);
    hidePluginHost();
    plugins->closeEditor();
    selectedId_ = noDevice;
    if (IConnectionManager* connections = getConnectionManager())
        plugins->unlinkStereoPair(connections, id);
    requestUnlink(id);
    refreshPluginView();
}

// Works only in a mirror session and switches a plug-in just when its unit's state differs from
// the last one seen.
void BaseManageApp::syncDualMonoStates()
{
    IPluginManagerBase* plugins = getPluginManager();
    if (!mirrorMode_ || getConnectionManager() == nullptr || plugins == nullptr)
        return;
    bool changed = false;
    for (const ConnectionEntry& unit : units()) {
        if (unit.getNodeType() == ConnectionEntry::chassisNodeType || unit.getChannelCount() <= 1)
            continue;
        const std::uint32_t id = unit.getElementId();
        const bool dual = isDualMonoUnit(unit);
        auto known = dualMonoState_.find(id);
        // A unit not seen before counts as stereo. A new stereo unit thus causes no switch, while
        // a new one with only channel 0 paired goes to dual mono at once.
        if ((known != dualMonoState_.end() && known->second) == dual)
            continue;
        JOX_LOG(LogLevel::Info, "BaseManageApp: dual mono state changed for element " << id << " -> "
                                                                                      << (dual ? "DUAL" : "STEREO"));
        dualMonoState_[id] = dual;
        if (dual) {
            plugins->switchToDualMono(id, unit.getHWType(), unit.getHWVersion());
        } else {
            plugins->switchToStereo(id, unit.getHWType(), unit.getHWVersion());
            // In stereo there is no chosen half, so the remembered channel is dropped.
            dualMonoChannel_.erase(id);
        }
        changed = true;
    }
    if (changed)
        refreshPluginView();
}

bool BaseManageApp::linkNewPairs(const std::vector<ConnectionEntry>& list)
{
    IPluginManagerBase* plugins = getPluginManager();
    bool changed = false;
    for (const ConnectionEntry& unit : list) {
        const std::uint32_t id = unit.getElementId();
        const std::uint32_t partner = unit.getStereoPartnerId();
        // Each pair is handled once, from its lower id: with 21 and 22, unit 22 is skipped because
        // its partner is smaller. The lower id becomes source and left unit.
        if (partner == noDevice || partner < id || autoLinkedDevices_.count(id) != 0 ||
            autoLinkedDevices_.count(partner) != 0)
            continue;
        JOX_LOG(LogLevel::Info, "STEREO_LINK: auto-linking dual unit stereo pair: " << id << " + " << partner);
        // The ids are recorded only on success, so a failed link is tried again on the next pass.
        if (plugins->linkStereoPair(getConnectionManager(), id, id, partner)) {
            autoLinkedDevices_.insert(id);
            autoLinkedDevices_.insert(partner);
            changed = true;
        }
    }
    return changed;
}

// Undoes links made by linkNewPairs whose units no longer report a pairing. Links made by hand are
// not in autoLinkedDevices_ and stay untouched. The caller has already checked both managers.
bool BaseManageApp::unlinkLostPairs(const std::set<std::uint32_t>& pairable)
{
    IPluginManagerBase* plugins = getPluginManager();
    bool changed = false;
    // The loop walks a copy because it erases from the member set. If 21 and 22 are both lost,
    // handling 21 also erases 22, and the second test then skips 22 in the copy.
    const std::set<std::uint32_t> linked = autoLinkedDevices_;
    for (const std::uint32_t id : linked) {
        if (pairable.count(id) != 0 || autoLinkedDevices_.count(id) == 0)
            continue;
        const std::uint32_t partner = plugins->getLinkedPartner(id);
        autoLinkedDevices_.erase(id);
        // The link is already gone, so forgetting the id is all that is left to do.
        if (partner == noDevice)
            continue;
        JOX_LOG(LogLevel::Info, "STEREO_LINK: auto-unlinking dual unit: " << id);
        plugins->unlinkStereoPair(getConnectionManager(), id);
        autoLinkedDevices_.erase(partner);
        changed = true;
    }
    return changed;
}

void BaseManageApp::autoLinkDualUnits()
{
    // The running flag stops a nested call, for instance one reached through a refresh, from
    // linking over a half-finished pass.
    if (!mirrorMode_ || getConnectionManager() == nullptr || getPluginManager() == nullptr || autoLinkRunning_)
        return;
    autoLinkRunning_ = true;
    const std::vector<ConnectionEntry> list = units();
    std::set<std::uint32_t> pairable;
    for (const ConnectionEntry& unit : list)
        if (unit.getNodeType() != ConnectionEntry::chassisNodeType && unit.getChannelCount() < 2 &&
            detail::stereoLinkable(unit.getHWType()) && unit.getStereoPartnerId() != noDevice) {
            // Both ids go in even if only one side reports the pairing, so a pair is kept as long
            // as either unit still names the other.
            pairable.insert(unit.getElementId());
            pairable.insert(unit.getStereoPartnerId());
        }
    // Both results are stored before they are tested; calling the functions inside the condition
    // would skip unlinking whenever something was linked.
    const bool linked = linkNewPairs(list);
    const bool unlinked = unlinkLostPairs(pairable);
    if (linked || unlinked) {
        refreshPluginView();
        if (selectedId_ != noDevice) {
            // Shows the selected device again with the half chosen earlier, or channel 0 when none
            // is remembered.
            auto channel = dualMonoChannel_.find(selectedId_);
            showPluginForDevice(selectedId_, channel != dualMonoChannel_.end() ? channel->second : 0);
        }
    }
    autoLinkRunning_ = false;
}

} // namespace JOX
