#pragma once
// The class factory of a module: factory information, registered classes
// and their creation functions; and the builder of the factory of a module
// with one effect (its processor and controller classes).

#include <vst3/iplugin_factory.h>
#include <vst3/kit/fobject.h>
#include <vst3/kit/fuid.h>

#include <vector>

namespace Steinberg {

/// Creates one object (one reference, owned by the caller) or null.
using CreateFunction = FUnknown* (*)(void* context);

class CPluginFactory : public FObject, public IPluginFactory3 {
public:
    explicit CPluginFactory(const PFactoryInfo& info);
    ~CPluginFactory() override;

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override { return FObject::addRef(); }
    /// The last release also forgets the factory as the module's own.
    uint32 PLUGIN_API release() override;

    /// Adds a class; false when its class id is registered already or the
    /// function is null.
    bool registerClass(const PClassInfo2& info, CreateFunction createFunction, void* context = nullptr);
    bool isClassRegistered(const TUID cid) const;

    tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override;
    int32 PLUGIN_API countClasses() override;
    tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override;
    /// Calls the class's creation function and queries the new object for
    /// `iid`; kNoInterface (nothing kept) when it has no such interface,
    /// kInvalidArgument for an unknown class.
    tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** obj) override;
    tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) override;
    tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) override;
    /// Keeps the host context (one reference) for the module's use.
    tresult PLUGIN_API setHostContext(FUnknown* context) override;

    FUnknown* getHostContext() const { return hostContext_; }

    /// The module's factory: when one lives, adds a reference and answers
    /// it; otherwise answers `make()` (one reference, held by the caller)
    /// and remembers it until its last release. Thread-safe.
    static IPluginFactory* shared(CPluginFactory* (*make)());

private:
    struct ClassEntry {
        PClassInfo2 info;
        CreateFunction create;
        void* context;
    };

    PFactoryInfo factoryInfo_;
    std::vector<ClassEntry> classes_;
    FUnknown* hostContext_ = nullptr;
};

/// The record of one class: `id`, many instances, the texts cut to their
/// fields (null reads as empty), the kit's SDK version and no vendor of its
/// own (the factory's stands for it).
PClassInfo2 makeClassInfo(const FUID& id, const char8* category, uint32 classFlags, const char8* name,
                          const char8* subCategories, const char8* version);

/// What hosts read of a module with one effect: its maker, and the effect's
/// two classes, the audio processor (distributable, with its
/// sub-categories) and the edit controller the processor names, under one
/// name and version. Class ids are 32 hexadecimal digits in FUID's text
/// order; null texts read as empty.
struct EffectClasses {
    const char8* vendor = nullptr;
    const char8* url = nullptr;
    const char8* email = nullptr;
    const char8* name = nullptr;
    const char8* version = nullptr;
    const char8* subCategories = nullptr;
    const char8* processorClassId = nullptr;
    CreateFunction createProcessor = nullptr;
    const char8* controllerClassId = nullptr;
    CreateFunction createController = nullptr;
};

/// A new factory (one reference, the caller's) of `effect`, flagged
/// Unicode, listing the processor and then the controller. Null when a class
/// id is not 32 hexadecimal digits, both ids are one, or a creation function
/// is missing: a module that cannot name its classes offers none.
CPluginFactory* makeEffectFactory(const EffectClasses& effect);

} // namespace Steinberg
