#pragma once
// The static link state of the parameter linker (pairs, quads, groups and
// always-linked parameters) and the two engine steps. Private to the linker.

#include <plugin_model/link_target.h>
#include <plugin_model/param_linker_emb_wrapper.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace JOX::detail {

using ComputeLinkedValuesFn = ParamLinkerEmbWrapper::ComputeLinkedValues;
using GroupLinks = ParamLinkerEmbWrapper::GroupLinks;
using GetLinkKindFn = ParamLinkerEmbWrapper::GetLinkKind;
using MapLinkModeFn = ParamLinkerEmbWrapper::MapLinkMode;

inline constexpr std::uint8_t NoParam = ParamLinkerEmbWrapper::NoParam;
inline constexpr std::uint8_t StereoMode = 3;
inline constexpr std::size_t AlwaysLinkedSlots = 5;
inline constexpr std::size_t MaxTargets = 255;

struct LinkEngine {
    std::vector<std::uint8_t> linkMode;
    std::vector<std::uint8_t> quadLink;
    std::vector<std::uint8_t> group;
    std::vector<std::uint8_t> paramLinkable;
    std::vector<std::uint8_t> channelFree;
    std::uint8_t initialised = 1;
    std::uint8_t disabled = 0;
    std::uint8_t relativeLinking = 1;
    std::uint8_t skipPairedOdd = 0;
    std::uint8_t linkModeParam = NoParam;
    std::uint8_t quadParam = NoParam;
    std::uint8_t groupParam = NoParam;
    std::uint8_t groupCount = 0;
    std::uint16_t paramCount = 0;
    std::uint8_t channelCount = 0;
    std::array<std::uint8_t, AlwaysLinkedSlots> alwaysLinked{NoParam, NoParam, NoParam, NoParam, NoParam};
    std::uint8_t alwaysLinkedCount = 0;
    ComputeLinkedValuesFn computeLinkedValues;
    GetLinkKindFn getLinkKind;
    MapLinkModeFn mapLinkMode;

    bool active() const { return initialised != 0 && disabled == 0; }
    bool validChannel(std::uint32_t c) const { return c < channelCount; }
    bool enabledGroup(std::uint8_t g) const { return g >= 1 && g <= groupCount; }
    std::uint8_t mappedLinkMode(std::uint16_t value) const;
    bool isAlwaysLinked(std::uint8_t local) const;
    /// Group index (value - 1) mod groupCount with a signed remainder.
    int groupIndexOf(int value) const;
};

/// Applies a new unit value of `local` on `channel` to the link state.
/// Returns whether the change is to be spread to linked channels; sets
/// `linkChanged` when a stereo pair formed or a group switched between
/// enabled and disabled.
bool applyParam(LinkEngine& engine, std::uint8_t local, std::uint32_t channel, std::uint16_t value,
                bool& linkChanged);

/// The channels a linked change goes to, the edited channel first, with the
/// mode the calculator is asked in.
struct TargetSet {
    std::array<LinkTarget, MaxTargets> targets;
    std::size_t count = 0;
    std::uint32_t mode = 1;
    /// The targets are a group.
    bool groupUsed = false;
};

/// The targets of a change of `local` on `channel`. False when nothing
/// links; true with count 0 for the hidden odd channel of a stereo pair.
bool collectTargets(const LinkEngine& engine, std::uint8_t local, std::uint32_t channel, GroupLinks groups,
                    TargetSet& out);

} // namespace JOX::detail
