/*
 * Builds what the adapter tests run on: a product with extra parameter rows, the two effects
 * described from a test record, and host instances whose parameters object uses the test's clock.
 * The constructor creates the product, SetUp then describes the effects, and makeInstance picks
 * one of them by id. The static helpers reach from an instance to its parameters object, from
 * there to its controller, and on to the parameter values.
 */
#include "adapter_fixture.h"

#include <plugin_model/config_param_container.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_container.h>

namespace vexo::test::aaxadapter {

namespace {

// Fixes the arguments all test rows share, so that a row states only its kind, name, id, range,
// precision and remote maximum.
JOX::DefaultParameterConfig row(std::int32_t kind, const char* name, std::uint32_t id, double min, double max,
                                std::int32_t precision, double remoteMax)
{
    return JOX::DefaultParameterConfig(kind, name, "", true, static_cast<std::int32_t>(id), min, max, min, 1,
                                       precision, 0, remoteMax, 0, 1, true);
}

void describeRows(JOX::ConfigParamContainer& c)
{
    (void)c.setParameterConfig(Rows::Steps121, row(0, "Steps121", Rows::Steps121, 0, 120, 0, 120));
    (void)c.setParameterConfig(Rows::OneStep, row(0, "OneStep", Rows::OneStep, 0, 1, 0, 0));
    // The range 0 to 2 has three whole values, one for each of the three names below.
    auto names = row(1, "ThreeNames", Rows::ThreeNames, 0, 2, 0, 2);
    names.setValueNames({"Low", "Mid", "High"});
    (void)c.setParameterConfig(Rows::ThreeNames, names);
    (void)c.setParameterConfig(Rows::FloatLevel, row(0, "FloatLevel", Rows::FloatLevel, -12, 12, 1, 240));
    auto duplicate = row(0, "Duplicate", Rows::Duplicate, 0, 5, 0, 5);
    // Takes the short name of row 20 on purpose, while the id and the long name stay distinct.
    duplicate.setShortName("Steps121");
    (void)c.setParameterConfig(Rows::Duplicate, duplicate);
    auto hidden = row(0, "NotForHost", Rows::NotForHost, 0, 5, 0, 5);
    hidden.setHostParameter(false);
    (void)c.setParameterConfig(Rows::NotForHost, hidden);
    auto mapped = row(0, "Mapped", Rows::Mapped, 0, 15, 0, 15);
    // The mapper is made with its default text, so this row reads "12.50" at every value.
    mapped.setParamMapper(std::make_shared<FixedMapper>());
    (void)c.setParameterConfig(Rows::Mapped, mapped);
    for (const std::uint32_t id : {Rows::FirstMeter, Rows::SecondMeter}) {
        auto meter = row(0, id == Rows::FirstMeter ? "FirstMeter" : "SecondMeter", id, 0, 1, 2, 100);
        meter.setMeter();
        (void)c.setParameterConfig(id, meter);
    }
}

} // namespace

JOX::AAXProductRecord testRecord()
{
    JOX::AAXProductRecord record;
    record.manufacturerId = AAX::fourCharCode("_tst");
    record.productId = AAX::fourCharCode("tPrd");
    record.monoIds = {1, 2, 3};
    record.stereoIds = {4, 5, 6};
    record.multiIds = {32, 32, 32};
    record.manufacturerName = "Lorvenix";
    record.productName = "vtTest";
    record.shortName = "vtTst";
    record.makerDomain = "test.lorvenix";
    record.category = 2;
    // Each id here is a suffix: makerDomain "test.lorvenix" plus ".aax.jox.test.mono" gives kMono.
    // Changing either part means changing kMono and kStereo too, or makeInstance finds no effect.
    record.effects = {{0, false, ".aax.jox.test.mono", "mono"}, {2, false, ".aax.jox.test.stereo", "stereo"}};
    return record;
}

// Static because it is the constructor's default argument, evaluated before the fixture object
// exists.
ProductOptions AdapterTest::productOptions()
{
    ProductOptions options;
    options.channels = 1;
    options.describe = describeRows;
    return options;
}

AdapterTest::AdapterTest(ProductOptions options) : product(std::make_unique<TestProduct>(std::move(options))) {}

void AdapterTest::SetUp()
{
    // This count is static, so without the reset it would carry over from earlier tests in the
    // process.
    JOX::AAXGenericParameters::resetDefaultChunksServed();
    const JOX::AAXProductRecord record = testRecord();
    registration = aax::describeInProcess([&](AAX_ICollection* c) { return JOX::describeEffects(c, record); });
    ASSERT_EQ(registration.effects.size(), 2u);
}

void AdapterTest::TearDown()
{
    // Instances local to a test body are already gone here, so the product outlives them.
    product.reset();
}

std::unique_ptr<aax::AaxInstance> AdapterTest::makeInstance(const std::string& effect, bool automation,
                                                            std::int32_t layout)
{
    const aax::RecordedEffect* found = nullptr;
    for (const auto& e : registration.effects)
        if (e.id == effect)
            found = &e;
    if (found == nullptr)
        return nullptr;
    // The parameters object the host creates, but with this test's clock.
    aax::RecordedEffect withClock = *found;
    // The host's creation procedure is a plain function pointer, so its lambda can capture nothing
    // and reads the layout and the clock from these statics. Each call of makeInstance overwrites
    // them; an object created after a later call would get that call's values.
    static SteppedClock* currentClock = nullptr;
    static std::int32_t currentLayout = 0;
    currentClock = &clock;
    // With the default of -1, the mono effect gets 0 and any other effect 2; a layout of 0 or more
    // is used as given, even if it does not match the effect.
    currentLayout = layout >= 0 ? layout : effect == kMono ? 0 : 2;
    withClock.procs[AAX::ProcPtrEffectParameters] = reinterpret_cast<void*>(+[]() -> AAX_IEffectParameters* {
        return new JOX::AAXGenericParameters(currentLayout, currentClock);
    });
    return std::make_unique<aax::AaxInstance>(
        withClock, aax::InstanceOptions{.effectId = effect, .automation = automation, .stereo = effect != kMono});
}

JOX::AAXGenericParameters& AdapterTest::parametersOf(aax::AaxInstance& instance)
{
    // The cast to a reference throws std::bad_cast if the host holds an object of another class,
    // so a mix-up ends the test instead of returning a bad reference.
    return dynamic_cast<JOX::AAXGenericParameters&>(*instance.parameters());
}

JOX::AAXGUIController& AdapterTest::controllerOf(aax::AaxInstance& instance)
{
    return dynamic_cast<JOX::AAXGUIController&>(*parametersOf(instance).getGUIController());
}

double AdapterTest::coreValue(aax::AaxInstance& instance, std::uint32_t id)
{
    JOX::IParamContainer* container = controllerOf(instance).getParamContainer();
    // -1.0 means that the controller has no container.
    return container != nullptr ? container->getParameterValue(id) : -1.0;
}

} // namespace vexo::test::aaxadapter
