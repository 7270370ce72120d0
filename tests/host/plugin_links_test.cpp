// Stereo links and dual-mono splits on the test plug-in with a mono, a
// stereo and a "_16" class, against two units simulated in this process:
// which plug-in stands for which unit, partner and layout after each step,
// and the values carried across.
#include "hosted_units.h"

#include <host/plugin_provider.h>

#include <plugin_controller/iplugin_controller.h>
#include <plugin_model/iparam_container.h>

namespace {

using namespace vexo::test::host;
using JOX::VST3PluginManager;

// The fixture runs the simulated units with the bundle that has several classes, and adds short
// access to parameter values and to the manager's view of both units.
class HostedModes : public HostedUnits {
public:
    // One value gathers the manager's answers, so each step of a test is checked with a single
    // comparison. Tests fill it by position: layouts, partners, dual mono of the left unit, number
    // of plug-ins.
    struct Shape {
        int layoutLeft;
        int layoutRight;
        std::uint32_t partnerLeft;
        std::uint32_t partnerRight;
        bool dualLeft;
        std::size_t providers;
        bool operator==(const Shape&) const = default;
    };

protected:
    HostedModes() : HostedUnits(kModesBundle) {}

    double containerValue(std::uint32_t unit, std::uint32_t id)
    {
        // The result -1 stands for a unit without a container; it equals none of the values the
        // tests expect, so a missing plug-in fails the comparison instead of crashing.
        JOX::IParamContainer* container = manager.getParameterAccess(unit);
        return container != nullptr ? container->getParameterValue(id) : -1;
    }
    void setContainerValue(std::uint32_t unit, std::uint32_t id, double value)
    {
        JOX::IParamContainer* container = manager.getParameterAccess(unit);
        // ASSERT returns from the function it stands in, which therefore must be void. It leaves
        // only this helper, and the calling test carries on.
        ASSERT_NE(container, nullptr);
        container->setParameterValue(id, value);
    }

    Shape shape()
    {
        // The order has to match the members of Shape, since several share a type and a swap would
        // still compile.
        return {manager.getDeviceLayout(kLeft),     manager.getDeviceLayout(kRight), manager.getLinkedPartner(kLeft),
                manager.getLinkedPartner(kRight),   manager.isDualMono(kLeft),       manager.providerCount()};
    }
};

// The test library finds this operator through the argument's namespace and prints the fields when
// a comparison fails.
std::ostream& operator<<(std::ostream& out, const HostedModes::Shape& s)
{
    return out << "{layout " << s.layoutLeft << "/" << s.layoutRight << ", partner " << s.partnerLeft << "/"
               << s.partnerRight << ", dual " << s.dualLeft << ", providers " << s.providers << "}";
}

constexpr std::uint32_t none = VST3PluginManager::noUnit;

TEST_F(HostedModes, LinkUnlinkDualMonoAndBack)
{
    ASSERT_TRUE(manager.syncDevices(connections, false, nullptr));
    EXPECT_EQ(shape(), (Shape{0, 0, none, none, false, 2})) << "the first class: mono";
    EXPECT_STREQ(manager.findFirstProvider(kLeft)->classInfo().name, "Hosting test mono");
    // The two units get different values, so a link that swapped the channels or copied one side
    // twice would show below.
    setContainerValue(kLeft, kInputHpf, 1.0);
    setContainerValue(kRight, kInputHpf, 0.5);

    ASSERT_TRUE(manager.linkStereoPair(connections, kLeft, kLeft, kRight));
    // Layout 1 is stereo. Each unit names the other as partner, and one plug-in replaces two, so
    // the count drops from 2 to 1.
    EXPECT_EQ(shape(), (Shape{1, 1, kRight, kLeft, false, 1})) << "linked";
    auto* stereo = manager.findFirstProvider(kLeft);
    EXPECT_EQ(stereo, manager.findFirstProvider(kRight));
    EXPECT_EQ(stereo->leftId(), kLeft);
    EXPECT_EQ(stereo->rightId(), kRight);
    EXPECT_STREQ(stereo->classInfo().name, "Hosting test stereo");
    JOX::IParamContainer* both = manager.getParameterAccess(kLeft);
    ASSERT_NE(both, nullptr);
    // The second channel's parameters follow at an offset: the same id plus this base addresses
    // the right unit's value in the shared container.
    const std::uint32_t offset = both->channelBaseId(1);
    EXPECT_DOUBLE_EQ(both->getParameterValue(kInputHpf), 1.0) << "the left unit's value on channel 0";
    EXPECT_DOUBLE_EQ(both->getParameterValue(offset + kInputHpf), 0.5) << "the right unit's on channel 1";
    EXPECT_EQ(stereo->getJOXPluginController()->getParamPlain(101), kLeft);
    EXPECT_EQ(stereo->getJOXPluginController()->getParamPlain(108), kRight);
    EXPECT_FALSE(manager.linkStereoPair(connections, kLeft, kLeft, kRight)) << "already stereo";

    // Either unit of the pair may be named, here the right one. The pointers taken while linked
    // are not used after this call, because two mono plug-ins take the place of the stereo one.
    ASSERT_TRUE(manager.unlinkStereoPair(connections, kRight));
    EXPECT_EQ(shape(), (Shape{0, 0, none, none, false, 2})) << "unlinked";
    EXPECT_NE(manager.findFirstProvider(kLeft), manager.findFirstProvider(kRight));
    EXPECT_DOUBLE_EQ(containerValue(kLeft, kInputHpf), 1.0);
    EXPECT_DOUBLE_EQ(containerValue(kRight, kInputHpf), 0.5) << "each unit keeps its own values";
    EXPECT_FALSE(manager.unlinkStereoPair(connections, kLeft)) << "nothing linked";

    // The left unit now has one plug-in for each half and the right unit keeps its own, which
    // makes three. Both halves are of the mono class, mode 0.
    manager.switchToDualMono(kLeft, kCrestorType, 1);
    EXPECT_EQ(shape(), (Shape{0, 0, none, none, true, 3})) << "dual mono";
    EXPECT_EQ(manager.findProvider(kLeft, 0)->mode(), 0);
    EXPECT_EQ(manager.findProvider(kLeft, 1)->mode(), 0);
    manager.switchToStereo(kLeft, kCrestorType, 1);
    EXPECT_EQ(shape(), (Shape{0, 0, none, none, false, 2})) << "one plug-in again";
}

TEST_F(HostedModes, RemovingOneUnitOfAPairLeavesThePartnerItsPlugin)
{
    ASSERT_TRUE(manager.syncDevices(connections, false, nullptr));
    ASSERT_TRUE(manager.linkStereoPair(connections, kLeft, kLeft, kRight));
    // Both units share one plug-in, so removing the left unit may drop only its own entry; the
    // right one must still find the plug-in, unchanged in stereo mode.
    manager.destroyProvider(kLeft);
    EXPECT_FALSE(manager.hasDevice(kLeft));
    ASSERT_TRUE(manager.hasDevice(kRight));
    auto* kept = manager.findFirstProvider(kRight);
    EXPECT_EQ(kept->mode(), 1);
    EXPECT_NE(kept->getJOXPluginController(), nullptr) << "still alive: its entry holds its own reference";
    EXPECT_EQ(manager.providerCount(), 1u);
}

TEST_F(HostedModes, ASessionStoredInStereoComesBackLinked)
{
    ASSERT_TRUE(manager.syncDevices(connections, false, nullptr));
    ASSERT_TRUE(manager.linkStereoPair(connections, kLeft, kLeft, kRight));
    // The order matters: states go into the session before it is saved, and the plug-ins are
    // removed before it is closed.
    manager.storeSessionStates(connections);
    ASSERT_TRUE(session.saveSession());
    manager.removeAllDevices();
    ASSERT_TRUE(session.closeSession());
    ASSERT_TRUE(session.loadSession(sessionPath()));
    // The link is known from the loaded session before any plug-in exists; the sync that follows
    // must then make one stereo plug-in for both units.
    EXPECT_EQ(session.partnerOf(kLeft), kRight);
    ASSERT_TRUE(manager.syncDevices(connections, false, nullptr));
    EXPECT_EQ(manager.getDeviceLayout(kLeft), 1);
    EXPECT_EQ(manager.findFirstProvider(kLeft), manager.findFirstProvider(kRight));
    EXPECT_EQ(manager.getLinkedPartner(kLeft), kRight);
}

class ConfiguredStereo : public HostedUnits {
protected:
    ConfiguredStereo() : HostedUnits(kModesBundle, "<vst3Type>stereo</vst3Type>") {}
};

TEST_F(ConfiguredStereo, TheConfiguredModeChoosesTheClass)
{
    // The configured type is 1, stereo, so the sync must pass over the mono class that it takes
    // without this setting.
    EXPECT_EQ(manager.host().getVst3Type(kCrestorType, 1), 1);
    ASSERT_TRUE(manager.syncDevices(connections, false, nullptr));
    EXPECT_STREQ(manager.findFirstProvider(kLeft)->classInfo().name, "Hosting test stereo");
    EXPECT_EQ(manager.getDeviceLayout(kLeft), 1);
    // Layout 1 alone does not mean a link: the partner has to be asked for separately.
    EXPECT_EQ(manager.getLinkedPartner(kLeft), VST3PluginManager::noUnit) << "a stereo plug-in of one unit";
    // Mode 5 selects the "_16" class. This plug-in comes straight from the host and not through
    // the manager's sync, so the test releases it itself.
    auto* multi = manager.host().createPlugin(kCrestorType, 1, 5);
    ASSERT_NE(multi, nullptr);
    EXPECT_STREQ(multi->classInfo().name, "Hosting test_16");
    EXPECT_EQ(multi->mode(), 5);
    multi->release();
}

} // namespace
