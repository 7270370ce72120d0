// The host's plug-in creation: the factory scan for a class of the wanted
// mode.
#include <host/plugin_provider.h>
#include <host/vst3_host.h>

#include <core/logger/log.h>

#include <cstring>

namespace Steinberg::Vst {

namespace LogLevel = JOX::LogLevel;

// Finds the module for a hardware type and version and returns the first class in its factory that
// fits the wanted mode and initializes. An open mode is first resolved from the hardware; if it is
// still open after that, scanFactory accepts a class of any mode. Each failure on the way is
// logged and gives a null pointer, while a returned provider is the caller's to release.
PluginProvider* VST3Host::createPlugin(std::uint16_t hwType, std::uint16_t hwVersion, int mode)
{
    JOX_LOG(LogLevel::Info, "VST3Host::createPlugin: hwType=" << hwType << " version=" << hwVersion
                                                              << " mode=" << mode);
    VstModule* module = getModule(hwType, hwVersion);
    if (module == nullptr) {
        JOX_LOG(LogLevel::Error, "VST3Host::createPlugin: getModule returned NULL for hwType="
                                     << hwType << " version=" << hwVersion);
        return nullptr;
    }
    JOX_LOG(LogLevel::Info, "VST3Host::createPlugin: module=" << module << " isValid=" << (module->isValid() ? 1 : 0)
                                                              << " factory=" << module->factory());
    if (mode == PluginMode::NotChosen)
        mode = getVst3Type(hwType, hwVersion);
    return scanFactory(module, mode, hwType, hwVersion);
}

namespace {

void logFactoryInfo(IPluginFactory& factory)
{
    // Zeroed first because the call's result is not checked: if nothing is filled in, the log
    // shows empty texts instead of stray memory.
    PFactoryInfo info{};
    factory.getFactoryInfo(&info);
    JOX_LOG(LogLevel::Info, "  Factory Info: vendor = " << std::string(info.vendor, strnlen(info.vendor, sizeof info.vendor))
                                                       << ", url = " << std::string(info.url, strnlen(info.url, sizeof info.url))
                                                       << " email = "
                                                       << std::string(info.email, strnlen(info.email, sizeof info.email)));
}

/// The extended record of class `index`; all zero when the factory has no
/// second version.
PClassInfo2 classInfo2(IPluginFactory& factory, int32 index)
{
    PClassInfo2 info{};
    void* obj = nullptr;
    // A successful query hands over a reference, so the interface is released once the record is
    // read. A factory without the second version takes neither step.
    if (factory.queryInterface(IPluginFactory2::iid, &obj) == kResultOk && obj != nullptr) {
        auto* second = static_cast<IPluginFactory2*>(obj);
        second->getClassInfo2(index, &info);
        second->release();
    }
    return info;
}

// Fixed-size fields may be filled to the last byte with no terminator, so the length is bounded by
// the field's size.
std::string textOf(const char* field, std::size_t size)
{
    return std::string(field, strnlen(field, size));
}

} // namespace

// Tries the classes in factory order. The category is only logged; the mode and a successful setup
// decide which class is taken.
PluginProvider* VST3Host::scanFactory(VstModule* module, int mode, std::uint16_t hwType, std::uint16_t hwVersion)
{
    if (module == nullptr) {
        JOX_LOG(LogLevel::Error, "VST module is NULL!");
        return nullptr;
    }
    JOX_LOG(LogLevel::Info, "* Scanning classes...");
    IPluginFactory* factory = module->factory();
    if (factory == nullptr) {
        JOX_LOG(LogLevel::Error, "Can't get FACTORY!");
        return nullptr;
    }
    logFactoryInfo(*factory);
    for (int32 i = 0; i < factory->countClasses(); ++i) {
        PClassInfo info{};
        factory->getClassInfo(i, &info);
        const std::string name = textOf(info.name, sizeof info.name);
        const std::string category = textOf(info.category, sizeof info.category);
        JOX_LOG(LogLevel::Info, "Class Info " << i << " name = " << name << " category = " << category
                                              << " cid = " << classIdText(info.cid));
        const PClassInfo2 extended = classInfo2(*factory, i);
        // Stays true unless the name gives no hint of the mode. Such a class is not skipped for
        // that; it goes on with the mode classModeFromName returned.
        bool known = true;
        const int classMode = classModeFromName(info.name, &known);
        if (!known)
            JOX_LOG(LogLevel::Warning, "There is no indication what plugin type it is, mono will be selected.");
        // With no mode chosen every class is a candidate; otherwise a class of another mode is
        // passed over before a provider is built for it.
        if (mode == PluginMode::NotChosen)
            JOX_LOG(LogLevel::Warning, "Plug-in mode hasn't been selected, choosing first available type.");
        else if (classMode != mode)
            continue;
        // The provider gets the class's own mode, not the requested one, so it knows its real type
        // even when the request was left open.
        auto* provider = new PluginProvider(factory, extended, hostContext(), classMode, PluginProvider::noUnit,
                                            PluginProvider::noUnit, hwType, hwVersion);
        JOX_LOG(LogLevel::Info, "Trying to initialize: " << name << ", from category: " << category);
        // On success the reference from new passes to the caller. On failure it is released below
        // and the next class gets its turn, so one broken class does not end the scan.
        if (provider->setupPlugin())
            return provider;
        JOX_LOG(LogLevel::Info, "Couldn't initialize plugin: " << name << ", from category: " << category);
        provider->release();
    }
    // Reached when the factory is empty, no class has the wanted mode, or none of the fitting ones
    // could be set up.
    return nullptr;
}

} // namespace Steinberg::Vst
