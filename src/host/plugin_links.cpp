// Stereo links and dual-mono splits: which plug-ins stand for which units,
// with their values carried over through snapshots of their containers.
#include <host/vst3_plugin_manager.h>

#include <host/plugin_provider.h>

#include <core/connection/connection_entry.h>
#include <core/logger/log.h>
#include <core/logger/scope_logger.h>
#include <plugin_controller/iplugin_controller.h>
#include <plugin_model/iparam_container.h>
#include <runtime/iconnection_manager.h>

namespace JOX {

using Steinberg::Vst::PluginMode::Mono;
using Steinberg::Vst::PluginMode::NotChosen;
using Steinberg::Vst::PluginMode::Stereo;

namespace {

// Accepts null and passes it on at each step, so the result of createPlugin can be handed in
// unchecked. A non-null container also proves that the provider has a controller.
IParamContainer* containerOf(VST3PluginManager::Provider* provider)
{
    IPluginController* own = provider != nullptr ? provider->getJOXPluginController() : nullptr;
    return own != nullptr ? own->getParamContainer() : nullptr;
}

// The caller owns the clone, so the values can still be read after the provider they came from has
// been released.
std::unique_ptr<IParamContainer> snapshotOf(VST3PluginManager::Provider* provider)
{
    IParamContainer* container = containerOf(provider);
    return container != nullptr ? container->clone() : nullptr;
}

} // namespace

// A split unit has its plug-ins entered by channel, a normal one has a single entry under
// wholeUnit. Entries for channels 0 and 1 give true, and so does a lone entry for channel 1, as
// when createHalf could make only one half. A single wholeUnit entry gives false.
bool VST3PluginManager::isDualMono(std::uint32_t id) const
{
    auto found = providers_.find(id);
    if (found == providers_.end() || found->second.empty())
        return false;
    if (found->second.size() >= 2)
        return true;
    return found->second.begin()->first != wholeUnit;
}

// No separate record of links is searched: two units are linked when their entries hold the same
// provider pointer, which is how replaceWithStereo enters the plug-in. Code that enters one
// provider under two ids therefore creates a link as far as this method can tell.
std::uint32_t VST3PluginManager::getLinkedPartner(std::uint32_t id) const
{
    const Provider* provider = findFirstProvider(id);
    if (provider == nullptr)
        return noUnit;
    for (const auto& [other, channels] : providers_) {
        // The unit's own entry holds the provider too and would otherwise be found as its own
        // partner.
        if (other == id)
            continue;
        for (const auto& [channel, held] : channels)
            if (held == provider)
                return other;
    }
    return noUnit;
}

// Gatekeeper for linking and unlinking. A true result guarantees that both ids have a provider and
// that both providers share a mode other than the target; replaceWithStereo relies on this and
// uses the providers without a null check.
bool VST3PluginManager::validatePlugins(int targetMode, std::uint32_t idA, std::uint32_t idB)
{
    Provider* a = findFirstProvider(idA);
    Provider* b = findFirstProvider(idB);
    if (a == nullptr || b == nullptr) {
        JOX_LOG(LogLevel::Error, "Trying to switch plugin which doesn't have any instance yet!");
        return false;
    }
    if (a->mode() != b->mode()) {
        JOX_LOG(LogLevel::Error, "Units have assigned different plugin types, this operation will be ignored.");
        return false;
    }
    if (targetMode == a->mode()) {
        JOX_LOG(LogLevel::Info, "Same mode requested - operation will be ignored.");
        return false;
    }
    // Only plug-ins that are stereo now need their settings compared; going from mono to stereo
    // passes here.
    if (a->mode() != Stereo)
        return true;
    IPluginController* ownA = a->getJOXPluginController();
    IPluginController* ownB = b->getJOXPluginController();
    if (ownA == nullptr || ownB == nullptr) {
        JOX_LOG(LogLevel::Error, "Can't get controller!");
        return false;
    }
    // Both parameters must agree between the two plug-ins. When unlinkStereoPair calls, both ids
    // lead to the same provider, so it is compared with itself.
    if (ownA->getParamPlain(101) == ownB->getParamPlain(101) && ownA->getParamPlain(108) == ownB->getParamPlain(108))
        return true;
    JOX_LOG(LogLevel::Error, "Configuration of stereo plugin doesn't match between plug-in instances! This operation "
                             "will terminate.");
    return false;
}

// Rebuilds the plug-ins of two units from scratch. Unlike replaceWithStereo and replaceWithMonos
// it takes no snapshot, so no parameter values are carried over here.
bool VST3PluginManager::createRelatedPlugins(std::uint16_t hwType, std::uint16_t hwVersion, int mode,
                                             std::uint32_t idA, std::uint32_t idB)
{
    JOX_TRACE_SCOPE("JOX::VST3PluginManager::createRelatedPlugins", LogLevel::Info);
    // Every plug-in of both units goes, editors first.
    releaseDevice(idA);
    providers_.erase(idA);
    releaseDevice(idB);
    providers_.erase(idB);
    if (mode == Mono) {
        if (Provider* a = host_->createPlugin(hwType, hwVersion, Mono))
            enter(idA, wholeUnit, a);
        if (Provider* b = host_->createPlugin(hwType, hwVersion, Mono))
            enter(idB, wholeUnit, b);
    } else if (mode == Stereo) {
        if (Provider* s = host_->createPlugin(hwType, hwVersion, Stereo)) {
            // unlinkStereoPair later reads these two ids to find the units behind the shared
            // plug-in.
            s->setLeftId(idA);
            s->setRightId(idB);
            enter(idA, wholeUnit, s);
            s->addRef(); // one reference per map entry
            enter(idB, wholeUnit, s);
        }
    }
    return true;
}

// Makes the mono plug-in for one channel of a split unit. If it cannot be made, the channel simply
// gets no entry. The reference that comes with the new plug-in passes to the map entry, so it is
// not released here.
void VST3PluginManager::createHalf(std::uint32_t id, std::uint8_t channel, std::uint16_t hwType,
                                   std::uint16_t hwVersion)
{
    Provider* half = host_->createPlugin(hwType, hwVersion, Mono);
    if (half == nullptr)
        return;
    enter(id, channel, half);
    registerEventCallback(id, half);
    if (IPluginController* own = half->getJOXPluginController()) {
        // Mirror mode is switched on unconditionally here and in switchToStereo, whereas linking
        // and unlinking do so only when mirrorMode_ is set.
        own->setMirrorMode(true);
        assignUnit(*own, {id, noUnit, channel, false});
    }
}

void VST3PluginManager::switchToDualMono(std::uint32_t id, std::uint16_t hwType, std::uint16_t hwVersion)
{
    JOX_LOG(LogLevel::Info, "switchToDualMono: element " << id);
    // The old plug-in goes before the halves are entered, because they use the same unit id. Its
    // values are not carried over.
    releaseDevice(id);
    createHalf(id, 0, hwType, hwVersion);
    createHalf(id, 1, hwType, hwVersion);
    JOX_LOG(LogLevel::Info, "switchToDualMono: created L/R mono providers for element " << id);
}

void VST3PluginManager::switchToStereo(std::uint32_t id, std::uint16_t hwType, std::uint16_t hwVersion)
{
    JOX_LOG(LogLevel::Info, "STEREO_LINK: switchToStereo element " << id);
    releaseDevice(id);
    // One unit stands behind this plug-in, so no left and right ids are set and the assignment
    // names no partner. That is what sets it apart from the pair made by replaceWithStereo.
    if (Provider* provider = host_->createPlugin(hwType, hwVersion, NotChosen)) {
        enter(id, wholeUnit, provider);
        registerEventCallback(id, provider);
        if (IPluginController* own = provider->getJOXPluginController()) {
            own->setMirrorMode(true);
            assignUnit(*own, {id, noUnit, wholeUnit, false});
        }
    }
    JOX_LOG(LogLevel::Info, "STEREO_LINK: switchToStereo created stereo provider for element " << id);
}

bool VST3PluginManager::linkStereoPair(IConnectionManager* connections, std::uint32_t referenceId,
                                       std::uint32_t leftId, std::uint32_t rightId)
{
    JOX_TRACE_SCOPE("JOX::VST3PluginManager::linkStereoPair", LogLevel::Info);
    if (connections == nullptr)
        return false;
    // Must come before replaceWithStereo, which dereferences both providers straight away.
    if (!validatePlugins(Stereo, leftId, rightId)) {
        JOX_LOG(LogLevel::Info, "STEREO_LINK: linkStereoPair validatePlugins failed");
        return false;
    }
    return replaceWithStereo(connections, referenceId, leftId, rightId);
}

// Builds and fills the new stereo plug-in completely before the two old ones are released. The
// hardware type and version come from the connection of referenceId, so that unit decides which
// plug-in is created.
bool VST3PluginManager::replaceWithStereo(IConnectionManager* connections, std::uint32_t referenceId,
                                          std::uint32_t leftId, std::uint32_t rightId)
{
    std::shared_ptr<ConnectionEntry> entry;
    if (!connections->getConnectionEntry(entry, referenceId) || !entry)
        return false;
    Provider* a = findFirstProvider(leftId);
    Provider* b = findFirstProvider(rightId);
    if (a->getJOXPluginController() == nullptr || b->getJOXPluginController() == nullptr) {
        JOX_LOG(LogLevel::Error, "STEREO_LINK: linkStereoPair missing JOXPluginController");
        return false;
    }
    const std::unique_ptr<IParamContainer> snapA = snapshotOf(a);
    const std::unique_ptr<IParamContainer> snapB = snapshotOf(b);
    // The new plug-in comes first: when it cannot be made, the pair stays as
    // it was.
    Provider* s = host_->createPlugin(entry->getHWType(), entry->getHWVersion(), Stereo);
    IPluginController* own = s != nullptr ? s->getJOXPluginController() : nullptr;
    IParamContainer* c = containerOf(s);
    // The new plug-in is in no map entry yet, so its single reference has to be given back here or
    // it would leak.
    if (own == nullptr || c == nullptr || !snapA || !snapB) {
        if (s != nullptr)
            s->release();
        return false;
    }
    s->setLeftId(leftId);
    s->setRightId(rightId);
    (void)c->selectConfiguration(snapA->getCurrentConfig(), false);
    // The left unit's values go in first and cover all its parameters. The loop for the right unit
    // then writes channel parameters only, so settings shared by both channels come from the left
    // unit.
    for (const std::uint32_t p : snapA->getParameterIds())
        c->setParameterValue(p, snapA->getParameterValue(p));
    // The right unit was a mono plug-in and kept its values at channel-0 ids, so each is shifted
    // to the second channel. With an offset of 1000, for example, its parameter 5 would land at
    // 1005.
    const std::uint32_t offset = c->channelBaseId(1);
    for (const std::uint32_t q : snapB->getAllChannelParameterIds())
        c->setParameterValue(offset + q, snapB->getParameterValue(q));
    if (mirrorMode_)
        own->setMirrorMode(true);
    assignUnit(*own, {leftId, rightId, wholeUnit, false});
    // From here on the old pair is gone. The release has to precede the enter calls, which put the
    // new plug-in under the same ids.
    releaseDevice(leftId);
    releaseDevice(rightId);
    enter(leftId, wholeUnit, s);
    s->addRef(); // one reference per map entry
    enter(rightId, wholeUnit, s);
    registerEventCallback(leftId, s);
    return true;
}

// Either unit of the pair may be named, since both map entries hold the same provider and it knows
// both ids.
bool VST3PluginManager::unlinkStereoPair(IConnectionManager* connections, std::uint32_t id)
{
    JOX_TRACE_SCOPE("JOX::VST3PluginManager::unlinkStereoPair", LogLevel::Info);
    if (connections == nullptr)
        return false;
    Provider* p = findFirstProvider(id);
    // A stereo plug-in without two unit ids has no pair to split, so it is refused.
    if (p == nullptr || p->mode() != Stereo || p->leftId() == noUnit || p->rightId() == noUnit)
        return false;
    const std::uint32_t id1 = p->leftId();
    const std::uint32_t id2 = p->rightId();
    Provider* p1 = findFirstProvider(id1);
    // Both entries must still lead to one provider. If they differ, replaceWithMonos would release
    // plug-ins that do not belong to this link.
    if (p1 == nullptr || p1 != findFirstProvider(id2)) {
        JOX_LOG(LogLevel::Error, "STEREO_LINK: unlinkStereoPair linked providers mismatch, id1=" << id1
                                                                                                << " id2=" << id2);
        return false;
    }
    if (!validatePlugins(Mono, id1, id2)) {
        JOX_LOG(LogLevel::Info, "STEREO_LINK: unlinkStereoPair validatePlugins failed");
        return false;
    }
    return replaceWithMonos(connections, id);
}

// Expects the checks of unlinkStereoPair to have passed: the provider is used without a null
// check, and both of its unit ids must be set. Each return of false leaves the stereo plug-in in
// place.
bool VST3PluginManager::replaceWithMonos(IConnectionManager* connections, std::uint32_t id)
{
    std::shared_ptr<ConnectionEntry> entry;
    if (!connections->getConnectionEntry(entry, id) || !entry)
        return false;
    Provider* p1 = findFirstProvider(id);
    // Both ids are copied out now because the provider may no longer exist once releaseDevice has
    // run.
    const std::uint32_t id1 = p1->leftId();
    const std::uint32_t id2 = p1->rightId();
    const std::unique_ptr<IParamContainer> snap = snapshotOf(p1);
    if (!snap)
        return false;
    Provider* l = host_->createPlugin(entry->getHWType(), entry->getHWVersion(), Mono);
    Provider* r = host_->createPlugin(entry->getHWType(), entry->getHWVersion(), Mono);
    IParamContainer* cl = containerOf(l);
    IParamContainer* cr = containerOf(r);
    // Testing the containers covers the controllers too, since containerOf gives null without one.
    // That is why ownL and ownR can be dereferenced further down.
    if (cl == nullptr || cr == nullptr) {
        // Keep the stereo plug-in: nothing is lost when a half cannot be made.
        for (Provider* made : {l, r})
            if (made != nullptr)
                made->release();
        return false;
    }
    for (IParamContainer* c : {cl, cr})
        (void)c->selectConfiguration(snap->getCurrentConfig(), false);
    // The container lists a channel parameter once, by its channel-0 id: the
    // right unit's value of it sits at the channel-1 id, and its own mono
    // plug-in keeps it at the channel-0 id.
    const std::uint32_t offset = snap->channelBaseId(1);
    const bool secondChannel = snap->getChannelCount() > 1;
    // With an offset of 1000, for example, parameter 5 on channel 0 gives the left plug-in the
    // value at 5 and the right plug-in the value at 1005, both stored under id 5.
    for (const std::uint32_t q : snap->getAllChannelParameterIds()) {
        const double value = snap->getParameterValue(q);
        // A parameter that does not exist on channel 0 belongs to the right unit alone and keeps
        // its id.
        if (!snap->isOnChannel(q, 0)) {
            cr->setParameterValue(q, value);
            continue;
        }
        cl->setParameterValue(q, value);
        // With a single channel there is no second value to read, so the right plug-in keeps what
        // its configuration gave it.
        if (secondChannel)
            cr->setParameterValue(q, snap->getParameterValue(q + offset));
    }
    IPluginController* ownL = l->getJOXPluginController();
    IPluginController* ownR = r->getJOXPluginController();
    if (mirrorMode_) {
        ownL->setMirrorMode(true);
        ownR->setMirrorMode(true);
    }
    assignUnit(*ownL, {id1, noUnit, wholeUnit, false});
    assignUnit(*ownR, {id2, noUnit, wholeUnit, false});
    // Both units drop the shared plug-in and lose their entries before the monos are entered, so
    // getLinkedPartner no longer finds a common provider.
    releaseDevice(id1);
    releaseDevice(id2);
    providers_.erase(id1);
    providers_.erase(id2);
    enter(id1, wholeUnit, l);
    enter(id2, wholeUnit, r);
    registerEventCallback(id1, l);
    registerEventCallback(id2, r);
    return true;
}

} // namespace JOX
