// The module side of the test host: loading, the recording collection and
// descriptors, and the host services.
#include "recording_host_p.h"

#include <aax/types.h>

#include <filesystem>

namespace vexo::test::aax {

// Only the last extension is dropped: "/tmp/Foo.aaxplugin" gives
// "/tmp/Foo.aaxplugin/Contents/x86_64-linux/Foo.so". The path must not end in a slash, since
// filename() would then be empty and leave no stem.
std::string bundleBinaryPath(const std::string& bundlePath)
{
    const std::filesystem::path bundle(bundlePath);
    const std::string stem = bundle.filename().replace_extension().string();
    return (bundle / "Contents" / "x86_64-linux" / (stem + ".so")).string();
}

AAX::Result RecordingPropertyMap::AddProperty(std::uint32_t property, std::int32_t value)
{
    // Appended without a lookup, so a property added twice is kept twice, in call order.
    properties.emplace_back(property, value);
    return AAX_SUCCESS;
}

AAX::Result RecordingComponent::AddAudioIn(AAX::CFieldIndex field)
{
    // The third value is a size and the fourth a list of meter ids; audio fields have neither, so
    // they stay zero and empty.
    record.fields.push_back({"audio-in", field, 0, {}});
    return AAX_SUCCESS;
}

AAX::Result RecordingComponent::AddAudioOut(AAX::CFieldIndex field)
{
    record.fields.push_back({"audio-out", field, 0, {}});
    return AAX_SUCCESS;
}

AAX::Result RecordingComponent::AddAudioBufferLength(AAX::CFieldIndex field)
{
    record.fields.push_back({"buffer-length", field, 0, {}});
    return AAX_SUCCESS;
}

AAX::Result RecordingComponent::AddMeters(AAX::CFieldIndex field, const AAX::CTypeID* ids, std::uint32_t count)
{
    // Copies the ids, so the plug-in's array need only live for the call. It must hold at least
    // count entries; a count of zero gives an empty list.
    record.fields.push_back({"meters", field, 0, std::vector<std::uint32_t>(ids, ids + count)});
    return AAX_SUCCESS;
}

AAX::Result RecordingComponent::AddDataInPort(AAX::CFieldIndex field, std::uint32_t size, std::int32_t)
{
    // The size is made signed because data ports and private data share one record type. The
    // port's type argument is not recorded.
    record.fields.push_back({"data-in", field, static_cast<std::int32_t>(size), {}});
    return AAX_SUCCESS;
}

AAX::Result RecordingComponent::AddPrivateData(AAX::CFieldIndex field, std::int32_t size, std::int32_t)
{
    record.fields.push_back({"private", field, size, {}});
    return AAX_SUCCESS;
}

AAX_IPropertyMap* RecordingComponent::NewPropertyMap()
{
    // A refusal answers null, which lets a test see how the plug-in copes with a host that hands
    // out no map.
    if (!refusals.componentPropertyMaps)
        return nullptr;
    maps.push_back(std::make_unique<RecordingPropertyMap>());
    return maps.back().get();
}

AAX::Result RecordingComponent::AddProcessProcNative(AAX_CProcessProc process, AAX_IPropertyMap* properties,
                                                     AAX_CInstanceInitProc init, AAX_CBackgroundProc)
{
    RecordedProcess recorded;
    recorded.native = true;
    recorded.process = process;
    recorded.init = init;
    // The cast gives null for a null map as well as for a foreign one, and the properties then
    // stay empty. The list is copied here, so what is added to the map afterwards does not reach
    // this process.
    if (auto* map = dynamic_cast<RecordingPropertyMap*>(properties))
        recorded.properties = map->properties;
    record.processes.push_back(recorded);
    return AAX_SUCCESS;
}

AAX::Result RecordingComponent::AddProcessProcTI(const char* moduleFile, const char* processSymbol,
                                                 AAX_IPropertyMap* properties, const char*, const char*)
{
    RecordedProcess recorded;
    // A std::string must not be built from a null pointer, so null becomes the empty string. The
    // init and background symbols are not recorded.
    recorded.moduleFile = moduleFile != nullptr ? moduleFile : "";
    recorded.symbol = processSymbol != nullptr ? processSymbol : "";
    if (auto* map = dynamic_cast<RecordingPropertyMap*>(properties))
        recorded.properties = map->properties;
    record.processes.push_back(recorded);
    return AAX_SUCCESS;
}

AAX_IComponentDescriptor* RecordingEffect::NewComponentDescriptor()
{
    if (!refusals.componentDescriptors)
        return nullptr;
    components.push_back(std::make_unique<RecordingComponent>(refusals));
    return components.back().get();
}

// Takes a copy of the component as it stands now: fields or processes added to the descriptor
// after this call are missing from the effect.
AAX::Result RecordingEffect::AddComponent(AAX_IComponentDescriptor* component)
{
    auto* recording = dynamic_cast<RecordingComponent*>(component);
    if (recording == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    record.components.push_back(recording->record);
    return AAX_SUCCESS;
}

AAX::Result RecordingEffect::AddName(const char* name)
{
    record.names.emplace_back(name != nullptr ? name : "");
    return AAX_SUCCESS;
}

AAX::Result RecordingEffect::AddCategory(std::uint32_t category)
{
    record.categories.push_back(category);
    return AAX_SUCCESS;
}

AAX::Result RecordingEffect::AddProcPtr(void* procedure, AAX::ProcPtrId id)
{
    // Checked before the table is touched, so a refused procedure leaves no trace in the record.
    if (refusals.procPtrResult != AAX_SUCCESS)
        return refusals.procPtrResult;
    // A second procedure under the same id replaces the first.
    record.procs[id] = procedure;
    return AAX_SUCCESS;
}

AAX_IPropertyMap* RecordingEffect::NewPropertyMap()
{
    // Has its own switch, apart from the one for component maps, so a test can refuse either kind
    // alone.
    if (!refusals.meterPropertyMaps)
        return nullptr;
    maps.push_back(std::make_unique<RecordingPropertyMap>());
    return maps.back().get();
}

AAX::Result RecordingEffect::AddMeterDescription(AAX::CTypeID meter, const char* name, AAX_IPropertyMap* properties)
{
    RecordedMeter recorded{meter, name != nullptr ? name : "", {}};
    if (auto* map = dynamic_cast<RecordingPropertyMap*>(properties))
        recorded.properties = map->properties;
    record.meters.push_back(recorded);
    return AAX_SUCCESS;
}

AAX_IEffectDescriptor* RecordingCollection::NewDescriptor()
{
    // A negative limit means no limit. With a limit of 2 the sizes 0 and 1 pass and the third
    // request gets null; with 0 the first is refused already.
    if (refusals.effectDescriptors >= 0 && static_cast<int>(descriptors.size()) >= refusals.effectDescriptors)
        return nullptr;
    descriptors.push_back(std::make_unique<RecordingEffect>(refusals));
    return descriptors.back().get();
}

AAX::Result RecordingCollection::AddEffect(const char* effectId, AAX_IEffectDescriptor* descriptor)
{
    auto* recording = dynamic_cast<RecordingEffect*>(descriptor);
    if (recording == nullptr || effectId == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    // The refused effect is chosen by its zero-based call number: with refusedEffect 1 the first
    // call passes, the second fails and the third passes again. The count rises on refusal too,
    // but not for the null or foreign arguments turned away above.
    if (addEffectCalls++ == refusals.refusedEffect)
        return AAX_ERROR_INVALID_ARGUMENT;
    // The id goes into a copy, so the descriptor's own record stays without it, and later changes
    // to the descriptor do not show in the registration.
    RecordedEffect effect = recording->record;
    effect.id = effectId;
    registration.effects.push_back(effect);
    return AAX_SUCCESS;
}

AAX::Result RecordingCollection::SetManufacturerName(const char* name)
{
    registration.manufacturer = name != nullptr ? name : "";
    return AAX_SUCCESS;
}

AAX::Result RecordingCollection::AddPackageName(const char* name)
{
    registration.packageNames.emplace_back(name != nullptr ? name : "");
    return AAX_SUCCESS;
}

AAX::Result RecordingCollection::SetPackageVersion(std::uint32_t version)
{
    registration.packageVersion = version;
    return AAX_SUCCESS;
}

AAX::Result RecordingServices::HandleAssertFailure(const char* file, std::int32_t line, const char* note)
{
    reports.push_back({file != nullptr ? file : "", line, note != nullptr ? note : ""});
    return AAX_SUCCESS;
}

// Runs a describe function without loading a module. The collection lives on this stack frame, so
// descriptors and maps handed to the function are gone after the return; the registration is
// copied out, even when the function answers an error.
Registration describeInProcess(const std::function<AAX::Result(AAX_ICollection*)>& describe, AAX::Result* result,
                               const HostRefusals& refusals)
{
    RecordingCollection collection(refusals);
    const AAX::Result answer = describe(&collection);
    if (result != nullptr)
        *result = answer;
    return collection.registration;
}

AAX_ICollection* AaxModule::Host::NewCollection()
{
    // Destroys the previous collection with all its descriptors and maps, so pointers from an
    // earlier registration must not be used after this.
    collection = std::make_unique<RecordingCollection>(refusals);
    return collection.get();
}

AaxModule::AaxModule(const std::string& bundleOrFile) : host_(std::make_unique<Host>())
{
    // Any path without the bundle suffix is taken as the binary itself.
    const std::string path = bundleOrFile.ends_with(".aaxplugin") ? bundleBinaryPath(bundleOrFile) : bundleOrFile;
    library_ = os::SharedLibrary::open(path);
    if (!library_.loaded()) {
        error_ = "cannot load " + path + ": " + library_.error();
        return;
    }
    auto* startup = library_.function<std::int32_t(AAX_IACFHost*)>("ACFStartup");
    if (startup == nullptr) {
        error_ = "no ACFStartup in " + path;
        return;
    }
    // The answer is only stored: a failing startup sets no error text.
    startup_ = startup(host_.get());
}

AaxModule::~AaxModule()
{
    // The members still exist in the destructor's body, so the module's shutdown entry runs with
    // the library open. Its answer has nowhere to go.
    if (loaded() && !shutDown_)
        (void)shutdown();
}

AAX::Result AaxModule::shutdown()
{
    // Set before the entry is looked up, so the destructor does not try again even if the entry is
    // absent or fails.
    shutDown_ = true;
    auto* entry = library_.function<std::int32_t()>("ACFShutdown");
    return entry != nullptr ? entry() : AAX_ERROR_NULL_OBJECT;
}

AAX::Result AaxModule::registerPlugin(const HostRefusals& refusals)
{
    auto* entry = library_.function<std::int32_t(AAX_IACFHost*, AAX_ICollection**)>("ACFRegisterPlugin");
    if (entry == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    // Must come before the entry is called: the collection made during that call refers to the
    // host's copy.
    host_->refusals = refusals;
    AAX_ICollection* definition = nullptr;
    const AAX::Result result = entry(host_.get(), &definition);
    auto* collection = dynamic_cast<RecordingCollection*>(definition);
    // Replaced on each call that finds the entry, whatever its result. A failed registration can
    // therefore leave a partial record, and a null definition leaves an empty one.
    registration_ = collection != nullptr ? collection->registration : Registration{};
    return result;
}

// The first match wins if an id was registered twice. The pointer leads into registration_, so it
// does not survive the next registerPlugin that finds its entry.
const RecordedEffect* AaxModule::effect(const std::string& id) const
{
    for (const auto& effect : registration_.effects)
        if (effect.id == id)
            return &effect;
    return nullptr;
}

const std::vector<AssertionReport>& AaxModule::assertions() const
{
    // This is the host's live list: reports that come in later show through the same reference.
    return host_->services.reports;
}

std::int32_t AaxModule::canUnloadNow()
{
    auto* entry = library_.function<std::int32_t(AAX_IACFHost*)>("ACFCanUnloadNow");
    return entry != nullptr ? entry(host_.get()) : -1;
}

} // namespace vexo::test::aax
