/*
 * Tests the life of a controller from initialisation to destruction: which masters and managers it
 * makes for a type and a unit, which product beans it can do without, and what it releases.
 * start() builds a TestProduct and then a RecordingHost, whose initializePlugin does the work
 * under test. The masters' messages and live count are kept in the product, so they can be read
 * after the host is gone. A manual backend drives the timer. The host has to go before the
 * product, and both before a second start().
 */
#include "test_clock.h"
#include "test_product.h"

#include <plugin_controller/main_thread.h>
#include <plugin_controller/param_edit_manager.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/param_conversions.h>
#include <timer/jox_timer.h>
#include <timer/manual_timer_backend.h>

#include <core/logger/log_levels.h>
#include <test_support/log_capture.h>

#include <gtest/gtest.h>

namespace {

using vexo::test::ProductOptions;
using vexo::test::RecordingHost;
using vexo::test::TestProduct;
using Strings = std::vector<std::string>;

class ControllerTest : public ::testing::Test {
protected:
    // Asks for the main thread id on the test's own thread and installs the backend, both before
    // start() creates a controller that depends on them.
    void SetUp() override
    {
        (void)JOX::getMainThreadId();
        ASSERT_TRUE(JOX::JOXTimer::setMessageLoopBackend(&backend));
    }
    // The host goes first because its timer must be unregistered before the backend, a member of
    // this fixture, can be taken out.
    void TearDown() override
    {
        host.reset();
        EXPECT_TRUE(JOX::JOXTimer::setMessageLoopBackend(nullptr)) << "a controller left its timer registered";
    }
    // Returns the result of initializePlugin so that tests can expect a failure too. A test that
    // calls it again first resets host and then product; otherwise the assignment to product would
    // destroy the old one under a living host.
    bool start(ProductOptions options, int type)
    {
        product = std::make_unique<TestProduct>(options);
        host = std::make_unique<RecordingHost>(clock);
        return host->initializePlugin(type);
    }
    // Reads the normalised value stored in the given configuration and converts it with the
    // parameter's own description, so tests can compare plain numbers for each configuration.
    double plainIn(std::uint8_t configuration, std::uint32_t id)
    {
        auto* c = host->getParamContainer();
        JOX::DefaultParameterConfig d;
        EXPECT_TRUE(c->getParameterConfig(id, d));
        return JOX::normalizedToPlain(d, c->getConfigValue(configuration, id), true, false);
    }

    // Members are destroyed in reverse order, so log, clock and backend outlive the product and
    // the host.
    vexo::test::LogCapture log;
    vexo::test::SteppedClock clock;
    JOX::ManualTimerBackend backend;
    std::unique_ptr<TestProduct> product;
    std::unique_ptr<RecordingHost> host; // destroyed before the product's beans
};

// One expected layout: how many masters and channels an instance of the type gets on the given
// kind of unit.
struct ShapeCase {
    const char* name;
    int type;
    bool multichannelUnit;
    std::uint32_t masters;
    std::uint8_t channels;
};

TEST_F(ControllerTest, MastersAndChannelsFollowTheTypeAndTheUnit)
{
    // On single units stereo takes one master per channel, so 2; a multichannel unit serves both
    // channels through a single master.
    for (const ShapeCase c : {ShapeCase{"stereo on two units", JOX::PluginType::Stereo, false, 2, 2},
                              ShapeCase{"stereo on a multichannel unit", JOX::PluginType::Stereo, true, 1, 2},
                              ShapeCase{"mono", JOX::PluginType::Mono, false, 1, 1},
                              ShapeCase{"stereo single", JOX::PluginType::StereoSingle, false, 1, 1}}) {
        ProductOptions options;
        options.multichannelUnit = c.multichannelUnit;
        ASSERT_TRUE(start(options, c.type)) << c.name;
        EXPECT_EQ(host->getNumberOfMasters(), c.masters) << c.name;
        EXPECT_EQ(host->getNumberOfChannels(), c.channels) << c.name;
        EXPECT_EQ(host->isMultichannel(), c.multichannelUnit) << c.name;
        // Counts the master objects that exist. It must match the reported number and fall to 0 in
        // terminatePlugin, before the host is destroyed.
        EXPECT_EQ(product->masters.live.load(), static_cast<int>(c.masters)) << c.name;
        EXPECT_NE(host->getEditManager(), nullptr) << c.name;
        EXPECT_NE(host->getPresetsManager(), nullptr) << c.name;
        EXPECT_EQ(host->getMasterEntry().getPluginType(), static_cast<std::uint32_t>(c.type)) << c.name;
        host->terminatePlugin();
        EXPECT_EQ(product->masters.live.load(), 0) << c.name;
        host.reset();
        product.reset();
    }
}

TEST_F(ControllerTest, TheCoreLeavesOpeningItsUnitLinkToTheFormatAdapter)
{
    product = std::make_unique<TestProduct>(ProductOptions{});
    host = std::make_unique<RecordingHost>(clock);
    EXPECT_FALSE(host->getMasterEntry().isReady());
    // The qualified name calls the core's version directly, without virtual dispatch, so an
    // override in the host cannot open the link.
    ASSERT_TRUE(host->JOX::DefaultPluginController::initializePlugin(JOX::PluginType::Mono));
    EXPECT_FALSE(host->getMasterEntry().isReady()) << "the core does not open it itself";
}

TEST_F(ControllerTest, UnitModesAreFixedInEveryConfigurationOnAMultichannelUnit)
{
    ProductOptions options;
    options.multichannelUnit = true;
    ASSERT_TRUE(start(options, JOX::PluginType::Mono));
    for (std::uint8_t configuration = 0; configuration < 3; ++configuration) {
        // 5 is what both parameters hold where nothing is fixed, as the test on single units
        // shows. Here mono forces them to 0 in each of the three configurations.
        EXPECT_DOUBLE_EQ(plainIn(configuration, 121), 0.0);
        EXPECT_DOUBLE_EQ(plainIn(configuration, 122), 0.0);
    }
    // The priority message is expected once, although three configurations were changed.
    EXPECT_EQ(product->masters.take(), (Strings{"master 0: priority 40 1"}));
    EXPECT_TRUE(log.has(JOX::LogLevel::Info, "This is MONO Plugin, let's hardcode UNIT MODE to MONO."));
    host->terminatePlugin();
    host.reset();

    host = std::make_unique<RecordingHost>(clock);
    ASSERT_TRUE(host->initializePlugin(JOX::PluginType::Stereo));
    for (std::uint8_t configuration = 0; configuration < 3; ++configuration) {
        EXPECT_DOUBLE_EQ(plainIn(configuration, 121), 5.0) << "only a mono plug-in fixes the unit mode";
        // Stereo leaves 121 at 5 but still fixes 122, to 1 instead of mono's 0.
        EXPECT_DOUBLE_EQ(plainIn(configuration, 122), 1.0);
    }
}

TEST_F(ControllerTest, UnitModesStayOnSingleUnits)
{
    ASSERT_TRUE(start({}, JOX::PluginType::Mono));
    EXPECT_DOUBLE_EQ(plainIn(0, 121), 5.0);
    EXPECT_DOUBLE_EQ(plainIn(0, 122), 5.0);
    // Where no mode is fixed, no priority message goes to the unit either.
    EXPECT_TRUE(product->masters.take().empty());
}

TEST_F(ControllerTest, MissingOrNullBeansDecideWhetherTheInstanceCanWork)
{
    struct Case {
        const char* name;
        ProductOptions options;
        bool result;
        const char* logged;
    };
    ProductOptions nullHolder, noHolder, noLinker, nullLinker, nullMasters;
    nullHolder.holder = ProductOptions::Holder::NullFactory;
    noHolder.holder = ProductOptions::Holder::Missing;
    nullLinker.linker = ProductOptions::Linker::NullFactory;
    nullMasters.nullMasters = true;
    // Missing and null do not weigh the same. For the preset holder a null object is tolerated
    // while a missing bean fails the initialisation; for the linker it is the other way round.
    // Each case has a log text of its own, so an earlier case cannot satisfy a later one.
    const std::vector<Case> cases = {
        {"preset holder factory that makes none", nullHolder, true,
         "Preset holder not found, copy/paste presets won't work properly"},
        {"no preset holder bean", noHolder, false, "Exception: bean_not_found: JOX_GLOBAL_PRESET_HOLDER_ID"},
        {"no linker bean", noLinker, true, "Param linker not FOUND! ex: bean_not_found: JOX_GLOBAL_PARAM_LINKER_ID"},
        {"linker factory that makes none", nullLinker, false, "Can't create paramLinker."},
        {"null master", nullMasters, false, "Plugin MASTER is NULL: 0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(start(c.options, JOX::PluginType::Stereo), c.result) << c.name;
        EXPECT_TRUE(log.has(c.logged)) << c.name;
        host.reset(); // no terminatePlugin: the destructor releases what was made
        EXPECT_EQ(product->masters.live.load(), 0) << c.name;
        product.reset();
    }
}

TEST_F(ControllerTest, ANullLinkerFactoryFailsAfterMastersAndEditManagerExist)
{
    ProductOptions options;
    options.linker = ProductOptions::Linker::NullFactory;
    EXPECT_FALSE(start(options, JOX::PluginType::Stereo));
    // A failed start is not rolled back: both masters and the edit manager stay until the host is
    // destroyed in TearDown.
    EXPECT_EQ(product->masters.live.load(), 2);
    EXPECT_NE(host->getEditManager(), nullptr);
    EXPECT_EQ(host->getParamLinker(), nullptr);
}

TEST_F(ControllerTest, DestroyedWithoutTerminateItStopsItsMastersAndItsTick)
{
    ProductOptions options;
    options.linker = ProductOptions::Linker::Embedded;
    ASSERT_TRUE(start(options, JOX::PluginType::Stereo));
    // One timer serves the whole instance, although it has two masters.
    EXPECT_EQ(backend.running(), 1U);
    EXPECT_EQ(product->masters.live.load(), 2);
    host.reset();
    EXPECT_EQ(product->masters.live.load(), 0);
    EXPECT_EQ(backend.running(), 0U);
}

TEST_F(ControllerTest, TerminateReleasesChannelLinksOnceAndMayBeRepeated)
{
    ProductOptions options;
    options.linker = ProductOptions::Linker::Embedded;
    ASSERT_TRUE(start(options, JOX::PluginType::Stereo));
    ASSERT_NE(host->getParamLinker(), nullptr);
    (void)product->masters.take();
    host->terminatePlugin();
    // Event 7 (not linked) for each channel's first parameter; the linker is
    // available, so each goes to the unit of every channel.
    EXPECT_EQ(product->masters.take(),
              (Strings{"master 0: 0 7 250", "master 1: 0 7 250", "master 0: 0 7 250", "master 1: 0 7 250"}));
    // After termination these getters return null, so a caller that may run later has to check.
    EXPECT_EQ(host->getParamContainer(), nullptr);
    EXPECT_EQ(host->getEditManager(), nullptr);
    // Neither this second call nor the destructor may send the four events again, which is why the
    // record is read only after both.
    host->terminatePlugin();
    host.reset();
    EXPECT_TRUE(product->masters.take().empty());
}

TEST_F(ControllerTest, TheTickRunsOnTheMainThreadFromInitialisation)
{
    ASSERT_TRUE(start({}, JOX::PluginType::Mono));
    // Both requests are made before the tick fires and are expected in the order made, behind the
    // entry "second"; the later one does not replace the earlier one.
    host->requestCEXTClientMode(true);
    host->requestCEXTClientMode(false);
    ASSERT_TRUE(backend.fire(10));
    EXPECT_EQ(host->calls, (Strings{"second", "cext 1", "cext 0"}));
    EXPECT_FALSE(host->mainThreadMismatch());
    EXPECT_TRUE(log.has(JOX::LogLevel::Warning, "Initialized main thread ID: "));
}

TEST_F(ControllerTest, ChannelAddressesOfAUnit)
{
    ProductOptions options;
    options.channels = 3;
    options.multichannelUnit = true;
    ASSERT_TRUE(start(options, JOX::PluginType::Multichannel));
    EXPECT_EQ(host->getNumberOfChannels(), 3);
    EXPECT_EQ(host->getParamContainer()->getChannelCount(), 3U);
    EXPECT_EQ(host->getMasterEntry().getChannelCount(), 3U);
    // With this virtual channel the address is the base plus the channel: 4, 5 and 6.
    host->_virtualChannel = 4;
    for (std::uint8_t channel : {0, 1, 2})
        EXPECT_EQ(host->getChannelAddress(channel), 4 + channel);
    // At 249 the base is not added, and the address is the plain channel number.
    host->_virtualChannel = 249;
    for (std::uint8_t channel : {0, 1, 2})
        EXPECT_EQ(host->getChannelAddress(channel), channel);
    host.reset();
    product.reset();

    ASSERT_TRUE(start({}, JOX::PluginType::Stereo));
    // On single units the answer is 250 whatever the channel, even for 5, which a stereo instance
    // does not have.
    for (std::uint8_t channel : {0, 1, 5})
        EXPECT_EQ(host->getChannelAddress(channel), 250);
}

TEST_F(ControllerTest, StereoPartnersAreOneChannelApart)
{
    ASSERT_TRUE(start({}, JOX::PluginType::Stereo));
    std::uint32_t partner = 0;
    // Ids of the second channel lie 2000 above those of the first, and the lookup works both ways:
    // 5 gives 2005, and 2005 gives 5.
    ASSERT_TRUE(host->getStereoPartnerParam(5, partner));
    EXPECT_EQ(partner, 2005U);
    ASSERT_TRUE(host->getStereoPartnerParam(2005, partner));
    EXPECT_EQ(partner, 5U);
    host.reset();
    product.reset();
    ASSERT_TRUE(start({}, JOX::PluginType::Mono));
    // With one channel there is no partner, and the lookup reports that by returning false.
    EXPECT_FALSE(host->getStereoPartnerParam(5, partner));
}

TEST_F(ControllerTest, MastersForParametersAndIndexes)
{
    ASSERT_TRUE(start({}, JOX::PluginType::Stereo));
    EXPECT_EQ(host->getMasterForParam(1), host->getMaster(0));
    EXPECT_EQ(host->getMasterForParam(2001), host->getMaster(1));
    EXPECT_NE(host->getMaster(0), host->getMaster(1));
    // Two masters have the indexes 0 and 1; the first index past them gives null, not the last
    // master.
    EXPECT_EQ(host->getMaster(2), nullptr);
    EXPECT_EQ(host->getMasterForParam(150), nullptr) << "not a channel parameter";
    host->sendChannelEvent(1);
    // The event goes out through master 0 only, although a second master exists.
    EXPECT_EQ(product->masters.take(), (Strings{"master 0: 255 0 1"}));
}

} // namespace
