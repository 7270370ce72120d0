/*
 * Declares the callbacks through which an edit controller reports to its host. One parameter
 * gesture runs beginEdit, then performEdit for each new value, then endEdit, all with the same id,
 * while restartComponent announces wider changes as a bit set. The second interface is queried for
 * separately, so a host can offer the first alone.
 */
#pragma once
// The host's side of the edit controller: parameter edits, restarts, the
// dirty flag.

#include <vst3/funknown.h>
#include <vst3/vst_types.h>

namespace Steinberg::Vst {

// Flags combine in one restartComponent call: kParamValuesChanged | kLatencyChanged is 4 | 8, so
// the host receives 12.
enum RestartFlags : int32 {
    kReloadComponent = 1 << 0,
    kIoChanged = 1 << 1,
    kParamValuesChanged = 1 << 2,
    kLatencyChanged = 1 << 3,
    kParamTitlesChanged = 1 << 4,
    kMidiCCAssignmentChanged = 1 << 5,
    kNoteExpressionChanged = 1 << 6,
    kIoTitlesChanged = 1 << 7,
    kPrefetchableSupportChanged = 1 << 8,
    kRoutingInfoChanged = 1 << 9,
    kKeyswitchChanged = 1 << 10,
    kParamIDMappingChanged = 1 << 11,
};

class IComponentHandler : public FUnknown {
public:
    virtual tresult PLUGIN_API beginEdit(ParamID id) = 0;
    // The value is normalized, from 0 to 1, not the plain value.
    virtual tresult PLUGIN_API performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult PLUGIN_API endEdit(ParamID id) = 0;
    virtual tresult PLUGIN_API restartComponent(int32 flags) = 0;

    static constexpr InterfaceId iid = makeInterfaceId(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
};

class IComponentHandler2 : public FUnknown {
public:
    virtual tresult PLUGIN_API setDirty(TBool state) = 0;
    virtual tresult PLUGIN_API requestOpenEditor(FIDString name = "editor") = 0;
    virtual tresult PLUGIN_API startGroupEdit() = 0;
    virtual tresult PLUGIN_API finishGroupEdit() = 0;

    static constexpr InterfaceId iid = makeInterfaceId(0xF040B4B3, 0xA36045EC, 0xABCDC045, 0xB4D5A2CC);
};

} // namespace Steinberg::Vst
