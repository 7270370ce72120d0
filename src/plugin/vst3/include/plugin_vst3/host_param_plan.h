#pragma once
// Which parameter descriptions of the core become host parameters, and as
// what: the rules the edit controller applies when it registers its VST3
// parameter objects, and the display rule of a mapped parameter. Free of any
// format header, so that the rules are tested on their own.

#include <cstdint>
#include <string>
#include <string_view>

namespace JOX {
class DefaultParameterConfig;
class IParamMapper;
} // namespace JOX

namespace JOX::Vst {

/// Parameter flags as the host reads them.
namespace HostParamFlags {
inline constexpr std::int32_t CanAutomate = 1;
inline constexpr std::int32_t IsReadOnly = 2;
inline constexpr std::int32_t IsList = 8;
inline constexpr std::int32_t IsBypass = 65536;
} // namespace HostParamFlags

/// What becomes of one description.
enum class HostParamKind {
    /// Not offered to the host (see `HostParamPlan::skip`).
    Skipped,
    /// A list of named entries (the description's kind is not 0).
    List,
    /// A range without a value mapper.
    Range,
    /// A range whose values convert and display through the value mapper
    /// (also one the unit's values bypass).
    MappedRange,
};

/// Why a description is not offered.
enum class HostParamSkip {
    None,
    /// The container does not accept the id for the host, or the
    /// description is not a host parameter.
    NotForHost,
    /// A one-per-unit parameter on a later channel: only channel 1 has it.
    SolitaryLaterChannel,
    /// Neither automatable nor shown to the host read-only.
    NotEditable,
};

/// The host parameter of one description.
struct HostParamPlan {
    HostParamKind kind = HostParamKind::Skipped;
    HostParamSkip skip = HostParamSkip::None;
    std::int32_t flags = 0;
    /// Ranges: the description's own step count (0 = continuous). Lists:
    /// their whole plain range (max - min, when a whole number), else
    /// entries - 1.
    std::int32_t stepCount = 0;
    /// The normalized default the host is told.
    double defaultNormalized = 0.0;
    /// The normalized value the parameter starts with.
    double initialNormalized = 0.0;
};

/// The first parameter id of channel 2: a solitary description at or above
/// it is not offered.
inline constexpr std::uint32_t SecondChannelFirstId = 2000;

/// Applies the rules in order: not for the host, solitary on a later channel,
/// not editable, then list or range. `validForHost` is the container's
/// answer for the id. Ranges: the normalized default is (default - min) /
/// (max - min) when the step count is below 2, else (default - min) / step
/// count, whether or not a mapper is set, clamped to 0..1, and 0 for an
/// empty range. Lists:
/// the host default and the start value are both the description's default
/// (its position from min, clamped to the list) over the step count, 0 for a
/// single entry.
HostParamPlan planHostParameter(const DefaultParameterConfig& description, bool validForHost);
/// As above for the description registered under `id` (a later channel's
/// copy carries its channel-1 description).
HostParamPlan planHostParameter(const DefaultParameterConfig& description, std::uint32_t id, bool validForHost);

/// The display text of a mapped range parameter: the mapper's own text when
/// it has one; otherwise `plain` (the mapper's value for display) as a whole
/// number when the step count is above 1, "On" (plain above 0.5) or "Off" for
/// step count 1, else with `precision` decimals. Cut to `maxChars` characters.
std::string mappedParamText(const IParamMapper* mapper, double normalized, double plain, std::int32_t stepCount,
                            std::int32_t precision, std::size_t maxChars = 127);

/// ASCII text as 16-bit characters, one per byte, at most `maxChars` of them.
std::u16string toUtf16(std::string_view text, std::size_t maxChars);

} // namespace JOX::Vst
