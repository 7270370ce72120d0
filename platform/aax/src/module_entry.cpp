// The seven exports of a plug-in module. Every one catches what its work
// throws and answers ACF_E_UNEXPECTED then: nothing may unwind into the host.
#include <aax/acf_object.h>
#include <aax/module.h>
#include <aax/plugin.h>

// C linkage keeps the names unmangled for lookup by name, and default visibility exports them even
// in a build that hides symbols.
#define AAX_EXPORT extern "C" __attribute__((visibility("default")))

AAX_EXPORT std::int32_t ACFStartup(AAX_IACFHost* host)
{
    try {
        AAX::Module::startup();
        // Set after the module startup, so an assertion failing during startup does not reach this
        // host's services. A null host leaves the module without services.
        AAX::setHostServices(host != nullptr ? host->HostServices() : nullptr);
        return AAX_SUCCESS;
    } catch (...) {
        return ACF_E_UNEXPECTED;
    }
}

AAX_EXPORT std::int32_t ACFShutdown()
{
    try {
        AAX::Module::shutdown();
        // Cleared after the module shutdown, so assertions failing during it can still be
        // reported.
        AAX::setHostServices(nullptr);
        return AAX_SUCCESS;
    } catch (...) {
        return ACF_E_UNEXPECTED;
    }
}

AAX_EXPORT std::int32_t ACFRegisterPlugin(AAX_IACFHost* host, AAX_ICollection** definition)
{
    try {
        if (definition == nullptr)
            return AAX_ERROR_NULL_OBJECT;
        *definition = nullptr;
        // A missing host and a host that gives no collection end the same way: an error, with the
        // caller's pointer already null.
        AAX_ICollection* collection = host != nullptr ? host->NewCollection() : nullptr;
        if (collection == nullptr)
            return AAX_ERROR_NULL_OBJECT;
        // If this throws, the caller's pointer stays null. If it returns an error, the collection
        // is still handed over together with that error.
        const AAX::Result result = GetEffectDescriptions(collection);
        *definition = collection;
        return result;
    } catch (...) {
        return ACF_E_UNEXPECTED;
    }
}

// Offers no components: whatever the index, the caller gets null and success.
AAX_EXPORT std::int32_t ACFRegisterComponent(AAX_IACFHost*, std::uint32_t, void** component)
{
    try {
        if (component != nullptr)
            *component = nullptr;
        return AAX_SUCCESS;
    } catch (...) {
        return ACF_E_UNEXPECTED;
    }
}

AAX_EXPORT std::int32_t ACFGetClassFactory(AAX_IACFHost*, const void*, const void*, void** factory)
{
    try {
        if (factory != nullptr)
            *factory = nullptr;
        return AAX_ERROR_UNIMPLEMENTED;
    } catch (...) {
        return ACF_E_UNEXPECTED;
    }
}

AAX_EXPORT std::int32_t ACFCanUnloadNow(AAX_IACFHost*)
{
    try {
        // The count itself is the answer: 0, equal to AAX_SUCCESS, when no object is alive,
        // otherwise a positive number.
        return AAX_CACFObject::LiveObjects();
    } catch (...) {
        return ACF_E_UNEXPECTED;
    }
}

AAX_EXPORT std::int32_t ACFGetSDKVersion(std::uint64_t* version)
{
    try {
        if (version == nullptr)
            return AAX_ERROR_NULL_OBJECT;
        *version = AAX_SDK_VERSION;
        return AAX_SUCCESS;
    } catch (...) {
        return ACF_E_UNEXPECTED;
    }
}
