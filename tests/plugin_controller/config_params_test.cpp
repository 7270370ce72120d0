// Configuration and command parameters, the configuration chosen on the
// unit, values from the unit on stereo and multichannel instances (solitary
// and linked parameters), and the gain-mode redraw.
#include "values_host.h"

#include <plugin_controller/iparam_converter.h>
#include <plugin_model/iparam_linker.h>
#include <plugin_model/param_linker_emb_wrapper.h>

#include <test_support/log_capture.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

using vexo::test::ProductOptions;
using Strings = std::vector<std::string>;

using ConfigParamsTest = vexo::test::ValuesFixture;

// The return value of processConfigParam tells the caller whether to store the value. False means
// the parameter was consumed, which is how the bank commands 1024 and 1025 are swallowed here.
TEST_F(ConfigParamsTest, MirrorModeIgnoresConfigBankNavigation)
{
    vexo::test::LogCapture log;
    start(JOX::PluginType::Stereo);
    host->_mirrorMode = true;
    // Remembered before the loop, so that stepping in either direction would show as a difference.
    const auto bank = container->getCurrentBank();
    for (const std::uint32_t id : {1024u, 1025u}) {
        std::vector<std::uint32_t> ids;
        std::map<std::uint32_t, double> linked;
        EXPECT_FALSE(host->processConfigParam(id, 1.0, ids, linked)) << id;
        EXPECT_TRUE(ids.empty());
    }
    EXPECT_EQ(container->getCurrentBank(), bank);
    EXPECT_TRUE(log.has(3, "Mirror mode: ignoring config bank navigation"));
}

TEST_F(ConfigParamsTest, ASwitchedOffMeterRangeIsZeroedOnEveryChannel)
{
    start(JOX::PluginType::Stereo);
    // Both ends of the range belong to it: 20 to 23 gives four ids, and with the offset of 2000
    // for channel 1 the single setParams call lists eight.
    host->_firstMeterLow = 20;
    host->_firstMeterHigh = 23;
    std::vector<std::uint32_t> ids;
    std::map<std::uint32_t, double> linked;
    EXPECT_TRUE(host->processConfigParam(125, 0.0, ids, linked));
    EXPECT_FALSE(host->_firstMetersEnabled);
    EXPECT_EQ(calls(), (Strings{"setParams 20,21,22,23,2020,2021,2022,2023 0"}));

    // The record was emptied by calls() above, so an empty one here means that switching on writes
    // no meter values.
    EXPECT_TRUE(host->processConfigParam(125, 1.0, ids, linked));
    EXPECT_TRUE(host->_firstMetersEnabled);
    EXPECT_TRUE(calls().empty()) << "switching on only switches on";

    // The second range is undefined (0..0): switching it off zeroes nothing.
    EXPECT_TRUE(host->processConfigParam(126, 0.0, ids, linked));
    EXPECT_FALSE(host->_secondMetersEnabled);
    EXPECT_TRUE(calls().empty());
}

TEST_F(ConfigParamsTest, UnitModeAndVirtualChannelOnlyOnAMultichannelUnit)
{
    start(JOX::PluginType::Stereo);
    std::vector<std::uint32_t> ids;
    std::map<std::uint32_t, double> linked;
    // The value is accepted for storing, yet the unit mode stays 0 because this instance does not
    // run on a multichannel unit.
    EXPECT_TRUE(host->processConfigParam(121, normalized(121, 2), ids, linked));
    EXPECT_EQ(host->getUnitMode(), 0);
    // Compared with its earlier value and not with 0, since the test is about nothing changing.
    const std::uint8_t virtualChannel = host->_virtualChannel;
    EXPECT_TRUE(host->processConfigParam(119, 0.5, ids, linked));
    EXPECT_EQ(host->_virtualChannel, virtualChannel);
}

TEST_F(ConfigParamsTest, UnitModeAndVirtualChannelOfAMultichannelUnit)
{
    ProductOptions options;
    // With this option the same two parameters that are ignored in the test above take effect.
    options.multichannelUnit = true;
    options.linker = ProductOptions::Linker::Embedded;
    start(JOX::PluginType::Multichannel, options);
    std::vector<std::uint32_t> ids;
    std::map<std::uint32_t, double> linked;
    EXPECT_TRUE(host->processConfigParam(121, normalized(121, 2), ids, linked));
    EXPECT_EQ(host->getUnitMode(), 2);
    EXPECT_TRUE(host->processConfigParam(119, normalized(119, 4), ids, linked));
    EXPECT_EQ(host->_virtualChannel, 4);
}

TEST_F(ConfigParamsTest, AConfigurationChangeSelectsItAndRefreshesTheEditor)
{
    start(JOX::PluginType::Stereo);
    container->setParameterValue(1, 0.25); // configuration 0 differs from 2
    std::vector<std::uint32_t> ids;
    std::map<std::uint32_t, double> linked;
    // The change fills ids with the parameters whose values differ between the two configurations.
    // Parameter 1 was altered in configuration 0 alone, so it has to be among them.
    EXPECT_TRUE(host->processConfigParam(132, normalized(132, 2), ids, linked));
    EXPECT_EQ(container->getCurrentConfig(), 2);
    EXPECT_NE(std::find(ids.begin(), ids.end(), 1u), ids.end());
    EXPECT_GT(notify.count("notify 1019"), 0u) << "the preset state goes to the editor";
}

TEST_F(ConfigParamsTest, TheEditorScaleIsAppliedOnTheMainThreadOnly)
{
    vexo::test::LogCapture log;
    start(JOX::PluginType::Stereo);
    const double v = normalized(133, 1.25);
    std::vector<std::uint32_t> ids;
    std::map<std::uint32_t, double> linked;
    bool stored = false;
    // Runs the call away from the main thread. The references captured here are read only after
    // the join, so the results are complete and there is no race.
    std::thread other([&] { stored = host->processConfigParam(133, v, ids, linked); });
    other.join();
    EXPECT_TRUE(stored);
    // The value is accepted, but the editor hears nothing until the main thread takes over.
    EXPECT_TRUE(notify.calls.empty());
    EXPECT_TRUE(log.has(3, "Trying to set Scaling factor on GUI from outside of the main thread!"));
    // The tick replays the value as an ordinary entry of parameter 133 on the main thread. That
    // second pass sets the scale and notifies the editor once.
    const Strings replayed = tick();
    ASSERT_FALSE(replayed.empty());
    EXPECT_EQ(replayed.front().rfind("entry 133 ", 0), 0u) << replayed.front();
    EXPECT_FLOAT_EQ(host->getGuiScale(), 1.25f);
    EXPECT_EQ(notify.calls, (Strings{"rescale 1.25"}));
}

TEST_F(ConfigParamsTest, CommandsGoToTheMasterEntry)
{
    start(JOX::PluginType::Stereo);
    std::vector<std::uint32_t> ids;
    std::map<std::uint32_t, double> linked;
    // Paste consumes the value and asks for every channel to be marked.
    EXPECT_FALSE(host->processConfigParam(1015, 1.0, ids, linked));
    // Taking the calls empties the record, so the check after the weaker button press sees only
    // what that press caused.
    EXPECT_EQ(calls(), (Strings{"markAll"}));
    // A button below 0.9 does nothing and the value is stored.
    EXPECT_TRUE(host->processConfigParam(1015, 0.5, ids, linked));
    EXPECT_TRUE(calls().empty());
}

TEST_F(ConfigParamsTest, AnActiveLinkGetsTheChannelNames)
{
    struct Case {
        const char* name;
        int pluginType;
        bool multichannelUnit;
        std::uint32_t id;
        bool connect;
        Strings calls;
        Strings masters;
    };
    // 103 is the link status of the first channel and 110 that of the second. On a multichannel
    // unit one status covers the whole instance: 110 is passed on for both channels, while the
    // names go to master 0 alone, because one unit serves them.
    const std::vector<Case> cases = {
        {"first channel", JOX::PluginType::Stereo, false, 103, true, {"connectionStatus 103 0"},
         {"master 0: names 2"}},
        {"second channel", JOX::PluginType::Stereo, false, 110, true, {"connectionStatus 110 1"},
         {"master 1: names 2"}},
        {"not connected", JOX::PluginType::Stereo, false, 103, false, {"connectionStatus 103 0"}, {}},
        {"other parameter", JOX::PluginType::Stereo, false, 117, true, {}, {}},
        {"multichannel", JOX::PluginType::Multichannel, true, 110, true,
         {"connectionStatus 110 0", "connectionStatus 110 1"}, {"master 0: names 2"}},
    };
    // Each case needs its own instance, so the loop starts and tears down by hand instead of
    // relying on the fixture.
    for (const auto& c : cases) {
        ProductOptions options;
        options.multichannelUnit = c.multichannelUnit;
        start(c.pluginType, options);
        // When this is false, the status call is still recorded, but no names may follow because
        // the link is not up.
        host->connectOnStatus = c.connect;
        std::vector<std::uint32_t> ids;
        std::map<std::uint32_t, double> linked;
        EXPECT_TRUE(host->processConfigParam(c.id, 0.0, ids, linked)) << c.name;
        EXPECT_EQ(calls(), c.calls) << c.name;
        Strings names;
        // Other messages may be recorded during the start, so only those that carry names are
        // compared.
        for (auto& e : product->masters.take())
            if (e.find(": names ") != std::string::npos)
                names.push_back(e);
        EXPECT_EQ(names, c.masters) << c.name;
        // The framework calls this once more after the test, so it has to cope with a second call.
        TearDown();
    }
}

// Stands in for the product's converter. It notes each value it is asked to decode and always
// answers with the same two positions, replacing whatever the list held.
class RecordingConverter : public JOX::IBinaryConfigConverter {
public:
    std::vector<int> values;
    void decode(std::vector<std::pair<std::uint32_t, std::uint32_t>>& positions, std::uint8_t value) override
    {
        values.push_back(value);
        positions = {{3, 1}, {1, 0}};
    }
};

TEST_F(ConfigParamsTest, TheBinaryConfigurationNeedsTheLinkerAndTheConverter)
{
    // The decoded column is the point of the table: the converter is reached only when there is a
    // linker and parameter 130 is described. With either missing, the value is still accepted for
    // storing.
    struct Case {
        const char* name;
        bool linker, described;
        std::vector<int> decoded;
    };
    const std::vector<Case> cases = {
        {"linker and description", true, true, {5}},
        {"no linker", false, true, {}},
        {"unknown parameter", true, false, {}},
    };
    for (const auto& c : cases) {
        ProductOptions options;
        if (c.linker)
            options.linker = ProductOptions::Linker::Embedded;
        if (c.described)
            options.describe = [](JOX::ConfigParamContainer& p) {
                (void)p.setParameterConfig(130, JOX::DefaultParameterConfig(0, "Flags", "", false, 130, 0, 255, 0, 1,
                                                                            0, 0, 255, 0, 1, true));
            };
        start(JOX::PluginType::Stereo, options);
        RecordingConverter converter;
        host->_binaryConverter = &converter;
        std::vector<std::uint32_t> ids;
        std::map<std::uint32_t, double> linked;
        // 5.0 / 255.0 on the unit range 0..255 is unit value 5, the number the converter is
        // expected to receive.
        EXPECT_TRUE(host->processConfigParam(130, 5.0 / 255.0, ids, linked)) << c.name;
        EXPECT_EQ(converter.values, c.decoded) << c.name;
        // The host holds a plain pointer to an object that lives for one pass of this loop, so the
        // pointer is withdrawn before that object goes away.
        host->_binaryConverter = nullptr;
        TearDown();
    }
}

// --- a configuration chosen on the unit ---------------------------------------

TEST_F(ConfigParamsTest, AConfigurationFromTheUnitIsStoredWithUndo)
{
    start(JOX::PluginType::Stereo);
    const double v = normalized(132, 1);
    host->setSetupExternal(1);
    // The first record is the call made by the test itself. It is checked and removed, so that the
    // front is then the first thing the host did in response.
    Strings got = calls();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), "setupExternal 1");
    got.erase(got.begin());
    ASSERT_GE(got.size(), 2u);
    // The stream formats the number with its default precision, which can differ from
    // std::to_string, so the expected text is built with a stream as well.
    std::ostringstream expected;
    expected << "entry 132 " << v << " 0 0 0";
    EXPECT_EQ(got.front(), expected.str());
    EXPECT_EQ(container->getCurrentConfig(), 1);
    // A change made on the unit must be as undoable as one made in the editor.
    EXPECT_TRUE(container->canUndo());
    EXPECT_TRUE(notify.count("redraw") == 0);
}

TEST_F(ConfigParamsTest, InMirrorModeTheUnitsConfigurationIsOnlyReported)
{
    start(JOX::PluginType::Stereo);
    host->_mirrorMode = true;
    container->setParameterValue(2, 0.25); // configuration 0 differs from 2
    host->setSetupExternal(2);
    Strings got = calls();
    ASSERT_FALSE(got.empty());
    got.erase(got.begin()); // the recorded call itself
    EXPECT_EQ(container->getCurrentConfig(), 2);
    ASSERT_FALSE(got.empty());
    // Configuration 2 is 1 in normalized form. It is reported to the host application before the
    // values that changed with it.
    EXPECT_EQ(got.front(), "onHost 132 1 1 0");
    // Parameter 2 was set to 0.25 in configuration 0 and still has 0.5 in configuration 2, so
    // switching has to report 0.5.
    EXPECT_NE(std::find(got.begin(), got.end(), "onHost 2 0.5 1 0"), got.end()) << "the changed value is reported";
    // An "entry" call is the path that sends values on to the units. In mirror mode the unit
    // already leads, so none may appear.
    for (const auto& c : got)
        EXPECT_EQ(c.rfind("entry", 0), std::string::npos) << "nothing goes back to the unit: " << c;
    EXPECT_EQ(notify.count("redraw"), 1u);
    EXPECT_EQ(notify.count("notify 1001"), 1u) << "the undo state of the new configuration is re-sent";
    EXPECT_TRUE(product->masters.take().empty());
    EXPECT_TRUE(container->canUndo());
}

// --- values from the unit on stereo instances ----------------------------------

TEST_F(ConfigParamsTest, ALinkedValueGoesToTheSelectedChannelsAndTheEditor)
{
    startFourLinkedChannels();
    // 6 on the range -12 to 12 is 0.75 normalized, or 36 of 48 on the unit.
    const double v = normalized(1, 6);
    host->calls.clear();
    EXPECT_TRUE(host->setExtParamNormalizedDefault(1, v, true));
    EXPECT_DOUBLE_EQ(container->getParameterValue(1), v);
    // With 2000 ids for each channel, 4001 is parameter 1 on channel 2, which is linked to channel
    // 0 here.
    EXPECT_DOUBLE_EQ(container->getParameterValue(4001), v);
    EXPECT_EQ(container->getUnitValue(4001), 36);
    EXPECT_NE(container->getParameterValue(2001), v) << "channel 1 is not linked";
    const Strings got = calls();
    // The reported parameter itself is applied to the host, while its linked partner must not be,
    // as the check on "hostApply 4001" below confirms.
    EXPECT_NE(std::find(got.begin(), got.end(), "hostApply 1 0.75"), got.end());
    EXPECT_NE(std::find(got.begin(), got.end(), "guiValue 4001 0.75"), got.end()) << "linked: the editor only";
    EXPECT_EQ(std::find(got.begin(), got.end(), "hostApply 4001 0.75"), got.end());
    // The reporting unit channel holds the value already; the selected
    // linked channel gets it.
    EXPECT_EQ(product->masters.take(), (Strings{"master 0: send 1 36 2"}));

    // Without the linker (a group edit runs) only the value itself is stored.
    EXPECT_TRUE(host->setExtParamNormalizedDefault(1, normalized(1, 12), false));
    // 12 is the top of the range, so it becomes 1.0. The partner keeps the 0.75 from the first
    // call, which shows that the linker was bypassed.
    EXPECT_DOUBLE_EQ(container->getParameterValue(1), 1.0);
    EXPECT_DOUBLE_EQ(container->getParameterValue(4001), v);
    EXPECT_TRUE(product->masters.take().empty());
}

TEST_F(ConfigParamsTest, ASolitaryValueGoesToTheOtherChannelsUnits)
{
    ProductOptions options;
    options.describe = [](JOX::ConfigParamContainer& p) {
        JOX::DefaultParameterConfig d(0, "Solo", "dB", true, 5, -12, 12, 0, 0.5, 1, 0, 48, 24, 1, true);
        // Marked before the description is handed to the container, so the stored parameter is
        // solitary from the start.
        d.setSolitary();
        // Works inside this lambda because it returns nothing. A failure leaves the lambda, not
        // the test.
        ASSERT_TRUE(p.setParameterConfig(5, d));
    };
    start(JOX::PluginType::Stereo, options);
    const double v = normalized(5, 6);
    EXPECT_TRUE(host->setExtParamNormalizedDefault(5, v, true));
    // 6 is again 36 of 48. The value came from the first channel's unit, so only the second master
    // has to pass it on.
    EXPECT_EQ(product->masters.take(), (Strings{"master 1: send 5 36 250"}));
    EXPECT_DOUBLE_EQ(container->getParameterValue(5), v);

    host->_mirrorMode = true;
    EXPECT_TRUE(host->setExtParamNormalizedDefault(5, normalized(5, 0), true));
    EXPECT_TRUE(product->masters.take().empty()) << "mirror mode only stores";
    // 0 is the middle of -12 to 12, hence 0.5: the value is stored although no message was sent.
    EXPECT_DOUBLE_EQ(container->getParameterValue(5), 0.5);
}

TEST_F(ConfigParamsTest, AnEditOnTheUnitReachesTheLinkedUnitFromTheMainThread)
{
    ProductOptions options;
    options.linker = ProductOptions::Linker::Embedded;
    start(JOX::PluginType::Stereo, options);
    for (std::uint32_t index = 0; index < 2; ++index) {
        // Gives the masters unit ids 10 and 11, so the event from unit 10 below can be matched to
        // the first channel.
        host->master(index)->unitId = 10 + index;
        host->master(index)->state = 0;
    }
    const std::uint8_t address = 1;
    const std::uint16_t stop = 1;
    host->parameterEvent(10, 250, &address, &stop);
    EXPECT_TRUE(product->masters.take().empty()) << "the linker's part waits for the main thread";
    // The linker's part was queued by the event and runs in this tick, as an edit of parameter 1
    // followed by its end.
    EXPECT_EQ(tick(), (Strings{"unitEdit 1 0", "endDefault 1 0"}));
    // Only the linked unit is told. The one where the edit took place already knows about it.
    EXPECT_EQ(product->masters.take(), (Strings{"master 1: 1 1 250"}));
}

TEST_F(ConfigParamsTest, AGainModeChangeRedrawsTheEditor)
{
    start(JOX::PluginType::Stereo);
    // The setting holds a channel-free id. 2002 is parameter 2 on channel 1, so it matches 2 once
    // the channel offset is removed.
    host->_gainModeParamA = 2;
    EXPECT_TRUE(host->processGainMode(2002, normalized(2002, 6)));
    EXPECT_EQ(notify.calls, (Strings{"redraw"}));
    const auto modes = container->getMapperModes();
    EXPECT_FALSE(modes.empty());
    notify.calls.clear();
    // With 255 here, parameter 2 no longer counts as the gain mode: the call returns false and the
    // editor is not redrawn.
    host->_gainModeParamA = 255;
    EXPECT_FALSE(host->processGainMode(2002, 0.5));
    EXPECT_TRUE(notify.calls.empty());
}

} // namespace
