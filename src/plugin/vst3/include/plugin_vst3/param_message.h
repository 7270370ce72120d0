#pragma once
// The messages between the two halves of a VST3 plug-in instance: the
// processor (audio) and the edit controller (state, editor, unit pairing).
// Identifiers, attribute ids and the decoders both halves share. Free of any
// format header: the adapter hands the identifier and an attribute reader.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace JOX::Vst {

class IMessageAttributes;

/// Message identifiers.
namespace MessageId {
/// Controller to processor, "ID": unit-link element id of channel 1.
inline constexpr char PluginId[] = "PluginId";
/// Controller to processor, "ID": element id of channel 2 (two-unit stereo).
inline constexpr char PluginIdStereo[] = "PluginIdStereo";
/// Controller to processor + parameter id in decimal, "VALUE": normalized.
inline constexpr char ParamPrefix[] = "JOX_PARAM_";
/// Processor to controller + parameter id, "VALUE": a value the processor set.
inline constexpr char LinkedParamPrefix[] = "JOX_PARAM_LINKED_";
/// Processor to controller, "Channel" and "EQData": one spectrum frame.
inline constexpr char EqData[] = "EQData";
/// To the controller, "ID": accepted, sent by nobody.
inline constexpr char ConnectionId[] = "ConnectionId";
/// The two parameter messages the processor handles by name.
inline constexpr char UnitModeParam[] = "JOX_PARAM_121";
inline constexpr char DrawEqPlotParam[] = "JOX_PARAM_139";
} // namespace MessageId

/// Attribute ids.
namespace MessageAttr {
inline constexpr char Id[] = "ID";
inline constexpr char Value[] = "VALUE";
inline constexpr char Channel[] = "Channel";
inline constexpr char EqData[] = "EQData";
} // namespace MessageAttr

/// The parameter id of no parameter: such a message is refused.
inline constexpr std::uint32_t NoParamTag = 255;
/// The element id of no unit: the processor refuses it.
inline constexpr std::uint32_t NoElementId = 65530;

/// The parameters the controller forwards to the processor as "JOX_PARAM_"
/// messages: connection id, slot and status of both channels, the unit mode
/// and the spectrum display switch.
inline constexpr std::uint32_t ProcessorParamTags[] = {101, 102, 103, 108, 109, 110, 121, 139};
/// Whether `tag` is one of `ProcessorParamTags`.
bool isProcessorParamTag(std::uint32_t tag);

/// A decoded parameter message.
struct ParamMessage {
    std::uint32_t tag = NoParamTag;
    float value = 0.0f;
    /// Set for "JOX_PARAM_LINKED_": the processor set the value itself.
    bool linked = false;
};

/// Writes the identifier of a parameter message ("JOX_PARAM_" or
/// "JOX_PARAM_LINKED_" and the tag in decimal) into `buffer`, zero
/// terminated; returns it. Allocates nothing (audio thread).
using ParamMessageIdBuffer = char[32];
const char* formatParamMessageId(std::uint32_t tag, bool linked, ParamMessageIdBuffer& buffer);

/// Decodes a parameter message. The identifier is searched for
/// "JOX_PARAM_LINKED_", else "JOX_PARAM_"; the rest is read as a decimal
/// 32-bit signed number (leading blanks and a sign accepted, reading stops at
/// the first non-digit). False for: no prefix; no number ("Exception:
/// invalid stoi argument" at ERROR); a number beyond the 32-bit range
/// ("Exception: stoi argument out of range" at ERROR); tag 255 (no log); no
/// "VALUE" (a WARNING with the tag). The value is narrowed to 32-bit float.
/// Any thread; allocates only for the log lines.
[[nodiscard]] bool decodeParamMessage(std::string_view identifier, const IMessageAttributes* attributes,
                                      ParamMessage& message);

/// How the processor treats a message, tested in this order: the two
/// element-id messages, the two parameters it handles by name, then any
/// other (decoded as a parameter message).
enum class ProcessorMessage { PluginId, PluginIdStereo, UnitMode, DrawEqPlot, Other };
ProcessorMessage classifyProcessorMessage(std::string_view identifier);

/// How the controller treats a message that is not a parameter message.
enum class ControllerMessage { ConnectionId, EqData, Other };
ControllerMessage classifyControllerMessage(std::string_view identifier);

/// The largest spectrum frame accepted from the processor, in floats.
inline constexpr std::size_t MaxSpectrumFloats = 4096;

/// One spectrum frame of an "EQData" message.
struct SpectrumFrame {
    std::int64_t channel = 0;
    std::vector<float> bins;
};

/// Reads "EQData" (bytes / 4 floats, in this machine's byte order) and
/// "Channel" (0 when missing). False when the binary is missing or holds
/// more than `MaxSpectrumFloats` floats.
[[nodiscard]] bool decodeSpectrumFrame(const IMessageAttributes& attributes, SpectrumFrame& frame);

} // namespace JOX::Vst
