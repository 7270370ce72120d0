#pragma once
// The interface id under which a plug-in's edit controller hands its
// JOX::IPluginController to a host in another module. A plug-in module keeps
// its symbols hidden, so a dynamic_cast in the host cannot find the type:
// the host asks by id instead, as for any plug-in interface.

namespace JOX {

/// 16 bytes, compared as a plug-in interface id; the answer is the
/// controller as `JOX::IPluginController*` with one reference added to the
/// edit controller (released through the edit controller).
inline constexpr char pluginControllerIid[16] = {'\x4a', '\x4f', '\x58', '\x50', '\x6c', '\x75', '\x67', '\x43',
                                                 '\x74', '\x72', '\x6c', '\x2d', '\x76', '\x65', '\x78', '\x6f'};

} // namespace JOX
