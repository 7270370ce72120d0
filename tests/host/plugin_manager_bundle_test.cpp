// The plug-in manager hosting the real vtCrestor bundle against a chassis
// and two vtCrestor units simulated in this process: one plug-in per unit,
// paired with it; values reach the unit; states go to the session file and
// come back; links refused for want of a stereo class keep the plug-ins;
// shutdown unloads the module.
#include "hosted_units.h"

#include <host/plugin_provider.h>

#include <plugin_controller/iplugin_controller.h>
#include <plugin_model/iparam_container.h>


namespace {

using namespace vexo::test::host;

TEST_F(HostedUnits, AutoAddMakesOnePluginPerUnitPairedWithItAndNoneForTheChassis)
{
    ASSERT_TRUE(manager.syncDevices(connections, false, nullptr));
    EXPECT_FALSE(manager.hasDevice(kChassis));
    EXPECT_EQ(manager.providerCount(), 2u);
    for (const std::uint32_t unit : {kLeft, kRight}) {
        ASSERT_TRUE(manager.hasDevice(unit)) << unit;
        EXPECT_EQ(manager.getDeviceLayout(unit), 0) << "vtCrestor's one class counts as mono";
        EXPECT_FALSE(manager.isDualMono(unit));
        JOX::IPluginController* own = manager.findFirstProvider(unit)->getJOXPluginController();
        ASSERT_NE(own, nullptr) << "the controller core answers across the module";
        EXPECT_EQ(own->getParamPlain(101), unit) << "the plug-in serves its unit";
        EXPECT_TRUE(pumpUntil([&] { return unitPaired(unit); })) << unit;
        EXPECT_TRUE(pumpUntil([&] { return manager.isDeviceConnected(unit); })) << unit;
    }
    EXPECT_NE(manager.findFirstProvider(kLeft), manager.findFirstProvider(kRight));
    EXPECT_TRUE(manager.differsFromSession(connections)) << "nothing stored yet";
    EXPECT_FALSE(manager.getParameterNames(kLeft).empty());
    EXPECT_NE(manager.getParameterAccess(kLeft), nullptr);
}

TEST_F(HostedUnits, AHostSideChangeReachesTheRightUnit)
{
    ASSERT_TRUE(manager.syncDevices(connections, false, nullptr));
    for (const std::uint32_t unit : {kLeft, kRight})
        ASSERT_TRUE(pumpUntil([&] { return unitPaired(unit); })) << unit;
    setValue(kRight, kInputHpf, 1.0);
    EXPECT_TRUE(pumpUntil([&] { return unitValueOf(kRight, kInputHpf) == 41; })) << "the top of 41 steps";
    EXPECT_NE(unitValueOf(kLeft, kInputHpf), 41) << "the other unit took nothing";
    setValue(kLeft, kInputHpf, 1.0);
    EXPECT_TRUE(pumpUntil([&] { return unitValueOf(kLeft, kInputHpf) == 41; }));
    setValue(kRight, kInputHpf, 0.0);
    EXPECT_TRUE(pumpUntil([&] { return unitValueOf(kRight, kInputHpf) == 0; }));
    EXPECT_EQ(unitValueOf(kLeft, kInputHpf), 41) << "the other unit kept its value";
}

TEST_F(HostedUnits, SavedStatesComeBackWhenTheSessionIsOpenedAgain)
{
    // The session's values go to the units (not taken from them) when the
    // plug-ins connect.
    session.downloadMode = 0;
    ASSERT_TRUE(manager.syncDevices(connections, false, nullptr));
    setValue(kLeft, kInputHpf, 1.0);
    setValue(kRight, kInputHpf, 10.0 / 41);
    manager.storeSessionStates(connections);
    ASSERT_TRUE(session.saveSession());
    EXPECT_FALSE(manager.differsFromSession(connections)) << "just saved";
    setValue(kRight, kInputHpf, 0.5);
    EXPECT_FALSE(manager.differsFromSession(connections)) << "a host's own change tells nothing";
    EXPECT_TRUE(manager.compareWithSession(connections)) << "a host's own change since the save";
    editValue(kRight, kInputHpf, 0.25);
    EXPECT_TRUE(manager.differsFromSession(connections)) << "an edit since the save";

    manager.removeAllDevices();
    ASSERT_TRUE(session.closeSession());
    JOX::SessionManager reopened;
    ASSERT_TRUE(reopened.loadSession(sessionPath()));
    ASSERT_EQ(reopened.elements().size(), 2u);
    EXPECT_EQ(reopened.downloadMode, 0);
    manager.setSessionManager(&reopened);
    ASSERT_TRUE(manager.syncDevices(connections, false, nullptr));
    EXPECT_DOUBLE_EQ(valueOf(kLeft, kInputHpf), 1.0);
    EXPECT_NEAR(valueOf(kRight, kInputHpf), 10.0 / 41, 1e-9) << "restored, not the unsaved edit";
    EXPECT_TRUE(pumpUntil([&] { return unitHolds(kLeft, kInputHpf, 41) && unitHolds(kRight, kInputHpf, 10); }))
        << "restored values reach the units";
    // Stored again once connected (the connection's own parameters are part
    // of a plug-in's state), the session matches until the next edit.
    manager.storeSessionStates(connections);
    EXPECT_FALSE(manager.differsFromSession(connections));
    editValue(kLeft, kInputHpf, 0.0);
    EXPECT_TRUE(manager.differsFromSession(connections));
    manager.removeAllDevices();
    manager.setSessionManager(&session);
}

/// Sessions saved and opened again with the same units.
class ReopenedSession : public HostedUnits {
protected:
    /// Closes the open session and its plug-ins and opens the saved file in
    /// `reopened`, whose plug-ins are then made for the same units.
    void reopen(JOX::SessionManager& reopened)
    {
        manager.removeAllDevices();
        ASSERT_TRUE(session.closeSession());
        ASSERT_TRUE(reopened.loadSession(sessionPath()));
        manager.setSessionManager(&reopened);
        ASSERT_TRUE(manager.syncDevices(connections, false, nullptr));
    }
    void TearDown() override
    {
        manager.removeAllDevices();
        manager.setSessionManager(&session);
        HostedUnits::TearDown();
    }
    /// Both plug-ins paired, and their own status parameter says so.
    bool linksActive()
    {
        for (const std::uint32_t unit : {kLeft, kRight}) {
            auto* provider = manager.findFirstProvider(unit);
            JOX::IPluginController* own = provider != nullptr ? provider->getJOXPluginController() : nullptr;
            if (own == nullptr || !unitPaired(unit) || own->getParamPlain(103) != 0)
                return false;
        }
        return true;
    }
};

TEST_F(ReopenedSession, RestoredValuesReplaceWhatTheUnitsWereSetToSinceTheSave)
{
    // The units took the saved values and then an edit that was not saved;
    // the states the plug-ins write on connecting must win over that edit.
    session.downloadMode = 0;
    ASSERT_TRUE(manager.syncDevices(connections, false, nullptr));
    ASSERT_TRUE(pumpUntil([&] { return linksActive(); }));
    setValue(kLeft, kInputHpf, 1.0);
    setValue(kRight, kInputHpf, 10.0 / 41);
    manager.storeSessionStates(connections);
    ASSERT_TRUE(session.saveSession());
    setValue(kRight, kInputHpf, 0.5);
    ASSERT_TRUE(pumpUntil([&] {
        const auto held = unitValueOf(kRight, kInputHpf);
        return held && *held >= 20 && *held <= 21;
    })) << "the unsaved edit reached the unit";

    JOX::SessionManager reopened;
    reopen(reopened);
    EXPECT_TRUE(pumpUntil([&] { return unitHolds(kLeft, kInputHpf, 41) && unitHolds(kRight, kInputHpf, 10); }))
        << "restored values reach the units";
}

TEST_F(ReopenedSession, ConnectingLeavesTheSessionUnmodified)
{
    // Stored before the links came up: the states hold other connection
    // status values than once they are up.
    ASSERT_TRUE(manager.syncDevices(connections, false, nullptr));
    setValue(kLeft, kInputHpf, 1.0);
    manager.storeSessionStates(connections);
    ASSERT_TRUE(session.saveSession());

    JOX::SessionManager reopened;
    reopen(reopened);
    ASSERT_TRUE(pumpUntil([&] { return linksActive(); }));
    EXPECT_FALSE(manager.differsFromSession(connections)) << "the links' own state is no edit";
    EXPECT_FALSE(manager.compareWithSession(connections)) << "nor when every state is read";
    editValue(kLeft, kInputHpf, 0.0);
    EXPECT_TRUE(manager.differsFromSession(connections)) << "an edit still counts";
}

TEST_F(HostedUnits, ALinkWithoutAStereoClassKeepsBothPlugins)
{
    ASSERT_TRUE(manager.syncDevices(connections, false, nullptr));
    auto* left = manager.findFirstProvider(kLeft);
    auto* right = manager.findFirstProvider(kRight);
    setValue(kLeft, kInputHpf, 1.0);
    EXPECT_FALSE(manager.linkStereoPair(connections, kLeft, kLeft, kRight));
    EXPECT_EQ(manager.findFirstProvider(kLeft), left);
    EXPECT_EQ(manager.findFirstProvider(kRight), right);
    EXPECT_DOUBLE_EQ(valueOf(kLeft, kInputHpf), 1.0);
    EXPECT_EQ(manager.getLinkedPartner(kLeft), JOX::VST3PluginManager::noUnit);
    EXPECT_FALSE(manager.unlinkStereoPair(connections, kLeft)) << "a mono plug-in has nothing to unlink";
}

TEST_F(HostedUnits, DualMonoAndBack)
{
    ASSERT_TRUE(manager.syncDevices(connections, false, nullptr));
    manager.switchToDualMono(kLeft, kCrestorType, 1);
    EXPECT_TRUE(manager.isDualMono(kLeft));
    ASSERT_NE(manager.findProvider(kLeft, 0), nullptr);
    ASSERT_NE(manager.findProvider(kLeft, 1), nullptr);
    EXPECT_NE(manager.findProvider(kLeft, 0), manager.findProvider(kLeft, 1));
    for (const std::uint8_t half : {0, 1})
        EXPECT_EQ(manager.findProvider(kLeft, half)->getJOXPluginController()->getParamPlain(101), kLeft) << half;
    EXPECT_EQ(manager.providerCount(), 3u);
    manager.switchToStereo(kLeft, kCrestorType, 1);
    EXPECT_FALSE(manager.isDualMono(kLeft));
    EXPECT_NE(manager.findProvider(kLeft, JOX::VST3PluginManager::wholeUnit), nullptr);
    EXPECT_EQ(manager.providerCount(), 2u);
}

TEST_F(HostedUnits, ShutdownReleasesEveryPluginBeforeTheModule)
{
    ASSERT_TRUE(manager.syncDevices(connections, false, nullptr));
    const std::size_t ends = crestorEndCount();
    manager.destroyProvider(kLeft);
    EXPECT_FALSE(manager.hasDevice(kLeft));
    EXPECT_TRUE(manager.hasDevice(kRight));
    manager.removeAllDevices();
    EXPECT_EQ(manager.providerCount(), 0u);
    EXPECT_EQ(crestorEndCount(), ends) << "the module stays while the host holds it";
    manager.shutdown();
    EXPECT_EQ(crestorEndCount(), ends + 1) << "no module stays loaded";
    EXPECT_TRUE(manager.host().entries().empty());
    EXPECT_EQ(Steinberg::Vst::hostContext(), nullptr);
}

} // namespace
