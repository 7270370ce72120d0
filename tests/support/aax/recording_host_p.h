/*
 * Declares the objects a plug-in sees as its host while it describes itself, each of which writes
 * down what it is told instead of acting on it. The host makes a collection, the collection makes
 * effects, and effects make components and property maps; every maker owns what it made and hands
 * out raw pointers. Records travel upwards by copy: a map's properties into a process or meter, a
 * component into its effect, an effect into the registration. A child must therefore be filled
 * before it is added to its parent. One set of refusals is shared by reference down the whole tree
 * and decides which requests fail.
 */
#pragma once
// The recording objects a plug-in fills while it describes itself.

#include <test_support_aax/test_host.h>

#include <memory>
#include <vector>

namespace vexo::test::aax {

class RecordingPropertyMap : public AAX_IPropertyMap {
public:
    AAX::Result AddProperty(std::uint32_t property, std::int32_t value) override;
    PropertyList properties;
};

class RecordingComponent : public AAX_IComponentDescriptor {
public:
    explicit RecordingComponent(const HostRefusals& refusalsIn) : refusals(refusalsIn) {}
    AAX::Result AddAudioIn(AAX::CFieldIndex field) override;
    AAX::Result AddAudioOut(AAX::CFieldIndex field) override;
    AAX::Result AddAudioBufferLength(AAX::CFieldIndex field) override;
    AAX::Result AddMeters(AAX::CFieldIndex field, const AAX::CTypeID* ids, std::uint32_t count) override;
    AAX::Result AddDataInPort(AAX::CFieldIndex field, std::uint32_t size, std::int32_t type) override;
    AAX::Result AddPrivateData(AAX::CFieldIndex field, std::int32_t size, std::int32_t options) override;
    AAX_IPropertyMap* NewPropertyMap() override;
    AAX::Result AddProcessProcNative(AAX_CProcessProc process, AAX_IPropertyMap* properties,
                                     AAX_CInstanceInitProc init, AAX_CBackgroundProc background) override;
    AAX::Result AddProcessProcTI(const char* moduleFile, const char* processSymbol, AAX_IPropertyMap* properties,
                                 const char* initSymbol, const char* backgroundSymbol) override;

    // A reference, so the refusals must outlive the component. They belong to the module's host or
    // to the caller of describeInProcess.
    const HostRefusals& refusals;
    RecordedComponent record;
    // Held through unique_ptr so that a map keeps its address when the vector grows; the plug-in
    // still holds the raw pointers.
    std::vector<std::unique_ptr<RecordingPropertyMap>> maps;
};

class RecordingEffect : public AAX_IEffectDescriptor {
public:
    explicit RecordingEffect(const HostRefusals& refusalsIn) : refusals(refusalsIn) {}
    AAX_IComponentDescriptor* NewComponentDescriptor() override;
    AAX::Result AddComponent(AAX_IComponentDescriptor* component) override;
    AAX::Result AddName(const char* name) override;
    AAX::Result AddCategory(std::uint32_t category) override;
    AAX::Result AddProcPtr(void* procedure, AAX::ProcPtrId id) override;
    AAX_IPropertyMap* NewPropertyMap() override;
    AAX::Result AddMeterDescription(AAX::CTypeID meter, const char* name, AAX_IPropertyMap* properties) override;

    const HostRefusals& refusals;
    RecordedEffect record;
    // Keeps components that were made but never added as well; those are absent from the record.
    std::vector<std::unique_ptr<RecordingComponent>> components;
    std::vector<std::unique_ptr<RecordingPropertyMap>> maps;
};

class RecordingCollection : public AAX_ICollection {
public:
    explicit RecordingCollection(const HostRefusals& refusalsIn) : refusals(refusalsIn) {}
    AAX_IEffectDescriptor* NewDescriptor() override;
    AAX::Result AddEffect(const char* effectId, AAX_IEffectDescriptor* descriptor) override;
    AAX::Result SetManufacturerName(const char* name) override;
    AAX::Result AddPackageName(const char* name) override;
    AAX::Result SetPackageVersion(std::uint32_t version) override;

    const HostRefusals& refusals;
    Registration registration;
    std::vector<std::unique_ptr<RecordingEffect>> descriptors;
    // Counts the calls that carried a usable descriptor and id, to find the one to refuse.
    int addEffectCalls = 0;
};

class RecordingServices : public AAX_IHostServices {
public:
    AAX::Result HandleAssertFailure(const char* file, std::int32_t line, const char* note) override;
    // Grows for as long as the host lives; a new collection does not clear it.
    std::vector<AssertionReport> reports;
};

class AaxModule::Host : public AAX_IACFHost {
public:
    AAX_ICollection* NewCollection() override;
    AAX_IHostServices* HostServices() override { return &services; }

    // Declared before the collection and so destroyed after it, which keeps the collection's
    // reference valid. An assignment here also changes what an existing collection refuses.
    HostRefusals refusals;
    RecordingServices services;
    std::unique_ptr<RecordingCollection> collection;
};

} // namespace vexo::test::aax
