// The effect descriptions and the parameters object of the adapter on the
// test product: which descriptions become which AAX parameters, the meter
// packet, the side-chain property and the bypass.
#include "adapter_fixture.h"

#include <plugin_aax/contracts.h>

#include <plugin_model/app_context.h>
#include <plugin_model/plugin_generic_param_config.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

using namespace vexo::test;
using namespace vexo::test::aaxadapter;

class AaxParameters : public AdapterTest {};

TEST_F(AaxParameters, DescriptionsBecomeParametersByTheirKindRangeAndFlags)
{
    auto instance = makeInstance();
    ASSERT_TRUE(instance && instance->ready()) << (instance ? instance->error() : "no effect");
    AAX_IEffectParameters& parameters = *instance->parameters();
    const auto ids = instance->parameterIds();
    const std::set<std::string> published(ids.begin(), ids.end());
    // The set drops repeated ids, so equal sizes prove that no id was published twice.
    EXPECT_EQ(published.size(), ids.size());

    struct Case {
        const char* name;
        const char* id;
        bool published;
        std::uint32_t steps;
        AAX::ParameterType type;
    };
    // The number of steps counts both ends of the range: 0 to 120 gives 120 - 0 + 1 = 121, and 0
    // to 0 gives 1 and not 0. The type is discrete for the row with value names and continuous for
    // the other published rows.
    const Case cases[] = {
        {"remote 0..120: 121 steps", "Steps121", true, 121, AAX::ParameterTypeContinuous},
        {"remote 0..0: one step", "OneStep", true, 1, AAX::ParameterTypeContinuous},
        {"three names: three discrete steps", "ThreeNames", true, 3, AAX::ParameterTypeDiscrete},
        {"host flag off: none", "NotForHost", false, 0, AAX::ParameterTypeContinuous},
        {"a second short name 'Steps121' is not another parameter", "Duplicate", false, 0,
         AAX::ParameterTypeContinuous},
    };
    auto& adapter = parametersOf(*instance);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list of ids, the value call and the parameter lookup must agree on whether a
        // parameter exists, so all three are asked.
        EXPECT_EQ(published.count(c.id), c.published ? 1u : 0u);
        double value = 0.0;
        EXPECT_EQ(parameters.GetParameterNormalizedValue(c.id, &value) == AAX_SUCCESS, c.published);
        const AAX_IParameter* parameter = adapter.Parameter(c.id);
        ASSERT_EQ(parameter != nullptr, c.published);
        // For the rows that expect no parameter, the checks above are the whole test. Their steps
        // and type in the table are only fillers.
        if (parameter == nullptr)
            continue;
        EXPECT_EQ(parameter->GetNumberOfSteps(), c.steps);
        EXPECT_EQ(parameter->GetType(), c.type);
    }
    // Steps and types as the host sees them, through the parameter texts.
    struct Text {
        const char* id;
        double normalized;
        const char* text;
    };
    // The first row can be followed by hand: 0.5 of the range 0 to 120 is 60. The trailing notes
    // name the rule that produces each text.
    const Text texts[] = {
        {"Steps121", 0.5, "60"},       // int without mapper: no decimals
        {"FloatLevel", 0.75, "6.00"},  // float without mapper: two decimals
        {"ThreeNames", 1.0, "High"},   // the value names
        {"Mapped", 0.3, "12.50"},      // the mapper's text, no unit
    };
    for (const Text& t : texts) {
        AAX_CString text;
        EXPECT_EQ(parameters.GetParameterValueString(t.id, t.normalized, 32, &text), AAX_SUCCESS) << t.id;
        EXPECT_EQ(text.StdString(), t.text) << t.id;
    }
}

TEST_F(AaxParameters, OnlyTheFirstMeterDrivesTheMeterPacketWithItsCompressedValue)
{
    auto instance = makeInstance();
    ASSERT_TRUE(instance && instance->ready());
    EXPECT_EQ(parametersOf(*instance).meterIdentifier(), "FirstMeter");
    struct Case {
        double x;
        double sent;
    };
    // The expected values follow log10(1 + 10x), capped at 1. For 0.25 that is log10(3.5), about
    // 0.544, and for 0.9 it is log10(10), exactly 1. For 1.0 it would be log10(11), about 1.04,
    // and the cap brings it back to 1.
    const Case cases[] = {{0.0, 0.0}, {0.25, 0.5440680443502757}, {0.5, 0.7781512503836436}, {0.9, 1.0}, {1.0, 1.0}};
    for (const Case& c : cases) {
        // The curve is checked by itself first, so a failure further down points to the way the
        // value travels to the packet and not to the formula.
        EXPECT_DOUBLE_EQ(JOX::aaxMeterValue(c.x), c.sent) << c.x;
        (void)instance->setParameter("FirstMeter", c.x);
        // A fresh instance of the algorithm reads port 2 only from the host's copy.
        (void)instance->process({std::vector<float>(4, 0.0f)});
        const auto bytes = instance->fieldBytes(JOX::AAXFields::MeterPacket);
        float sent = 0.0f;
        // The packet comes back as plain bytes. Copying them into a float avoids reading a float
        // through a pointer of another type.
        std::memcpy(&sent, bytes.data(), sizeof sent);
        // The packet holds a float, so the expected double is narrowed the same way before the
        // comparison.
        EXPECT_FLOAT_EQ(sent, static_cast<float>(c.sent)) << c.x;
    }
    // The second meter posts nothing of its own.
    const auto before = instance->fieldBytes(JOX::AAXFields::MeterPacket);
    (void)instance->setParameter("SecondMeter", 0.25);
    (void)instance->process({std::vector<float>(4, 0.0f)});
    // The loop left the first meter at 1.0, so the packet holds 1.0. Had the second meter's 0.25
    // been posted, it would read about 0.544 and the bytes would differ.
    EXPECT_EQ(instance->fieldBytes(JOX::AAXFields::MeterPacket), before);
}

TEST_F(AaxParameters, TheEffectKeyAndTheBypassFollowTheInstance)
{
    auto mono = makeInstance(kMono);
    auto stereo = makeInstance(kStereo);
    ASSERT_TRUE(mono && mono->ready() && stereo && stereo->ready());
    // The key joins a number and the effect's id with an underscore. The number differs between
    // the mono and the stereo instance, so their keys would differ by that part too.
    EXPECT_EQ(parametersOf(*mono).effectKey(), "0_" + kMono);
    EXPECT_EQ(parametersOf(*stereo).effectKey(), "2_" + kStereo);
    // Given a text beforehand because the call reports success even without a bypass. A caller can
    // only tell from the unchanged string that there is none.
    AAX_CString bypass("untouched");
    EXPECT_EQ(mono->parameters()->GetMasterBypassParameter(&bypass), AAX_SUCCESS);
    EXPECT_EQ(bypass.StdString(), "untouched") << "the product has no bypass row";
    EXPECT_FLOAT_EQ(parametersOf(*mono).sampleRate(), 48000.0f);
}

/// Generic settings whose side-chain byte the test chooses.
class SideChainSettings : public JOX::PluginGenericParamConfig {
public:
    explicit SideChainSettings(std::uint8_t sideChain) : sideChain_(sideChain) {}
    // Overrides the one byte the test varies. The other settings keep the base class's values.
    std::uint8_t getProcessingParamA() const override { return sideChain_; }

private:
    std::uint8_t sideChain_;
};

TEST_F(AaxParameters, TheSideChainPropertyIsSetForEverySettingButNone)
{
    struct Case {
        const char* name;
        std::uint8_t sideChain;
        bool property;
    };
    // 255 is the only row that stands for none. 0 is a real parameter number, so a plain test for
    // non-zero would wrongly leave the property out.
    const Case cases[] = {{"255: none", 255, false}, {"0: parameter 0", 0, true}, {"7", 7, true}};
    for (const Case& c : cases) {
        // Registered again in each pass before the effects are described, because describeEffects
        // is not handed the settings and has to find them in the application context.
        JOX::AppContext::get().registerBean<JOX::IPluginGenericParamConfig>(
            JOX::BeanKeys::GenericParams, std::make_unique<SideChainSettings>(c.sideChain));
        const JOX::AAXProductRecord record = testRecord();
        const auto described =
            aax::describeInProcess([&](AAX_ICollection* collection) { return JOX::describeEffects(collection, record); });
        ASSERT_EQ(described.effects.size(), 2u) << c.name;
        for (const auto& effect : described.effects) {
            // Tracked separately from the value, so a missing property is not mistaken for one
            // that is present with the value 0.
            bool found = false;
            for (const auto& [key, value] : effect.components.at(0).processes.at(0).properties)
                if (key == AAX::PropertySideChainStemFormat) {
                    found = true;
                    // The property is a plain switch: it is 1 for setting 0 and for setting 7, and
                    // does not carry the parameter's number.
                    EXPECT_EQ(value, 1) << c.name;
                }
            EXPECT_EQ(found, c.property) << c.name;
        }
    }
}

struct LayoutIdCase {
    const char* name;
    std::int32_t layout;
    bool monoVariant;
    bool ownIds; // the record gives layouts 4 and 5 ids and names of their own
    std::int32_t native;
    const char* firstName;
    std::int32_t stems;
};

TEST_F(AaxParameters, LayoutsFourAndFiveTakeTheirOwnIdsAndNamesOrTheSharedOnes)
{
    // The four own ids are all different, so a mix-up of layout or mono variant shows at once.
    // Without own ids, both layouts fall back to the shared 32. The stem value follows the mono
    // variant and not the layout: 1 in every mono row, 0x00010002 in the others. The stereo row
    // has the record's own ids set as well and must not pick them up.
    const LayoutIdCase cases[] = {
        {"quad, own ids", 4, false, true, 40, "vtTest_4", 0x00010002},
        {"quad mono variant, own ids", 4, true, true, 41, "vtTest_4", 1},
        {"multichannel, own ids", 5, false, true, 50, "vtTest_16", 0x00010002},
        {"multichannel mono variant, own ids", 5, true, true, 51, "vtTest_16", 1},
        {"quad, shared ids", 4, false, false, 32, "", 0x00010002},
        {"multichannel mono variant, shared ids", 5, true, false, 32, "", 1},
        {"stereo keeps its ids", 1, false, true, 4, "vtTest", 0x00010002},
    };
    for (const LayoutIdCase& c : cases) {
        JOX::AAXProductRecord record = testRecord();
        if (c.ownIds) {
            // All three entries of a list are equal, so the expected id does not depend on which
            // entry the description takes.
            record.quadIds = {40, 40, 40};
            record.quadMonoIds = {41, 41, 41};
            record.multiMonoIds = {51, 51, 51};
            record.multiIds = {50, 50, 50};
            record.quadName = "vtTest_4";
            record.multiName = "vtTest_16";
        }
        // Replaces the test record's list with a single effect, so that effects[0] below is
        // certain to be the one this row describes.
        record.effects = {{c.layout, c.monoVariant, ".aax.jox.test.one", "Creating one"}};
        const auto described =
            aax::describeInProcess([&](AAX_ICollection* collection) { return JOX::describeEffects(collection, record); });
        ASSERT_EQ(described.effects.size(), 1u) << c.name;
        const auto& effect = described.effects[0];
        ASSERT_FALSE(effect.names.empty()) << c.name;
        EXPECT_EQ(effect.names[0], c.firstName) << c.name;
        // Both start at -1, which no row expects, so a property that is missing altogether fails
        // the comparison.
        std::int32_t native = -1;
        std::int32_t stems = -1;
        for (const auto& [key, value] : effect.components.at(0).processes.at(0).properties) {
            if (key == AAX::PropertyNativeId)
                native = value;
            if (key == AAX::PropertyInputStemFormat)
                stems = value;
        }
        EXPECT_EQ(native, c.native) << c.name;
        EXPECT_EQ(stems, c.stems) << c.name;
    }
}

} // namespace
