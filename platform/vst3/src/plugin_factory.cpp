/*
 * Answers a host's questions about the module's classes and creates their instances on request.
 * makeEffectFactory() checks a product's description and registers its processor and controller
 * with a new CPluginFactory; shared() keeps one factory for the module and hands out references to
 * it. The class info methods read classes_ by index, while createInstance() looks an entry up by
 * class id and calls its create function. The factory mutex covers gFactory but not classes_, so
 * registration has to be finished before other threads use the factory.
 */
#include <vst3/icomponent.h>
#include <vst3/iedit_controller.h>
#include <vst3/kit/plugin_factory.h>
#include <vst3/kit/string_convert.h>
#include <vst3/vst_types.h>

#include <cstring>
#include <mutex>

namespace Steinberg {

namespace {

// The module's factory; guarded by factoryMutex(), which the last release
// takes too, so that shared() never hands out a factory being deleted.
CPluginFactory* gFactory = nullptr;

std::mutex& factoryMutex()
{
    static std::mutex mutex;
    return mutex;
}

void toWide(const char8* text, std::size_t size, char16* dest, std::size_t destChars)
{
    // strnlen stops at the end of the field, so a field filled to its last byte without a
    // terminator is still read within its bounds. copy() then cuts the UTF-16 text to destChars -
    // 1 units and adds the zero.
    Vst::StringConvert::copy(Vst::StringConvert::convert(std::string_view(text, strnlen(text, size))), dest,
                             destChars);
}

void copyText(const char8* text, char8* dest, std::size_t destSize)
{
    // A null text becomes an empty one here, because a string_view must not be built from a null
    // pointer.
    Vst::StringConvert::copyFixed(text != nullptr ? text : "", dest, destSize);
}

} // namespace

PClassInfo2 makeClassInfo(const FUID& id, const char8* category, uint32 classFlags, const char8* name,
                          const char8* subCategories, const char8* version)
{
    PClassInfo2 info{};
    id.toTUID(info.cid);
    info.cardinality = PClassInfo::kManyInstances;
    copyText(category, info.category, sizeof(info.category));
    copyText(name, info.name, sizeof(info.name));
    info.classFlags = classFlags;
    copyText(subCategories, info.subCategories, sizeof(info.subCategories));
    copyText(version, info.version, sizeof(info.version));
    copyText(Vst::kVstVersionString, info.sdkVersion, sizeof(info.sdkVersion));
    return info;
}

CPluginFactory* makeEffectFactory(const EffectClasses& effect)
{
    FUID processor;
    FUID controller;
    // Both ids must parse and differ, and both create functions must be there. Equal ids would
    // make registerClass() refuse the controller and leave the factory with a processor alone. The
    // null is returned before anything is allocated.
    if (!processor.fromString(effect.processorClassId) || !controller.fromString(effect.controllerClassId) ||
        processor == controller || effect.createProcessor == nullptr || effect.createController == nullptr)
        return nullptr;
    PFactoryInfo info{};
    copyText(effect.vendor, info.vendor, sizeof(info.vendor));
    copyText(effect.url, info.url, sizeof(info.url));
    copyText(effect.email, info.email, sizeof(info.email));
    info.flags = PFactoryInfo::kUnicode;
    // The results of registerClass() can be ignored below: its two grounds for refusal, a null
    // create function and an id already listed, are ruled out by the checks above.
    auto* factory = new CPluginFactory(info);
    (void)factory->registerClass(makeClassInfo(processor, Vst::kVstAudioEffectClass, Vst::kDistributable, effect.name,
                                               effect.subCategories, effect.version),
                                 effect.createProcessor);
    (void)factory->registerClass(
        makeClassInfo(controller, Vst::kVstComponentControllerClass, 0, effect.name, "", effect.version),
        effect.createController);
    return factory;
}

CPluginFactory::CPluginFactory(const PFactoryInfo& info) : factoryInfo_(info) {}

CPluginFactory::~CPluginFactory()
{
    if (hostContext_ != nullptr)
        hostContext_->release();
}

IPluginFactory* CPluginFactory::shared(CPluginFactory* (*make)())
{
    // make() runs with the mutex held, so it must not call shared() or release a CPluginFactory:
    // the mutex is not recursive.
    std::lock_guard lock(factoryMutex());
    if (gFactory != nullptr) {
        gFactory->addRef();
        return gFactory;
    }
    // The first caller gets the new factory without an addRef(), unlike later callers. If make is
    // null or returns null, gFactory stays null and the next call tries again.
    gFactory = make != nullptr ? make() : nullptr;
    return gFactory;
}

uint32 PLUGIN_API CPluginFactory::release()
{
    // Under the lock, so that shared() cannot add a reference between the
    // last release and the deletion.
    std::lock_guard lock(factoryMutex());
    // A count of 1 means that the release below is the last. Clearing gFactory first makes the
    // next shared() build a new factory, and comparing with this keeps a separately made factory
    // from clearing the shared one.
    if (gFactory == this && getRefCount() == 1)
        gFactory = nullptr;
    return FObject::release();
}

tresult PLUGIN_API CPluginFactory::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (queryAs<IPluginFactory>(this, iid, obj) || queryAs<IPluginFactory2>(this, iid, obj) ||
        queryAs<IPluginFactory3>(this, iid, obj))
        return kResultOk;
    return FObject::queryInterface(iid, obj);
}

bool CPluginFactory::registerClass(const PClassInfo2& info, CreateFunction createFunction, void* context)
{
    // Ids stay unique in classes_, so the first match that createInstance() finds is the only one.
    if (createFunction == nullptr || isClassRegistered(info.cid))
        return false;
    // The info is stored by value but context as a bare pointer, which createInstance() passes on
    // at each creation; what it points to must live as long as instances can be created.
    classes_.push_back({info, createFunction, context});
    return true;
}

bool CPluginFactory::isClassRegistered(const TUID cid) const
{
    for (const auto& entry : classes_)
        if (iidEqual(entry.info.cid, cid))
            return true;
    return false;
}

tresult PLUGIN_API CPluginFactory::getFactoryInfo(PFactoryInfo* info)
{
    if (info == nullptr)
        return kInvalidArgument;
    std::memcpy(info, &factoryInfo_, sizeof(PFactoryInfo));
    return kResultOk;
}

int32 PLUGIN_API CPluginFactory::countClasses()
{
    return static_cast<int32>(classes_.size());
}

tresult PLUGIN_API CPluginFactory::getClassInfo(int32 index, PClassInfo* info)
{
    if (info == nullptr)
        return kInvalidArgument;
    // Valid indexes run from 0 to countClasses() - 1: with the processor and controller
    // registered, 0 and 1 are answered and 2 is refused.
    if (index < 0 || index >= countClasses())
        return kInvalidArgument;
    const PClassInfo2& source = classes_[static_cast<std::size_t>(index)].info;
    std::memset(info, 0, sizeof(PClassInfo));
    std::memcpy(info->cid, source.cid, sizeof(TUID));
    info->cardinality = source.cardinality;
    std::memcpy(info->category, source.category, sizeof(info->category));
    std::memcpy(info->name, source.name, sizeof(info->name));
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfo2(int32 index, PClassInfo2* info)
{
    if (info == nullptr)
        return kInvalidArgument;
    if (index < 0 || index >= countClasses())
        return kInvalidArgument;
    std::memcpy(info, &classes_[static_cast<std::size_t>(index)].info, sizeof(PClassInfo2));
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
    if (info == nullptr)
        return kInvalidArgument;
    if (index < 0 || index >= countClasses())
        return kInvalidArgument;
    const PClassInfo2& source = classes_[static_cast<std::size_t>(index)].info;
    std::memset(info, 0, sizeof(PClassInfoW));
    std::memcpy(info->cid, source.cid, sizeof(TUID));
    info->cardinality = source.cardinality;
    std::memcpy(info->category, source.category, sizeof(info->category));
    // The destination sizes are counted in char16 units. sizeof(info->name) would give bytes,
    // twice as many, and let the copy run past the field.
    toWide(source.name, sizeof(source.name), info->name, PClassInfoW::kNameSize);
    info->classFlags = source.classFlags;
    std::memcpy(info->subCategories, source.subCategories, sizeof(info->subCategories));
    toWide(source.vendor, sizeof(source.vendor), info->vendor, PClassInfoW::kVendorSize);
    toWide(source.version, sizeof(source.version), info->version, PClassInfoW::kVersionSize);
    toWide(source.sdkVersion, sizeof(source.sdkVersion), info->sdkVersion, PClassInfoW::kVersionSize);
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::createInstance(FIDString cid, FIDString iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    if (cid == nullptr || iid == nullptr)
        return kInvalidArgument;
    for (const auto& entry : classes_) {
        if (!iidEqual(entry.info.cid, cid))
            continue;
        FUnknown* instance = entry.create(entry.context);
        if (instance == nullptr)
            return kOutOfMemory;
        const tresult result = instance->queryInterface(iid, obj);
        // The create function's own reference is dropped whatever queryInterface() answered. On
        // success the caller's reference keeps the object alive; on failure no reference from here
        // remains.
        instance->release();
        if (result != kResultOk) {
            *obj = nullptr;
            return kNoInterface;
        }
        return kResultOk;
    }
    return kInvalidArgument;
}

tresult PLUGIN_API CPluginFactory::setHostContext(FUnknown* context)
{
    // The new context is retained before the old one is released, so that setting the same context
    // again cannot drop its last reference in between.
    if (context != nullptr)
        context->addRef();
    if (hostContext_ != nullptr)
        hostContext_->release();
    hostContext_ = context;
    return kResultOk;
}

} // namespace Steinberg
