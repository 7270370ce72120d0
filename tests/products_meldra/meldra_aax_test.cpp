// vtMeldra's AAX bundle in the project's AAX test host: the registration
// against the product's effect table (the 16-channel effect and its mono
// variant), a failing first description, instances of both effects with
// the product's 16-channel parameters, and a chunk between two instances.
#include <test_support/log_capture.h>
#include <test_support_aax/test_host.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

namespace aax = vexo::test::aax;

const std::string kMeldraAaxBundle = VEXO_TEST_MELDRA_AAX_BUNDLE;
const std::string kMultichannelEffect = std::string(VEXO_TEST_AAX_MAKER_DOMAIN) + ".aax.jox.vtmeldra.multichannel_16";
// The mono variant's id is the multichannel id with "M" appended, so a change to the first string
// moves both effects.
const std::string kMonoVariantEffect = kMultichannelEffect + "M";

// The array reference takes exactly four characters and the terminator, so a literal of any other
// length does not compile. The cast gives the signed type in which recorded property values are
// compared.
constexpr std::int32_t fourCC(const char (&text)[5])
{
    return static_cast<std::int32_t>(AAX::fourCharCode(text));
}

// Returns the value of the first entry with this id, or -1 when there is none. A missing property
// therefore shows up as a mismatch against the expected value, so -1 itself can't serve as an
// expected value here.
std::int32_t propertyOf(const aax::PropertyList& list, std::uint32_t id)
{
    for (const auto& [key, value] : list)
        if (key == id)
            return value;
    return -1;
}

// Loads a fresh bundle for each test but stops short of registering it, because each test
// registers in its own way, one of them with a refused effect. A fatal failure in SetUp keeps the
// test body from running, so the bodies can use the module without checking it again.
class MeldraAax : public ::testing::Test {
protected:
    void SetUp() override
    {
        module = std::make_unique<aax::AaxModule>(kMeldraAaxBundle);
        ASSERT_TRUE(module->loaded()) << module->error();
        ASSERT_EQ(module->startupResult(), AAX_SUCCESS);
    }

    // Declared before the module, so it exists before the library is loaded and is destroyed only
    // after the module has gone.
    vexo::test::LogCapture log;
    std::unique_ptr<aax::AaxModule> module;
};

// One row of the expected table, filled by position, so the order of the fields matters. The
// single stems value is compared with both property 51 and property 52.
struct MeldraEffectCase {
    const char* name;
    std::string id;
    std::int32_t stems;
    std::int32_t native, audioSuite, dsp;
    const char* dspModule;
};

TEST_F(MeldraAax, TheTwoEffectsMatchTheProductTable)
{
    ASSERT_EQ(module->registerPlugin(), AAX_SUCCESS);
    const aax::Registration& registration = module->registration();
    // Fatal, because the loop and the comparisons below index two effects.
    ASSERT_EQ(registration.effects.size(), 2u);
    EXPECT_EQ(registration.manufacturer, "Lorvenix");
    EXPECT_EQ(registration.packageNames, (std::vector<std::string>{"vtMeldra Plug-in", "vtMeldra", "Meldra"}));
    EXPECT_EQ(registration.packageVersion, 1u);
    const MeldraEffectCase cases[] = {
        {"multichannel", kMultichannelEffect, 0x00010002, fourCC("_mdm"), fourCC("_mau"), fourCC("_mdM"),
         "JOXHDXDummyStereo.dll"},
        {"mono variant", kMonoVariantEffect, 1, fourCC("mdmM"), fourCC("mauM"), fourCC("mdMM"), "JOXHDXDummy.dll"},
    };
    // Rows and recorded effects are matched by position: the multichannel effect has to be
    // described first and the mono variant second.
    for (std::size_t i = 0; i < 2; ++i) {
        const MeldraEffectCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const aax::RecordedEffect& effect = registration.effects[i];
        EXPECT_EQ(effect.id, c.id);
        EXPECT_EQ(effect.names, (std::vector<std::string>{"vtMeldra_16", "Meldra"}));
        EXPECT_EQ(effect.categories, (std::vector<std::uint32_t>{119}));
        ASSERT_EQ(effect.components.size(), 1u);
        // The two processes are checked for different things: the first carries the properties,
        // the second names the module file.
        ASSERT_EQ(effect.components[0].processes.size(), 2u);
        const aax::RecordedProcess& native = effect.components[0].processes[0];
        EXPECT_EQ(propertyOf(native.properties, 11), fourCC("_lvx"));
        EXPECT_EQ(propertyOf(native.properties, 12), fourCC("_mdx"));
        EXPECT_EQ(propertyOf(native.properties, 51), c.stems);
        EXPECT_EQ(propertyOf(native.properties, 52), c.stems);
        EXPECT_EQ(propertyOf(native.properties, 13), c.native);
        EXPECT_EQ(propertyOf(native.properties, 14), c.audioSuite);
        EXPECT_EQ(propertyOf(native.properties, 15), c.dsp);
        EXPECT_EQ(effect.components[0].processes[1].moduleFile, c.dspModule);
        EXPECT_EQ(effect.procs.size(), 3u);
    }
    const auto& multi = registration.effects[0];
    const auto& mono = registration.effects[1];
    // The mono variant has the mono procedures but the multichannel
    // parameters object and editor.
    EXPECT_NE(multi.components[0].processes[0].process, mono.components[0].processes[0].process);
    EXPECT_EQ(multi.procs.at(AAX::ProcPtrEffectParameters), mono.procs.at(AAX::ProcPtrEffectParameters));
    EXPECT_EQ(multi.procs.at(AAX::ProcPtrEffectGUI), mono.procs.at(AAX::ProcPtrEffectGUI));
    EXPECT_EQ(multi.procs.at(AAX::ProcPtrEffectDirectData), mono.procs.at(AAX::ProcPtrEffectDirectData));
    // An ordinary registration leaves no assertion behind, while a refused first effect leaves
    // exactly one, as the next test shows.
    EXPECT_TRUE(module->assertions().empty());
}

TEST_F(MeldraAax, AFailingFirstDescriptionStillDescribesTheMonoVariant)
{
    // The result is that of the last description. With effect 0 refused, the call still reports
    // success, and the failure is visible only in the recorded assertion and the missing effect.
    EXPECT_EQ(module->registerPlugin({.refusedEffect = 0}), AAX_SUCCESS) << "the mono variant's result";
    ASSERT_EQ(module->registration().effects.size(), 1u);
    EXPECT_EQ(module->registration().effects[0].id, kMonoVariantEffect);
    ASSERT_EQ(module->assertions().size(), 1u);
    EXPECT_EQ(module->assertions()[0].note, "result == AAX_SUCCESS");
    EXPECT_EQ(module->registration().manufacturer, "Lorvenix");

    // The reverse case on the same module: refusing the last effect does reach the caller as an
    // error, yet the multichannel effect described before it stays registered. A size of 1 also
    // means that the mono variant from the first call is no longer in the record.
    EXPECT_EQ(module->registerPlugin({.refusedEffect = 1}), AAX_ERROR_INVALID_ARGUMENT);
    ASSERT_EQ(module->registration().effects.size(), 1u);
    EXPECT_EQ(module->registration().effects[0].id, kMultichannelEffect);
}

TEST_F(MeldraAax, BothEffectsPublishTheSixteenChannelParameters)
{
    ASSERT_EQ(module->registerPlugin(), AAX_SUCCESS);
    for (const auto& [effect, stereo] : {std::pair{kMultichannelEffect, true}, std::pair{kMonoVariantEffect, false}}) {
        SCOPED_TRACE(effect);
        aax::AaxInstance instance(*module, {.effectId = effect, .stereo = stereo});
        ASSERT_TRUE(instance.ready()) << instance.error();
        ASSERT_NE(instance.gui(), nullptr) << "the editor is made with a proxy that has no controller yet";
        const auto ids = instance.parameterIds();
        // A set drops duplicates, so equal sizes mean that no id is published twice.
        const std::set<std::string> unique(ids.begin(), ids.end());
        EXPECT_EQ(unique.size(), ids.size());
        // Samples the second, a middle and the last channel. The Balance id spells out its choices
        // and is 26 characters long with its suffix, which is why the length of every published id
        // is checked further down.
        for (const char* id : {"Level_2", "Level_16", "Volume Trim_16", "Balance (Auto/L/C/R/Off)_9"})
            EXPECT_EQ(unique.count(id), 1u) << id;
        // Meters, Channel Color (at or above the host limit) and the master
        // section beyond the first channel are not published.
        for (const char* id : {"VU", "VU clip_3", "Channel Color", "Channel Color_4", "Width_2", "Iron Pad_16"})
            EXPECT_EQ(unique.count(id), 0u) << id;
        for (const auto& id : ids)
            EXPECT_LE(id.size(), AAX_MAX_IDENTIFIER_LENGTH) << id;
    }
}

TEST_F(MeldraAax, AChunkOfOneInstanceRestoresTheOther)
{
    ASSERT_EQ(module->registerPlugin(), AAX_SUCCESS);
    auto first = std::make_unique<aax::AaxInstance>(*module, aax::InstanceOptions{.effectId = kMultichannelEffect,
                                                                                   .stereo = true});
    ASSERT_TRUE(first->ready()) << first->error();
    // Normalized values on different channels, two of them at the top of the range and one inside
    // it.
    const std::map<std::string, double> wanted = {{"Level_5", 0.25}, {"Level_16", 1.0}, {"Mute_3", 1.0}};
    std::map<std::string, double> set;
    for (const auto& [id, value] : wanted) {
        ASSERT_EQ(first->setParameter(id, value), AAX_SUCCESS) << id;
        // Keeps what the first instance reports after the change, not what was asked for, so any
        // rounding by the parameter itself does not count as a loss in the chunk.
        set[id] = first->parameter(id);
    }
    const auto chunk = first->saveChunk();
    ASSERT_TRUE(chunk.has_value());
    // The first instance is still alive here, so both exist side by side in one module while the
    // second one restores.
    aax::AaxInstance second(*module, {.effectId = kMultichannelEffect, .stereo = true});
    ASSERT_TRUE(second.ready()) << second.error();
    ASSERT_EQ(second.restoreChunk(*chunk), AAX_SUCCESS);
    for (const auto& [id, value] : set)
        EXPECT_NEAR(second.parameter(id), value, 1e-6) << id;
}

// A host that restores an instance's own chunk and saves it again gets the
// same bytes, in both effects: as the instance starts, and after the host
// moved every published parameter of the product (between the steps of the
// stepped ones too).
TEST_F(MeldraAax, EachEffectSavesTheChunkItRestoredByteForByte)
{
    ASSERT_EQ(module->registerPlugin(), AAX_SUCCESS);
    // Four runs, each effect as it starts and with its parameters moved, each on a new instance so
    // that nothing carries over.
    for (const auto& [effect, stereo] : {std::pair{kMultichannelEffect, true}, std::pair{kMonoVariantEffect, false}})
        for (const bool moved : {false, true}) {
            SCOPED_TRACE(std::string(effect) + (moved ? ", parameters moved" : ", as it starts"));
            aax::AaxInstance instance(*module, {.effectId = effect, .stereo = stereo});
            ASSERT_TRUE(instance.ready()) << instance.error();
            if (moved) {
                // Not the editor's own switch, which a restore sets on or off.
                double value = 0.13;
                // The assignment inside the call both passes the value and keeps it for the next
                // id. The first id gets 0.1437, each later one 0.0137 more, up to 0.9109; that is
                // above 0.9, so the next id gets 0.13 and the climb starts again. The result is
                // dropped, so an id that refuses its value does not end the loop.
                for (const auto& id : instance.parameterIds())
                    if (id != "DrawEQPlot")
                        (void)instance.setParameter(id, value = value > 0.9 ? 0.13 : value + 0.0137);
            }
            const auto chunk = instance.saveChunk();
            ASSERT_TRUE(chunk.has_value());
            ASSERT_EQ(instance.restoreChunk(*chunk), AAX_SUCCESS);
            // Compares two optionals. The first is known to hold a chunk, so a second save that
            // fails counts as a difference too.
            EXPECT_EQ(instance.saveChunk(), chunk);
        }
}

} // namespace
