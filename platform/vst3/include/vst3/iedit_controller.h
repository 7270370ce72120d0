/*
 * Declares the controller interface through which a host lists parameters, converts and sets their
 * values, saves state and opens a view. The host walks indexes below getParameterCount through
 * getParameterInfo, then uses the id found there, not the index, in the value calls. Values cross
 * the interface normalized from 0 to 1, and the controller converts them to plain units or text.
 * The handler given to setComponentHandler carries edits the other way.
 */
#pragma once
// The editing half of a plug-in: parameters, state, editor views.

#include <vst3/ibstream.h>
#include <vst3/icomponent_handler.h>
#include <vst3/iplugin_base.h>
#include <vst3/vst_types.h>

#include <cstddef>

namespace Steinberg {
// A declaration is enough here, since createView only returns a pointer; code that calls the view
// needs its full definition.
class IPlugView;
}

namespace Steinberg::Vst {

/// Category text of an edit-controller class in the factory.
inline constexpr const char8* kVstComponentControllerClass = "Component Controller Class";

struct ParameterInfo {
    enum ParameterFlags : int32 {
        kNoFlags = 0,
        kCanAutomate = 1 << 0,
        kIsReadOnly = 1 << 1,
        kIsWrapAround = 1 << 2,
        kIsList = 1 << 3,
        kIsHidden = 1 << 4,
        kIsProgramChange = 1 << 15,
        kIsBypass = 1 << 16,
    };

    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    // Counts steps, not values: 0 means continuous, 1 a two-state switch, and 3 gives four values
    // at 0, 1/3, 2/3 and 1.
    int32 stepCount;
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32 flags;
};

// Host and plug-in are built separately, so they must agree on every offset. The id takes 4 bytes
// and three 256-byte texts follow, which puts stepCount at 4 + 768 = 772 and the 8-byte default
// value at 776, already aligned without padding.
static_assert(sizeof(ParameterInfo) == 792);
static_assert(offsetof(ParameterInfo, title) == 4);
static_assert(offsetof(ParameterInfo, shortTitle) == 260);
static_assert(offsetof(ParameterInfo, units) == 516);
static_assert(offsetof(ParameterInfo, stepCount) == 772);
static_assert(offsetof(ParameterInfo, defaultNormalizedValue) == 776);
static_assert(offsetof(ParameterInfo, unitId) == 784);
static_assert(offsetof(ParameterInfo, flags) == 788);

enum KnobModes : KnobMode { kCircularMode = 0, kRelativCircularMode = 1, kLinearMode = 2 };

class IEditController : public IPluginBase {
public:
    /// The component's state (what its getState wrote), for the controller
    /// to follow.
    virtual tresult PLUGIN_API setComponentState(IBStream* state) = 0;
    // This pair carries the controller's own data, apart from the component state that
    // setComponentState receives.
    virtual tresult PLUGIN_API setState(IBStream* state) = 0;
    virtual tresult PLUGIN_API getState(IBStream* state) = 0;
    virtual int32 PLUGIN_API getParameterCount() = 0;
    virtual tresult PLUGIN_API getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
    // An array parameter is really a pointer, so the text goes into the caller's buffer of 128
    // UTF-16 units, terminator included, and sizeof(string) would not give its size.
    virtual tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) = 0;
    virtual tresult PLUGIN_API getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) = 0;
    virtual ParamValue PLUGIN_API normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue PLUGIN_API plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue PLUGIN_API getParamNormalized(ParamID id) = 0;
    virtual tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult PLUGIN_API setComponentHandler(IComponentHandler* handler) = 0;
    /// A new view (one reference, owned by the caller) or null.
    virtual IPlugView* PLUGIN_API createView(FIDString name) = 0;

    static constexpr InterfaceId iid = makeInterfaceId(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
};

class IEditController2 : public FUnknown {
public:
    virtual tresult PLUGIN_API setKnobMode(KnobMode mode) = 0;
    virtual tresult PLUGIN_API openHelp(TBool onlyCheck) = 0;
    virtual tresult PLUGIN_API openAboutBox(TBool onlyCheck) = 0;

    static constexpr InterfaceId iid = makeInterfaceId(0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038);
};

/// View name of the plug-in's editor.
namespace ViewType {
inline constexpr const char8* kEditor = "editor";
}

} // namespace Steinberg::Vst
