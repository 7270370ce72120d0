// vtCrestor's AAX bundle in the project's AAX test host: the exports, the
// registration against the product's effect table, what a host that
// withholds descriptors or refuses calls gets back, the parameters the
// instances publish, the state chunk between two instances, and the
// module's lifetime.
#include "aax_fixtures.h"
#include "bundle_fixtures.h"

#include <test_support/log_capture.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

namespace aax = vexo::test::aax;
namespace crestor = vexo::test::crestor;

// The array of five takes four characters and the terminator, so a code of another length does not
// compile.
constexpr std::uint32_t code(const char (&text)[5])
{
    return AAX::fourCharCode(text);
}

// Returns the value of the first entry with this id. An absent id gives -1, which could also be a
// stored value; a caller that must tell the two apart passes present, which is set either way.
std::int32_t property(const aax::PropertyList& list, std::uint32_t id, bool* present = nullptr)
{
    for (const auto& [key, value] : list) {
        if (key == id) {
            if (present != nullptr)
                *present = true;
            return value;
        }
    }
    if (present != nullptr)
        *present = false;
    return -1;
}

// Loads the bundle anew for each test, so registrations and recorded assertions do not carry over
// from one to the next.
class CrestorAaxBundle : public ::testing::Test {
protected:
    void SetUp() override
    {
        module = std::make_unique<aax::AaxModule>(crestor::kAaxBundle);
        // The loader's own error text is shown, and the test stops here, since the bodies call
        // straight into the module.
        ASSERT_TRUE(module->loaded()) << module->error();
        ASSERT_EQ(module->startupResult(), AAX_SUCCESS);
    }

    // Declared before the module and so destroyed after it: the capture covers loading as well as
    // unloading.
    vexo::test::LogCapture log;
    std::unique_ptr<aax::AaxModule> module;
};

TEST_F(CrestorAaxBundle, TheEntriesAnswerAsAModuleWithoutComponentsOrFactories)
{
    std::uint64_t version = 0;
    auto* sdkVersion = reinterpret_cast<ACFGetSDKVersionProc>(module->symbol("ACFGetSDKVersion"));
    ASSERT_NE(sdkVersion, nullptr);
    EXPECT_EQ(sdkVersion(&version), AAX_SUCCESS);
    EXPECT_EQ(version, 0x0000020901345D68ull);

    auto* component = reinterpret_cast<ACFRegisterComponentProc>(module->symbol("ACFRegisterComponent"));
    // Starts as a non-null address, so the null found afterwards proves that the entry cleared it.
    // The same is done again for the class factory, which has to clear the pointer even though it
    // reports an error.
    void* out = &version;
    EXPECT_EQ(component(nullptr, 0, &out), AAX_SUCCESS);
    EXPECT_EQ(out, nullptr);

    auto* factory = reinterpret_cast<ACFGetClassFactoryProc>(module->symbol("ACFGetClassFactory"));
    out = &version;
    EXPECT_EQ(factory(nullptr, nullptr, nullptr, &out), AAX_ERROR_UNIMPLEMENTED);
    EXPECT_EQ(out, nullptr);
}

// What differs between the two effects. The value in stems is expected twice, under properties 51
// and 52.
struct EffectCase {
    const char* name;
    std::string id;
    std::int32_t stems;
    std::uint32_t native, audioSuite, dsp;
    AAX_CProcessProc process;
    const char* dspModule;
};

TEST_F(CrestorAaxBundle, TheRegistrationHoldsBothEffectsAsTheProductTableSays)
{
    ASSERT_EQ(module->registerPlugin(), AAX_SUCCESS);
    const aax::Registration& registration = module->registration();
    // Must stop the test on a mismatch, because both effects are indexed right below.
    ASSERT_EQ(registration.effects.size(), 2u);
    EXPECT_EQ(registration.manufacturer, "Lorvenix");
    EXPECT_EQ(registration.packageNames, (std::vector<std::string>{"vtCrestor Plug-in", "vtCrestor", "vtCrest"}));
    EXPECT_EQ(registration.packageVersion, 1u);

    const auto& mono = registration.effects[0];
    const auto& stereo = registration.effects[1];
    // The rows stand in registration order, mono first, because the loop pairs them with the
    // effects by index.
    const EffectCase cases[] = {
        {"mono", crestor::kAaxMonoEffect, 1, code("nVeM"), code("VeAM"), code("VeTI"),
         mono.components.at(0).processes.at(0).process, "JOXHDXDummy.dll"},
        {"stereo single", crestor::kAaxStereoEffect, 0x00010002, code("nVeS"), code("VeAS"), code("VeTS"),
         stereo.components.at(0).processes.at(0).process, "JOXHDXDummyStereo.dll"},
    };
    for (std::size_t i = 0; i < 2; ++i) {
        const EffectCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const aax::RecordedEffect& effect = registration.effects[i];
        EXPECT_EQ(effect.id, c.id);
        EXPECT_EQ(effect.names, (std::vector<std::string>{"vtCrestor", "vtCrest"}));
        EXPECT_EQ(effect.categories, (std::vector<std::uint32_t>{2}));
        ASSERT_EQ(effect.components.size(), 1u);
        const aax::RecordedComponent& component = effect.components[0];
        // Ten fields in their declared order.
        std::vector<std::pair<std::string, std::int32_t>> fields;
        // Keeps just the kind and the index, so one comparison covers both the layout and its
        // order. The order is not that of the indices: 3 to 6 come before 0 to 2.
        for (const auto& field : component.fields)
            fields.emplace_back(field.kind, field.index);
        EXPECT_EQ(fields, (std::vector<std::pair<std::string, std::int32_t>>{
                              {"audio-in", 3}, {"audio-out", 4}, {"buffer-length", 5}, {"meters", 6},
                              {"data-in", 0}, {"data-in", 1}, {"data-in", 2}, {"private", 7}, {"private", 8},
                              {"private", 9}}));
        // The meter field names the same two ids that the effect describes as "Input" and "Output"
        // further down.
        EXPECT_EQ(component.fields[3].meters, (std::vector<std::uint32_t>{0x6D747249, 0x6D74724F}));
        // Positions count in declared order, not by field index: position 5 is the data-in field
        // with index 1, position 8 the private field with index 8.
        EXPECT_EQ(component.fields[5].size, 80);
        EXPECT_EQ(component.fields[8].size, 4104);
        // The native process comes first and the DSP one second; the lines below rely on that
        // order.
        ASSERT_EQ(component.processes.size(), 2u);
        const aax::RecordedProcess& native = component.processes[0];
        const aax::RecordedProcess& dsp = component.processes[1];
        EXPECT_TRUE(native.native);
        EXPECT_NE(native.init, nullptr);
        // The whole list is compared, so an extra, missing or reordered property fails as well as
        // a wrong value.
        const aax::PropertyList expected{{11, static_cast<std::int32_t>(code("_lvx"))},
                                         {12, static_cast<std::int32_t>(code("vtVe"))},
                                         {60, 1},
                                         {51, c.stems},
                                         {52, c.stems},
                                         {13, static_cast<std::int32_t>(c.native)},
                                         {14, static_cast<std::int32_t>(c.audioSuite)},
                                         {15, static_cast<std::int32_t>(c.dsp)},
                                         {304, 0},
                                         {63, 80},
                                         {62, 80}};
        EXPECT_EQ(native.properties, expected);
        // For the DSP process one property is looked up by id, and the rest of its list is left
        // open.
        EXPECT_EQ(property(dsp.properties, 54), 2);
        EXPECT_EQ(dsp.moduleFile, c.dspModule);
        EXPECT_EQ(dsp.symbol, "AlgEntry");
        EXPECT_EQ(effect.procs.size(), 3u);
        ASSERT_EQ(effect.meters.size(), 2u);
        EXPECT_EQ(effect.meters[0].id, 0x6D747249u);
        EXPECT_EQ(effect.meters[0].name, "Input");
        // The two meters differ in property 200, which is 0 for the input and 1 for the output.
        EXPECT_EQ(effect.meters[0].properties, (aax::PropertyList{{200, 0}, {201, 0}}));
        EXPECT_EQ(effect.meters[1].name, "Output");
        EXPECT_EQ(effect.meters[1].properties, (aax::PropertyList{{200, 1}, {201, 0}}));
    }
    // The product declares no side chain (its setting 255): no property 116.
    bool sideChain = true;
    (void)property(mono.components[0].processes[0].properties, 116, &sideChain);
    // The flag started as true, so false here means that the lookup ran through the list without
    // finding the id.
    EXPECT_FALSE(sideChain);
    // Stereo single: the stereo procedures, but the mono effect's editor.
    EXPECT_NE(mono.components[0].processes[0].process, stereo.components[0].processes[0].process);
    EXPECT_EQ(mono.procs.at(AAX::ProcPtrEffectGUI), stereo.procs.at(AAX::ProcPtrEffectGUI));
    EXPECT_NE(mono.procs.at(AAX::ProcPtrEffectParameters), stereo.procs.at(AAX::ProcPtrEffectParameters));
    // A host that grants everything must not trigger a single assertion; the refusal test below
    // covers the ones that do occur.
    EXPECT_TRUE(module->assertions().empty());
}

// One way for the host to hold back, with the result the module must return, the number of effects
// that still get registered and the assertion texts raised on the way.
struct RefusalCase {
    const char* name;
    aax::HostRefusals refusals;
    AAX::Result result;
    std::size_t effects;
    std::vector<std::string> notes;
};

// Missing descriptors and missing meter maps end in an error, while a missing component property
// map or a refused procedure just leaves notes. The notes come per effect: two effects with three
// procedures each give the six of the last row. Without a second effect descriptor the first
// effect stays registered, so an error does not mean an empty registration.
TEST_F(CrestorAaxBundle, AHostThatWithholdsOrRefusesGetsTheDescriptionsResults)
{
    const std::vector<RefusalCase> cases = {
        {"no second effect descriptor", {.effectDescriptors = 1}, AAX_ERROR_NULL_OBJECT, 1, {}},
        {"no effect descriptor at all", {.effectDescriptors = 0}, AAX_ERROR_NULL_OBJECT, 0, {}},
        {"no component descriptor", {.componentDescriptors = false}, AAX_ERROR_NULL_OBJECT, 0,
         {"result == AAX_SUCCESS", "result == AAX_SUCCESS"}},
        {"no component property map", {.componentPropertyMaps = false}, AAX_SUCCESS, 2, {"properties", "properties"}},
        {"no meter property map", {.meterPropertyMaps = false}, AAX_ERROR_NULL_OBJECT, 0,
         {"result == AAX_SUCCESS", "result == AAX_SUCCESS"}},
        {"every procedure refused", {.procPtrResult = AAX_ERROR_INVALID_ARGUMENT}, AAX_SUCCESS, 2,
         std::vector<std::string>(6, "err == AAX_SUCCESS")},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The module's assertion list keeps growing over the rows, so the length before the call
        // marks where this row's notes begin.
        const std::size_t before = module->assertions().size();
        EXPECT_EQ(module->registerPlugin(c.refusals), c.result);
        // The count is that of this call alone. It goes 1, 0, 0, 2, 0, 2 through the table, so
        // earlier registrations are not added to later ones.
        EXPECT_EQ(module->registration().effects.size(), c.effects);
        // The package data is set whatever happened before.
        EXPECT_EQ(module->registration().manufacturer, "Lorvenix");
        EXPECT_EQ(module->registration().packageNames.size(), 3u);
        std::vector<std::string> notes;
        for (std::size_t i = before; i < module->assertions().size(); ++i)
            notes.push_back(module->assertions()[i].note);
        // Compared as a list, so the number of notes matters as much as their text.
        EXPECT_EQ(notes, c.notes);
    }
}

// Duplicates would collapse in the set and make it smaller than the list. The length check names
// the identifier that is too long.
TEST_F(CrestorAaxBundle, EveryHostParameterHasItsOwnIdentifierWithinTheHostsLength)
{
    ASSERT_EQ(module->registerPlugin(), AAX_SUCCESS);
    aax::AaxInstance instance(*module, {.effectId = crestor::kAaxStereoEffect, .stereo = true});
    ASSERT_TRUE(instance.ready()) << instance.error();
    const auto ids = instance.parameterIds();
    const std::set<std::string> unique(ids.begin(), ids.end());
    EXPECT_EQ(unique.size(), ids.size());
    for (const auto& id : ids)
        EXPECT_LE(id.size(), AAX_MAX_IDENTIFIER_LENGTH) << id;
    // The product's 32 host parameters and its 9 meters, and more of the core.
    std::size_t product = 0;
    // Three identifiers looked up by their exact text; a renamed or shortened one would lower the
    // count.
    for (const char* name : {"Input HPF Freq", "Input HPF on/off", "Width HPF Freq"})
        product += unique.count(name);
    EXPECT_EQ(product, 3u);
    EXPECT_GE(ids.size(), 41u);
    // The product's bypass row is the host's master bypass.
    AAX_CString bypass;
    EXPECT_EQ(instance.parameters()->GetMasterBypassParameter(&bypass), AAX_SUCCESS);
    // The master bypass has to be the product's parameter 0, under the identifier that the
    // instance also lists.
    EXPECT_EQ(bypass.StdString(), crestor::aaxIdentifierOf(0));
    EXPECT_EQ(unique.count(bypass.StdString()), 1u);
}

TEST_F(CrestorAaxBundle, AStateSavedByOneInstanceRestoresEveryValueInAnother)
{
    ASSERT_EQ(module->registerPlugin(), AAX_SUCCESS);
    // The first instance is kept alive while the second restores, so both exist side by side in
    // one module.
    auto first = std::make_unique<aax::AaxInstance>(*module, aax::InstanceOptions{.effectId = crestor::kAaxMonoEffect});
    ASSERT_TRUE(first->ready()) << first->error();
    const auto productIds = crestor::aaxProductParameterIds();
    ASSERT_EQ(productIds.size(), 32u);
    std::map<std::string, double> set;
    for (const auto& id : productIds) {
        // Moves each value to the far end: 0.3 becomes 1.0, and 0.5 becomes 0.0. A restore that
        // does nothing would leave the second instance at its starting values and show up.
        const double wanted = first->parameter(id) < 0.5 ? 1.0 : 0.0;
        (void)first->setParameter(id, wanted);
        // Reads back what the instance settled on, which need not be the value asked for. The
        // comparison at the end uses this one.
        set[id] = first->parameter(id);
    }
    const auto chunk = first->saveChunk();
    ASSERT_TRUE(chunk.has_value());
    // The seven bytes at offset 24 must differ from "default" once values have changed.
    EXPECT_EQ(std::memcmp(chunk->data() + 24, "default", 7) == 0, false) << "a changed state is not the default";

    // Starts untouched, so the values checked below can come from nowhere but the chunk.
    aax::AaxInstance second(*module, {.effectId = crestor::kAaxMonoEffect});
    ASSERT_TRUE(second.ready()) << second.error();
    ASSERT_EQ(second.restoreChunk(*chunk), AAX_SUCCESS);
    for (const auto& [id, value] : set)
        EXPECT_NEAR(second.parameter(id), value, 1e-6) << id;
}

// A host that restores an instance's own chunk and saves it again gets the
// same bytes, in both layouts: as the instance starts, and after the host
// moved every product parameter (between the steps of the stepped ones too).
TEST_F(CrestorAaxBundle, EachLayoutSavesTheChunkItRestoredByteForByte)
{
    ASSERT_EQ(module->registerPlugin(), AAX_SUCCESS);
    for (const std::string& effect : {crestor::kAaxMonoEffect, crestor::kAaxStereoEffect})
        for (const bool moved : {false, true}) {
            SCOPED_TRACE(effect + (moved ? ", parameters moved" : ", as it starts"));
            aax::AaxInstance instance(*module, {.effectId = effect});
            ASSERT_TRUE(instance.ready()) << instance.error();
            if (moved) {
                double value = 0.13;
                // The increment comes before the use: the first parameter gets 0.1437, the second
                // 0.1574, and the last of the 32 about 0.568. Uneven values like these fall
                // between steps, where rounding on save or restore would change the bytes.
                for (const auto& id : crestor::aaxProductParameterIds())
                    (void)instance.setParameter(id, value += 0.0137);
            }
            const auto chunk = instance.saveChunk();
            ASSERT_TRUE(chunk.has_value());
            ASSERT_EQ(instance.restoreChunk(*chunk), AAX_SUCCESS);
            // Compares two optionals, and the first is known to hold a chunk, so a failed second
            // save fails here too.
            EXPECT_EQ(instance.saveChunk(), chunk);
        }
}

// The chunk holds an entry for each of the product's 41 parameters: the 32
// host parameters carry their values, the 9 meters their reset value, as a
// reading is the unit's and never part of a saved state.
TEST_F(CrestorAaxBundle, TheChunkCarriesAll41ParametersWithTheMetersAtTheirResetValue)
{
    ASSERT_EQ(module->registerPlugin(), AAX_SUCCESS);
    auto first = std::make_unique<aax::AaxInstance>(*module, aax::InstanceOptions{.effectId = crestor::kAaxMonoEffect});
    ASSERT_TRUE(first->ready()) << first->error();
    const auto meters = crestor::productMeters();
    ASSERT_EQ(meters.size(), 9u);
    // The one meter the host sees holds a live reading while the state is saved.
    const std::string hostMeter = "COMP GR";
    ASSERT_EQ(first->setParameter(hostMeter, 0.6), AAX_SUCCESS);
    // Confirms that the reading took hold. Otherwise finding the reset value in the chunk would
    // prove nothing.
    ASSERT_DOUBLE_EQ(first->parameter(hostMeter), 0.6);
    std::map<std::uint32_t, double> set;
    // Here the parameters are walked by product id, 0 to 31, because the chunk's entries are
    // looked up by that id and not by the host's identifier.
    for (std::uint32_t id = 0; id < 32; ++id) {
        const std::string identifier = crestor::aaxIdentifierOf(id);
        ASSERT_FALSE(identifier.empty()) << id;
        (void)first->setParameter(identifier, first->parameter(identifier) < 0.5 ? 1.0 : 0.0);
        // The value after the instance has accepted it, as this is what the chunk must carry.
        set[id] = first->parameter(identifier);
    }
    const auto chunk = first->saveChunk();
    ASSERT_TRUE(chunk.has_value());
    // Decodes the chunk into values by product id, so the entries can be checked without a second
    // instance.
    const auto carried = crestor::chunkValues(*chunk);
    ASSERT_TRUE(carried.has_value());

    std::size_t entries = 0;
    for (const auto& [id, value] : set) {
        // The presence test has to stop the test, since at() throws for an id that is missing.
        ASSERT_EQ(carried->count(id), 1u) << "product parameter " << id;
        EXPECT_NEAR(carried->at(id), value, 1e-6) << "product parameter " << id;
        ++entries;
    }
    for (const auto& [id, meter] : meters) {
        ASSERT_EQ(carried->count(id), 1u) << meter.name;
        EXPECT_DOUBLE_EQ(carried->at(id), meter.defaultNormalized) << meter.name << ": its reset value, not the reading";
        ++entries;
    }
    // 32 host parameters and 9 meters, each counted once its entry was found.
    EXPECT_EQ(entries, 41u);

    // Another reading saves the same state, byte for byte.
    ASSERT_EQ(first->setParameter(hostMeter, 0.9), AAX_SUCCESS);
    const auto again = first->saveChunk();
    ASSERT_TRUE(again.has_value());
    // The state was first saved with the meter at 0.6 and now at 0.9; equal bytes show that the
    // reading leaves no trace, not even in parts that chunkValues does not report.
    EXPECT_EQ(*again, *chunk) << "a meter reading is no part of the state";

    // Restored: the 32 values arrive, and the meters are reset, whatever the
    // second instance read before.
    aax::AaxInstance second(*module, {.effectId = crestor::kAaxMonoEffect});
    ASSERT_TRUE(second.ready()) << second.error();
    // 0.3 is neither the second instance's starting point nor the 0.6 held during the save, so a
    // reading left alone and a reading carried over can both be told from a reset.
    ASSERT_EQ(second.setParameter(hostMeter, 0.3), AAX_SUCCESS);
    ASSERT_DOUBLE_EQ(second.parameter(hostMeter), 0.3);
    ASSERT_EQ(second.restoreChunk(*chunk), AAX_SUCCESS);
    for (const auto& [id, value] : set)
        EXPECT_NEAR(second.parameter(crestor::aaxIdentifierOf(id)), value, 1e-6) << id;
    // 50 is the product id of the meter that the host knows as "COMP GR".
    EXPECT_DOUBLE_EQ(second.parameter(hostMeter), meters.at(50).defaultNormalized) << "reset by the load";
}

TEST_F(CrestorAaxBundle, TheLibraryStartsOnceAndMayUnloadWhenEveryObjectIsGone)
{
    // Counted from a fresh load: the log lines of earlier loads stay.
    module.reset();
    const std::size_t starts = crestor::startCount();
    const std::size_t ends = crestor::endCount();
    module = std::make_unique<aax::AaxModule>(crestor::kAaxBundle);
    ASSERT_TRUE(module->loaded()) << module->error();
    ASSERT_EQ(module->registerPlugin(), AAX_SUCCESS);
    // One more start than before, after both the load and the registration.
    EXPECT_EQ(crestor::startCount(), starts + 1);
    {
        aax::AaxInstance mono(*module, {.effectId = crestor::kAaxMonoEffect});
        aax::AaxInstance stereo(*module, {.effectId = crestor::kAaxStereoEffect, .stereo = true});
        ASSERT_TRUE(mono.ready() && stereo.ready());
        // Two live instances hold at least four objects between them, so the module must refuse to
        // unload.
        EXPECT_GE(module->canUnloadNow(), 4);
    }
    EXPECT_EQ(module->canUnloadNow(), 0);
    EXPECT_EQ(crestor::startCount(), starts + 1) << "instances do not start the library again";
    // Called explicitly, because the end line has to be in the log before the fixture destroys the
    // module.
    EXPECT_EQ(module->shutdown(), AAX_SUCCESS);
    EXPECT_EQ(crestor::endCount(), ends + 1);
}

} // namespace
