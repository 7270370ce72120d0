#pragma once
// What the tests know of the test plug-in: class ids, its one parameter,
// its messages and its state layout.

namespace vexo::test::pass_through {

/// Class ids, 32 hexadecimal digits in byte order.
inline constexpr const char* kProcessorClassId = "5645584F545053534A524F4345535330";
inline constexpr const char* kControllerClassId = "5645584F5450435452454449544F5230";
inline constexpr const char* kName = "Vexo Test Pass-Through";
inline constexpr const char* kVendor = "Lorvenix";

/// The VST2 unique id: "VxPt", first character in the most significant byte.
inline constexpr int kVst2UniqueId = ('V' << 24) | ('x' << 16) | ('P' << 8) | 't';

/// The one parameter: Mute (two steps). While it is on, the outputs are
/// silent (zeros, silence flags set); while off, the main input is copied
/// to the main output sample for sample.
inline constexpr unsigned kMuteParamId = 1;

/// Its editor ("editor" view) takes an X11 parent and draws nothing.
inline constexpr int kEditorWidth = 400;
inline constexpr int kEditorHeight = 300;

/// The processor sends kActivatedMessage (int attribute kChannelsAttr: the
/// main output's channel count) when it is activated; the controller
/// answers kAcknowledgedMessage.
inline constexpr const char* kActivatedMessage = "Activated";
inline constexpr const char* kChannelsAttr = "Channels";
inline constexpr const char* kAcknowledgedMessage = "Acknowledged";

/// Processor state: the 4 bytes "VXPT", then the mute value as one byte (0
/// or 1).
inline constexpr char kStateMagic[4] = {'V', 'X', 'P', 'T'};
inline constexpr int kStateSize = 5;

} // namespace vexo::test::pass_through
