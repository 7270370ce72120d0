#pragma once
// What an AAX host offers a plug-in: the objects it fills while the plug-in
// describes itself (collection, effect and component descriptors, property
// maps), its services (assertion reports), and per effect instance its
// controller with the automation, packet, private-data, view and UI-loop
// services. All abstract; the host implements them.

#include <aax/string.h>
#include <aax/types.h>

#include <cstdint>

class AAX_IPropertyMap {
public:
    virtual ~AAX_IPropertyMap() = default;
    virtual AAX::Result AddProperty(std::uint32_t property, std::int32_t value) = 0;
};

/// The native procedures of an algorithm. A context is an array of one
/// pointer per declared field; `first`..`end` are the contexts of the
/// instances the host processes in one call.
using AAX_CProcessProc = void (*)(void* const* first, void* const* end);
using AAX_CInstanceInitProc = std::int32_t (*)(void* const* context, std::int32_t action);
using AAX_CBackgroundProc = std::int32_t (*)();

class AAX_IComponentDescriptor {
public:
    virtual ~AAX_IComponentDescriptor() = default;
    virtual AAX::Result AddAudioIn(AAX::CFieldIndex field) = 0;
    virtual AAX::Result AddAudioOut(AAX::CFieldIndex field) = 0;
    virtual AAX::Result AddAudioBufferLength(AAX::CFieldIndex field) = 0;
    virtual AAX::Result AddMeters(AAX::CFieldIndex field, const AAX::CTypeID* meterIds, std::uint32_t count) = 0;
    virtual AAX::Result AddDataInPort(AAX::CFieldIndex field, std::uint32_t size, std::int32_t portType) = 0;
    virtual AAX::Result AddPrivateData(AAX::CFieldIndex field, std::int32_t size, std::int32_t options) = 0;
    /// A new map owned by this descriptor; null when the host has none.
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;
    virtual AAX::Result AddProcessProcNative(AAX_CProcessProc process, AAX_IPropertyMap* properties,
                                             AAX_CInstanceInitProc init, AAX_CBackgroundProc background) = 0;
    virtual AAX::Result AddProcessProcTI(const char* moduleFile, const char* processSymbol,
                                         AAX_IPropertyMap* properties, const char* initSymbol,
                                         const char* backgroundSymbol) = 0;
};

class AAX_IEffectDescriptor {
public:
    virtual ~AAX_IEffectDescriptor() = default;
    /// A new component descriptor owned by this descriptor; null when none.
    virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
    virtual AAX::Result AddComponent(AAX_IComponentDescriptor* component) = 0;
    virtual AAX::Result AddName(const char* name) = 0;
    virtual AAX::Result AddCategory(std::uint32_t category) = 0;
    /// `procedure` is the create function of the object `id` names.
    virtual AAX::Result AddProcPtr(void* procedure, AAX::ProcPtrId id) = 0;
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;
    virtual AAX::Result AddMeterDescription(AAX::CTypeID meterId, const char* name, AAX_IPropertyMap* properties) = 0;
};

/// The plug-in definition the registration hands to the host.
class AAX_ICollection {
public:
    virtual ~AAX_ICollection() = default;
    /// A new effect descriptor owned by the collection; null when none.
    virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
    virtual AAX::Result AddEffect(const char* effectId, AAX_IEffectDescriptor* descriptor) = 0;
    virtual AAX::Result SetManufacturerName(const char* name) = 0;
    virtual AAX::Result AddPackageName(const char* name) = 0;
    virtual AAX::Result SetPackageVersion(std::uint32_t version) = 0;
};

class AAX_IHostServices {
public:
    virtual ~AAX_IHostServices() = default;
    /// A failed condition `note` at `file`:`line` of the plug-in.
    virtual AAX::Result HandleAssertFailure(const char* file, std::int32_t line, const char* note) = 0;
};

/// The host as the entry points see it.
class AAX_IACFHost {
public:
    virtual ~AAX_IACFHost() = default;
    /// A new collection that the host owns; null when the host has none.
    virtual AAX_ICollection* NewCollection() = 0;
    /// The host's services; null when it offers none.
    virtual AAX_IHostServices* HostServices() = 0;
};

/// The host's automation of one instance's parameters.
class AAX_IAutomationHost {
public:
    virtual ~AAX_IAutomationHost() = default;
    virtual AAX::Result PostSetValueRequest(AAX::CParamID id, double normalized) = 0;
    virtual AAX::Result PostCurrentValue(AAX::CParamID id, double normalized) = 0;
    virtual AAX::Result PostTouchRequest(AAX::CParamID id) = 0;
    virtual AAX::Result PostReleaseRequest(AAX::CParamID id) = 0;
    virtual AAX::Result GetTouchState(AAX::CParamID id, bool* touched) = 0;
};

/// Called periodically on the host's UI thread.
class AAX_ITimerHandler {
public:
    virtual ~AAX_ITimerHandler() = default;
    virtual void OnTimer() = 0;
};

/// The host's UI loop: periodic wake-ups on its UI thread.
class AAX_IHostRunLoop {
public:
    virtual ~AAX_IHostRunLoop() = default;
    virtual AAX::Result RegisterTimer(AAX_ITimerHandler* handler, std::uint32_t intervalMs) = 0;
    /// No call of `handler` starts after this returns.
    virtual AAX::Result UnregisterTimer(AAX_ITimerHandler* handler) = 0;
};

/// The host's side of one effect instance, shared by its three objects.
class AAX_IController {
public:
    virtual ~AAX_IController() = default;
    virtual AAX::Result GetEffectID(AAX_CString* effectId) const = 0;
    virtual AAX::Result GetSampleRate(float* rate) const = 0;
    /// A data-in packet for `field`; the host copies it to the algorithm.
    virtual AAX::Result PostPacket(AAX::CFieldIndex field, const void* data, std::uint32_t size) = 0;
    /// Null when the host automates nothing.
    virtual AAX_IAutomationHost* AutomationHost() = 0;
    /// Null when the host offers no UI loop.
    virtual AAX_IHostRunLoop* HostRunLoop() = 0;
};

/// The direct-data view of an instance's private fields.
class AAX_IPrivateDataAccess {
public:
    virtual ~AAX_IPrivateDataAccess() = default;
    virtual AAX::Result ReadPortDirect(AAX::CFieldIndex field, std::uint32_t offset, std::uint32_t size,
                                       void* buffer) = 0;
    virtual AAX::Result WritePortDirect(AAX::CFieldIndex field, std::uint32_t offset, std::uint32_t size,
                                        const void* buffer) = 0;
};

/// The host's window for an effect's view.
class AAX_IViewContainer {
public:
    virtual ~AAX_IViewContainer() = default;
    virtual std::int32_t GetType() = 0;
    /// The native window (`ViewContainerX11Window`: the X11 window id).
    virtual void* GetPtr() = 0;
    virtual AAX::Result GetModifiers(std::uint32_t* modifiers) = 0;
    /// Non-zero: the host refused the size.
    virtual AAX::Result SetViewSize(AAX_Point& size) = 0;
    virtual AAX::Result HandleParameterMouseDown(AAX::CParamID id, std::uint32_t modifiers) = 0;
};
