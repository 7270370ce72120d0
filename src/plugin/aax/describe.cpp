/*
 * Tells the AAX host which plug-ins the product offers. describeEffects walks the product's
 * effects; for each one describePlugIn fills a new descriptor with names, a category, the
 * algorithm component, create functions and two meters, and a descriptor that came out well joins
 * the collection. The layout number and the monoVariant flag pick the ids, stem formats and
 * process functions on the way. The editor factory is stored before the loop, because the create
 * functions registered here look it up when they are called.
 */
#include <plugin_aax/describe.h>

#include <plugin_aax/algorithm.h>
#include <plugin_aax/contracts.h>
#include <plugin_aax/direct_data.h>
#include <plugin_aax/generic_parameters.h>

#include <aax/module.h>

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>
#include <plugin_model/app_context.h>
#include <plugin_model/iplugin_generic_param_config.h>

#include <atomic>

namespace JOX {

namespace {

// declareFields and addMeter have to use the same two codes, or a described meter would not match
// one that the algorithm declares.
constexpr AAX::CTypeID InputMeter = AAX::fourCharCode("mtrI");
constexpr AAX::CTypeID OutputMeter = AAX::fourCharCode("mtrO");
constexpr std::uint32_t SpectrumBlockSize = sizeof(AAXSpectrumBlock);

// Shared by the whole process, so the last factory set serves each layout's editor.
std::atomic<AAX_IEffectGUI* (*)(std::int32_t)> guiFactory{nullptr};

AAX_IEffectGUI* createGUI(std::int32_t layout)
{
    auto* factory = guiFactory.load();
    return factory != nullptr ? factory(layout) : nullptr;
}
// The create function registered with the host takes no arguments, so each editor layout needs a
// function of its own that fixes the number.
AAX_IEffectGUI* createGUI0() { return createGUI(0); }
AAX_IEffectGUI* createGUI1() { return createGUI(1); }
AAX_IEffectGUI* createGUI4() { return createGUI(4); }
AAX_IEffectGUI* createGUI5() { return createGUI(5); }

struct LayoutProcs {
    AAX_CreateEffectParametersProc parameters;
    AAX_CreateEffectGUIProc gui;
};

// For a layout without create functions, such as 3, it returns false and leaves procs untouched.
bool layoutProcs(std::int32_t layout, LayoutProcs& procs)
{
    switch (layout) {
    case 0: procs = {&AAXGenericParameters::Create, &createGUI0}; return true;
    case 1: procs = {&AAXGenericParameters::CreateStereo, &createGUI1}; return true;
    // StereoSingle shows the mono effect's editor.
    case 2: procs = {&AAXGenericParameters::CreateStereoSingle, &createGUI0}; return true;
    case 4: procs = {&AAXGenericParameters::CreateQuadChannel, &createGUI4}; return true;
    case 5: procs = {&AAXGenericParameters::CreateMultichannel, &createGUI5}; return true;
    default: return false;
    }
}

bool isSet(const AAXPluginIds& ids)
{
    // One non-zero id is enough: native 0, audioSuite 7 and dsp 0 count as set.
    return ids.native != 0 || ids.audioSuite != 0 || ids.dsp != 0;
}

// Returns a reference into product, which must outlive its use. Layouts 0 to 2 ignore monoVariant.
const AAXPluginIds& idsOf(const AAXProductRecord& product, std::int32_t layout, bool monoVariant)
{
    if (layout == 0)
        return product.monoIds;
    if (layout == 1 || layout == 2)
        return product.stereoIds;
    const bool quad = layout == 4;
    // Missing ids fall back step by step. With layout 4, monoVariant true and only multiIds set,
    // the quad check fails and own becomes multiIds; variant is the unset quadMonoIds, so multiIds
    // is returned.
    const AAXPluginIds& own = quad && isSet(product.quadIds) ? product.quadIds : product.multiIds;
    const AAXPluginIds& variant = quad ? product.quadMonoIds : product.multiMonoIds;
    return monoVariant && isSet(variant) ? variant : own;
}

const std::string& firstNameOf(const AAXProductRecord& product, std::int32_t layout)
{
    if (layout == 4)
        return product.quadName;
    if (layout == 5)
        return product.multiName;
    return product.productName;
}

/// Whether the product declares a side chain (its generic settings' first
/// byte other than 255).
bool sideChainDefined()
{
    // An exception from the lookup or the read ends in the handler below: the product is then
    // described without a side chain instead of the whole description failing.
    try {
        const auto* config = AppContext::get().getBean<IPluginGenericParamConfig>(BeanKeys::GenericParams);
        const std::uint8_t sideChain = config->getProcessingParamA();
        if (sideChain == IPluginGenericParamConfig::NoParam)
            return false;
        JOX_LOG(LogLevel::Info, "!!!!------------Side chain defined: " << static_cast<int>(sideChain));
        return true;
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Warning, "Exception: " << e.what());
        JOX_LOG(LogLevel::Warning, "Bean with parameter configuration not found - any additional funtionalities "
                                   "won't work - like SC, etc...");
        return false;
    }
}

// Indices and sizes have to agree with the algorithm, which reads the context through the same
// AAXFields values: InstanceId holds the std::uint32_t written by initInstance, and the two
// spectrum fields are the blocks that publishBlock fills. With too small a size those writes would
// run past the field.
void declareFields(AAX_IComponentDescriptor* component)
{
    const AAX::CTypeID meters[2] = {InputMeter, OutputMeter};
    const AAX::Result results[] = {
        component->AddAudioIn(AAXFields::AudioIn),
        component->AddAudioOut(AAXFields::AudioOut),
        component->AddAudioBufferLength(AAXFields::BufferLength),
        component->AddMeters(AAXFields::Meters, meters, 2),
        component->AddDataInPort(AAXFields::DataIn0, sizeof(float), AAX::DataInPortBuffered),
        component->AddDataInPort(AAXFields::ParamPacket, sizeof(AAXParamPacket), AAX::DataInPortBuffered),
        component->AddDataInPort(AAXFields::MeterPacket, sizeof(float), AAX::DataInPortBuffered),
        component->AddPrivateData(AAXFields::InstanceId, sizeof(std::uint32_t), 0),
        component->AddPrivateData(AAXFields::Spectrum0, SpectrumBlockSize, 0),
        component->AddPrivateData(AAXFields::Spectrum1, SpectrumBlockSize, 0),
    };
    // The results are looked at after all fields are declared, so one failure does not keep the
    // later fields from being declared.
    for (const AAX::Result result : results)
        AAX_ASSERT_REPORT(result == AAX_SUCCESS, "err == AAX_SUCCESS");
}

void setProperties(AAX_IPropertyMap* properties, const AAXProductRecord& product, std::int32_t layout,
                   bool monoVariant, bool sideChain)
{
    const AAXPluginIds& ids = idsOf(product, layout, monoVariant);
    // Layout 0 is mono by itself and another layout becomes mono through monoVariant; the rest, 4
    // and 5 included, get stereo stems. describeAlgorithmComponent picks its process function by
    // the same condition, and the two must agree, since the stereo function reads a second channel
    // pointer.
    const bool monoStems = layout == 0 || monoVariant;
    const std::int32_t stems = monoStems ? AAX::StemFormatMono : AAX::StemFormatStereo;
    const std::pair<std::uint32_t, std::int32_t> values[] = {
        {AAX::PropertyManufacturerId, static_cast<std::int32_t>(product.manufacturerId)},
        {AAX::PropertyProductId, static_cast<std::int32_t>(product.productId)},
        {AAX::PropertyCanBypass, 1},
    };
    for (const auto& [property, value] : values)
        (void)properties->AddProperty(property, value);
    // Without a side chain the property is left out, not set to 0.
    if (sideChain)
        (void)properties->AddProperty(AAX::PropertySideChainStemFormat, 1);
    const std::pair<std::uint32_t, std::int32_t> rest[] = {
        {AAX::PropertyInputStemFormat, stems},
        {AAX::PropertyOutputStemFormat, stems},
        {AAX::PropertyNativeId, static_cast<std::int32_t>(ids.native)},
        {AAX::PropertyAudioSuiteId, static_cast<std::int32_t>(ids.audioSuite)},
        {AAX::PropertyDspId, static_cast<std::int32_t>(ids.dsp)},
        {AAX::PropertyUsesClientGUI, 0},
        {AAX::PropertyTailContribution, 80},
        {AAX::PropertyLatencyContribution, 80},
    };
    for (const auto& [property, value] : rest)
        (void)properties->AddProperty(property, value);
}

// Fails only when there is no property map; the results of the other calls are dropped.
AAX::Result addMeter(AAX_IEffectDescriptor* descriptor, AAX::CTypeID meter, const char* name, std::int32_t type)
{
    AAX_IPropertyMap* properties = descriptor->NewPropertyMap();
    if (properties == nullptr) {
        JOX_LOG(LogLevel::Error, "AAX_ERROR_NULL_OBJECT");
        return AAX_ERROR_NULL_OBJECT;
    }
    (void)properties->AddProperty(AAX::PropertyMeterType, type);
    (void)properties->AddProperty(AAX::PropertyMeterOrientation, 0);
    (void)descriptor->AddMeterDescription(meter, name, properties);
    return AAX_SUCCESS;
}

} // namespace

void setAAXGUIFactory(AAX_IEffectGUI* (*createGUIProc)(std::int32_t guiLayout))
{
    // Null is allowed: createGUI then returns no editor.
    guiFactory.store(createGUIProc);
}

std::string aaxEffectId(const AAXProductRecord& product, const AAXEffectRecord& effect)
{
    // The parts are joined as they are: "maker." and "mono" give "maker.mono", so a separator has
    // to be in one of them.
    return product.makerDomain + effect.idSuffix;
}

void describeAlgorithmComponent(AAX_IComponentDescriptor* component, const AAXProductRecord& product,
                                std::int32_t layout, bool monoVariant)
{
    JOX_LOG(LogLevel::Info, "DescribeAlgorithmComponent START.");
    const bool sideChain = sideChainDefined();
    declareFields(component);
    AAX_IPropertyMap* properties = component->NewPropertyMap();
    if (properties == nullptr) {
        AAX_ASSERT_REPORT(false, "properties");
        return;
    }
    const bool mono = layout == 0 || monoVariant;
    setProperties(properties, product, layout, monoVariant, sideChain);
    const AAX::Result native =
        mono ? component->AddProcessProcNative(&AAXGenericAlgorithmProcessFunction, properties,
                                               &AAXGenericAlgorithmInitializationFunction, nullptr)
             : component->AddProcessProcNative(&AAXGenericAlgorithmProcessFunctionStereo, properties,
                                               &AAXGenericAlgorithmInitializationFunctionStereo, nullptr);
    AAX_ASSERT_REPORT(native == AAX_SUCCESS, "err == AAX_SUCCESS");
    (void)properties->AddProperty(AAX::PropertyDspInstanceCount, 2);
    // The same property map serves both registrations; the instance count above is added only
    // after the native one is done.
    const AAX::Result dsp = component->AddProcessProcTI(mono ? "JOXHDXDummy.dll" : "JOXHDXDummyStereo.dll",
                                                        "AlgEntry", properties, nullptr, nullptr);
    AAX_ASSERT_REPORT(dsp == AAX_SUCCESS, "err == AAX_SUCCESS");
    JOX_LOG(LogLevel::Info, "DescribeAlgorithmComponent STOP.");
}

AAX::Result describePlugIn(AAX_IEffectDescriptor* descriptor, const AAXProductRecord& product, std::int32_t layout,
                           bool monoVariant)
{
    JOX_TRACE_SCOPE("JOXDefault_GetPlugInDescription", LogLevel::Info);
    AAX_IComponentDescriptor* component = descriptor->NewComponentDescriptor();
    if (component == nullptr) {
        JOX_LOG(LogLevel::Error, "AAX_ERROR_NULL_OBJECT");
        return AAX_ERROR_NULL_OBJECT;
    }
    (void)descriptor->AddName(firstNameOf(product, layout).c_str());
    (void)descriptor->AddName(product.shortName.c_str());
    (void)descriptor->AddCategory(product.category);
    describeAlgorithmComponent(component, product, layout, monoVariant);
    AAX_ASSERT_REPORT(descriptor->AddComponent(component) == AAX_SUCCESS, "err == AAX_SUCCESS");
    LayoutProcs procs{};
    // A layout unknown to layoutProcs gets no create functions but is still described with its
    // names, component and meters.
    if (layoutProcs(layout, procs)) {
        // The create functions travel as void*, so the second argument has to name the right kind:
        // it is all that tells the host what the pointer is.
        AAX_ASSERT_REPORT(descriptor->AddProcPtr(reinterpret_cast<void*>(procs.parameters),
                                                 AAX::ProcPtrEffectParameters) == AAX_SUCCESS,
                          "err == AAX_SUCCESS");
        AAX_ASSERT_REPORT(descriptor->AddProcPtr(reinterpret_cast<void*>(&AAXDirectAlgConnection::Create),
                                                 AAX::ProcPtrEffectDirectData) == AAX_SUCCESS,
                          "err == AAX_SUCCESS");
        AAX_ASSERT_REPORT(descriptor->AddProcPtr(reinterpret_cast<void*>(procs.gui), AAX::ProcPtrEffectGUI) ==
                              AAX_SUCCESS,
                          "err == AAX_SUCCESS");
    }
    // A failed input meter ends the description before the output meter is added; otherwise the
    // output meter's result is the answer.
    if (const AAX::Result meter = addMeter(descriptor, InputMeter, "Input", AAX::MeterTypeInput); meter != 0)
        return meter;
    return addMeter(descriptor, OutputMeter, "Output", AAX::MeterTypeOutput);
}

AAX::Result describeEffects(AAX_ICollection* collection, const AAXProductRecord& product)
{
    JOX_LOG(LogLevel::Info, "GetEffectDescriptions");
    if (collection == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    setAAXGUIFactory(product.createGUI);
    AAX::Result result = AAX_SUCCESS;
    // With no effects the loop does nothing, result stays AAX_SUCCESS and the package data below
    // is still set.
    for (std::size_t index = 0; index < product.effects.size(); ++index) {
        const AAXEffectRecord& effect = product.effects[index];
        const bool last = index + 1 == product.effects.size();
        AAX_IEffectDescriptor* descriptor = collection->NewDescriptor();
        // This error lasts only when it hits the last effect. With three effects, no descriptor
        // for the second and the third added well, result ends as AAX_SUCCESS.
        if (descriptor == nullptr) {
            result = AAX_ERROR_NULL_OBJECT;
            continue;
        }
        JOX_LOG(LogLevel::Info, effect.logLine);
        AAX::Result described = describePlugIn(descriptor, product, effect.layout, effect.monoVariant);
        // An effect whose description failed is not added, and the loop goes on with the next one.
        if (described == AAX_SUCCESS) {
            JOX_LOG(LogLevel::Info, "Adding " << effect.idSuffix << " plugin to collection.");
            // The id is a temporary string that lives until AddEffect has returned, so its c_str()
            // is valid during the call.
            described = collection->AddEffect(aaxEffectId(product, effect).c_str(), descriptor);
            JOX_LOG(LogLevel::Info, "Adding " << effect.idSuffix << " plugin to collection. DONE. Result: " << described);
        }
        AAX_ASSERT_REPORT(described == AAX_SUCCESS, "result == AAX_SUCCESS");
        // Only the last effect's result is the description's.
        if (last)
            result = described;
    }
    (void)collection->SetManufacturerName(product.manufacturerName.c_str());
    (void)collection->AddPackageName((product.productName + " Plug-in").c_str());
    (void)collection->AddPackageName(product.productName.c_str());
    (void)collection->AddPackageName(product.shortName.c_str());
    (void)collection->SetPackageVersion(product.packageVersion);
    JOX_LOG(LogLevel::Info, "Plug-in company: " << product.manufacturerName);
    JOX_LOG(LogLevel::Info, "Plug-in short name: " << product.shortName);
    JOX_LOG(LogLevel::Info, "GetEffectDescriptions END, for plugin: " << product.productName);
    return result;
}

} // namespace JOX
