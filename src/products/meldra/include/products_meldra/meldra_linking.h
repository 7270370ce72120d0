#pragma once
// How the channels of the 16-channel unit follow each other: which rows
// link and how (relative or absolute), what a linked change gives every
// linked channel, how the Track Mode value marks a stereo pair, and the
// factory of the per-instance linker configured with them.

#include <plugin_model/ifactory.h>
#include <plugin_model/param_linker_emb_wrapper.h>

#include <cstdint>

namespace JOX {

struct LinkedValuesRequest;

namespace MeldraLinking {

/// Link types the callbacks use.
inline constexpr std::uint32_t Relative = 1;
inline constexpr std::uint32_t Absolute = 3;
/// The linker's code of a stereo pair.
inline constexpr std::uint8_t StereoLink = 3;

/// Whether row `local` links, and how: Level, THD and Volume Trim keep their
/// offsets (relative); Solo, Mute, Group, Solo safe, Routing, THD State and
/// Channel Color take the same value (absolute); every other row (Balance
/// among them) does not link.
bool linkType(std::uint8_t local, std::uint32_t& type);

/// The unit values of every linked channel of one change, written into the
/// request's targets (the edited channel first), each marked applied. False
/// for Balance, which never links. Groups move every member by the largest
/// step that keeps all of them in range (relative) or set the new value
/// (absolute); a relative pair keeps its offset, giving up the edited
/// channel's value where the partner would leave the range.
bool linkValues(const LinkedValuesRequest& request);

/// The link mode of a Track Mode value: Stereo (2) is the linker's stereo
/// pair; Mono (0) and Dual (1) pass unchanged.
std::uint8_t trackMode(std::uint16_t value);

} // namespace MeldraLinking

/// What the linker factory builds every linker from.
struct ParamLinkerSettings {
    std::int32_t channelStride = 2000;
    std::uint8_t channelCount = 16;
    std::uint8_t linkModeParam = ParamLinkerEmbWrapper::NoParam;
    std::uint8_t quadParam = ParamLinkerEmbWrapper::NoParam;
    std::uint8_t groupParam = ParamLinkerEmbWrapper::NoParam;
    std::uint8_t groupCount = 0;
    /// Rows below this have a link switch (all on at start).
    std::uint16_t switchedRows = 0;
    ParamLinkerEmbWrapper::ComputeLinkedValues linkValues;
    ParamLinkerEmbWrapper::GetLinkKind linkType;
    ParamLinkerEmbWrapper::MapLinkMode trackMode;
    /// In group links, the second channel of a stereo pair is not a member
    /// of its own.
    bool skipPairedSecond = false;
};

/// The vtMeldra linker settings: stride `channelStride` (the container's id
/// offset of channel 1), 16 channels, Track Mode (13) as the pair switch,
/// Group (15) with four groups, 20 switched rows, the callbacks above and
/// the stereo-pair option on.
ParamLinkerSettings meldraLinkerSettings(std::int32_t channelStride);

/// Makes one linker per plug-in instance from fixed settings (bean
/// "JOX_GLOBAL_PARAM_LINKER_ID"). Any thread.
class ParamLinkerEmbFactory : public IFactory<IParamLinker> {
public:
    explicit ParamLinkerEmbFactory(ParamLinkerSettings settings);
    std::unique_ptr<IParamLinker> create() override;
    const ParamLinkerSettings& settings() const { return settings_; }

private:
    ParamLinkerSettings settings_;
};

} // namespace JOX
