/*
 * Tracks the link settings of each channel and works out which channels a parameter change must
 * reach. applyParam stores link mode, quad and group values in the engine's per-channel tables;
 * collectTargets reads those tables, so it reflects only settings applied before it. It tries the
 * group, then the quad, then the pair, and puts the changed channel first in the list.
 */
#include "link_engine_p.h"

namespace JOX::detail {

std::uint8_t LinkEngine::mappedLinkMode(std::uint16_t value) const
{
    return mapLinkMode ? mapLinkMode(value) : static_cast<std::uint8_t>(value);
}

bool LinkEngine::isAlwaysLinked(std::uint8_t local) const
{
    // The NoParam test keeps an unused slot from matching a local number equal to NoParam.
    for (const std::uint8_t slot : alwaysLinked)
        if (slot != NoParam && slot == local)
            return true;
    return false;
}

int LinkEngine::groupIndexOf(int value) const
{
    // With four groups, 1 gives 0 and 5 wraps to 0; 0 gives -1, as the remainder keeps the
    // dividend's sign.
    return groupCount == 0 ? -1 : (value - 1) % static_cast<int>(groupCount);
}

bool applyParam(LinkEngine& engine, std::uint8_t local, std::uint32_t channel, std::uint16_t value,
                bool& linkChanged)
{
    linkChanged = false;
    if (!engine.active())
        return false;
    if (local == engine.linkModeParam) {
        if (!engine.validChannel(channel))
            return false;
        engine.linkMode[channel] = engine.mappedLinkMode(value);
        linkChanged = engine.linkMode[channel] == StereoMode;
        return false;
    }
    if (local == engine.quadParam) {
        if (engine.validChannel(channel))
            engine.quadLink[channel] = static_cast<std::uint8_t>(value);
        return false;
    }
    if (local == engine.groupParam && engine.validChannel(channel)) {
        const std::uint8_t old = engine.group[channel];
        // With four groups, 5 to 2 enables and 2 to 5 disables, both returning false with
        // linkChanged set; 2 to 3 only moves the channel and returns true.
        const bool enabling = old > engine.groupCount && value >= 1 && value <= engine.groupCount;
        const bool disabling = old <= engine.groupCount && value > engine.groupCount;
        engine.group[channel] = static_cast<std::uint8_t>(value);
        if (enabling || disabling) {
            linkChanged = true;
            return false;
        }
        return true;
    }
    return true;
}

namespace {

bool collectGroup(const LinkEngine& engine, std::uint8_t local, std::uint32_t channel, TargetSet& out)
{
    auto& targets = out.targets;
    auto& count = out.count;
    const std::uint8_t g = engine.group[channel];
    count = 0;
    targets[count++] = LinkTarget{static_cast<std::uint8_t>(channel), 0, 0};
    for (std::uint32_t i = 0; i < engine.channelCount; ++i) {
        if (i == channel || engine.group[i] != g)
            continue;
        if (engine.skipPairedOdd && (i % 2) == 1 && engine.linkMode[i - 1] == StereoMode)
            continue;
        if (!engine.channelFree[i])
            return false; // a member being edited abandons the group link
        targets[count++] = LinkTarget{static_cast<std::uint8_t>(i), 0, 0};
    }
    std::uint32_t kind = 0;
    // A group with no other member is no link, and the mode must come from the getLinkKind
    // callback, which may be unset.
    if (count < 2 || !engine.getLinkKind || !engine.getLinkKind(local, kind))
        return false;
    out.mode = kind;
    return true;
}

} // namespace

bool collectTargets(const LinkEngine& engine, std::uint8_t local, std::uint32_t channel, GroupLinks groups,
                    TargetSet& out)
{
    auto& targets = out.targets;
    auto& count = out.count;
    auto& mode = out.mode;
    auto& groupUsed = out.groupUsed;
    count = 0;
    mode = 1;
    groupUsed = false;
    if (!engine.active() || !engine.validChannel(channel))
        return false;

    // Channels 4 and 5 both give pairFirst 4, and each is the other's partner; a pair's mode is
    // read from its even channel.
    const std::uint32_t pairFirst = channel & ~1u;
    const std::uint32_t partner = channel ^ 1u;
    // This case returns before the relative-linking and channelFree checks, and its mode may be 0.
    if (engine.channelCount == 2 && engine.alwaysLinkedCount > 0 && engine.isAlwaysLinked(local)) {
        targets[0] = LinkTarget{static_cast<std::uint8_t>(channel), 0, 0};
        targets[1] = LinkTarget{static_cast<std::uint8_t>(partner), 0, 0};
        count = 2;
        mode = engine.linkMode[pairFirst];
        return true;
    }

    bool found = false;
    // The bound is tested first so that a local number past the table counts as eligible without
    // being looked up.
    const bool groupEligible = local >= engine.paramCount || engine.paramLinkable[local] != 0;
    if (groupEligible && groups == GroupLinks::Follow && engine.groupParam != NoParam && engine.groupParam != local &&
        engine.relativeLinking && engine.enabledGroup(engine.group[channel])) {
        if (collectGroup(engine, local, channel, out)) {
            groupUsed = true;
            found = true;
        } else {
            // collectGroup may have left a partial list, and the quad and pair steps append at
            // count.
            count = 0;
            mode = 1;
        }
    }
    // Channel 6 gives quadFirst 4, so channel 7 must exist. A quad keeps mode 1.
    const std::uint32_t quadFirst = channel & ~3u;
    if (!found && quadFirst + 3 < engine.channelCount && engine.quadLink[quadFirst] != 0) {
        targets[count++] = LinkTarget{static_cast<std::uint8_t>(channel), 0, 0};
        for (std::uint32_t i = quadFirst; i < quadFirst + 4; ++i)
            if (i != channel)
                targets[count++] = LinkTarget{static_cast<std::uint8_t>(i), 0, 0};
        found = true;
    }
    if (!found && partner < engine.channelCount && engine.linkMode[pairFirst] != 0) {
        targets[count++] = LinkTarget{static_cast<std::uint8_t>(channel), 0, 0};
        targets[count++] = LinkTarget{static_cast<std::uint8_t>(partner), 0, 0};
        mode = engine.linkMode[pairFirst];
        found = true;
    }
    if (!found) {
        count = 0;
        return false;
    }

    // Quads are caught here too, since their mode is 1.
    if ((mode == 1 || mode == 2) && !groupUsed && !engine.relativeLinking) {
        count = 0;
        return false;
    }
    // One follower that is not free cancels the whole link, not just its own entry.
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t c = targets[i].channel;
        if (c == channel) {
            // The changed channel sits at index 0, so this is decided before any follower is
            // checked. True with an empty list differs from false, which means no link applies.
            if (!groupUsed && (c % 2) == 1 && engine.linkMode[c - 1] == StereoMode) {
                // The odd channel of a stereo pair is represented by its even one.
                count = 0;
                return true;
            }
        } else if (!engine.channelFree[c]) {
            count = 0;
            return false;
        }
    }
    return true;
}

} // namespace JOX::detail
