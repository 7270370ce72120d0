/*
 * Checks that breaking a channel pair is announced to the units through a callback which the
 * controller's initialisation binds to the embedded linker. The fixture rebuilds product and host
 * around a chosen linker, registered as a factory before the host exists, and the tests then
 * either call the callback directly or trigger it with a link-mode change. The result is read from
 * the messages recorded by the masters, of which those containing " 7 " are the "not linked"
 * events. A second linker type, which links nothing, shows that the controller works without the
 * callback.
 */
#include "editor_test_fixture.h"

#include <plugin_model/param_linker_emb_wrapper.h>

namespace {

using vexo::test::ProductOptions;
using Strings = std::vector<std::string>;

/// A linker of another kind than the embedded one: links nothing.
class PlainLinker : public JOX::IParamLinker {
public:
    // The answers of this class are constants: questions about links and selections get false,
    // while checks that could reject a value or a group get true, so nothing is blocked and
    // nothing is linked.
    void onOptionChanged(bool) override {}
    void disable() override {}
    void onChannelOptionChanged(bool, int) override {}
    bool isAvailable() const override { return true; }
    bool getLinkedParam(std::uint32_t, std::int32_t&) override { return false; }
    bool getLinkedParams(std::uint32_t, std::vector<std::uint32_t>&) override { return false; }
    bool processChange(const JOX::ParamChangeRequest&, const JOX::IParamContainer&, std::map<std::uint32_t, double>&,
                       JOX::INotifyManager*, bool&) override
    {
        return false;
    }
    bool applyUnitValue(std::uint32_t, double, const JOX::IParamContainer&) override { return true; }
    bool checkParam(std::uint32_t, double, const JOX::IParamContainer&, double&) override { return true; }
    bool getRelativeRange(std::uint32_t, const JOX::IParamContainer&, double&, double&, bool) override { return false; }
    bool isLinkedTo(std::uint32_t, std::uint32_t) override { return false; }
    bool hasLinkedParam(std::uint32_t) override { return false; }
    void setLinkerActive(std::uint32_t, std::uint8_t, const JOX::IParamContainer&, bool) override {}
    bool isChannelSelected(std::uint32_t) override { return false; }
    void setRelativeLinking(bool) override {}
    bool applyUnitModeParam(std::uint32_t, double, const JOX::IParamContainer&,
                            std::map<std::uint32_t, double>&) override
    {
        return false;
    }
    void selectChannel(std::uint32_t, int, const JOX::IParamContainer&, JOX::INotifyManager*) override {}
    void clearSelection() override {}
    bool checkGroup(int) override { return true; }
    void setParamLinkable(std::uint32_t, std::uint8_t) override {}
    bool getChannelSelection(std::uint32_t) override { return false; }
};

// Adapts any callable that returns a linker to the factory interface, so a test can describe its
// linker in a lambda. Each create() runs the callable again and hands the caller ownership of the
// result.
template <class Make>
class LinkerFactory : public JOX::IFactory<JOX::IParamLinker> {
public:
    explicit LinkerFactory(Make make) : make_(std::move(make)) {}
    std::unique_ptr<JOX::IParamLinker> create() override { return make_(); }

private:
    Make make_;
};

// Puts the factory into the shared application context under the linker key. It has to run before
// the host is initialised, since that is when the linker's callback gets bound.
template <class Make>
void registerLinker(Make make)
{
    JOX::AppContext::get().registerBean<JOX::IFactory<JOX::IParamLinker>>(
        JOX::BeanKeys::ParamLinker, std::make_unique<LinkerFactory<Make>>(std::move(make)));
}

/// The link-mode parameter of the embedded linker below: its unit value 3
/// (normalized 0.03 on the unit range 0..100) makes a channel a stereo pair.
constexpr std::uint32_t LinkMode = vexo::test::EditorParams::Steps;
constexpr double StereoPair = 0.03;

class ChannelUnlinkTest : public vexo::test::EditorFixture {
protected:
    // Replaces what the fixture has built, in a fixed order: the old host goes before the product
    // it was built on, then come the new product, the container, the linker and last the host.
    // Messages from the initialisation are discarded at the end, so a test starts with an empty
    // record. A failed assertion leaves this helper but does not stop the calling test.
    void startWith(int type, bool embedded)
    {
        host.reset();
        product.reset();
        product = std::make_unique<vexo::test::TestProduct>(ProductOptions{});
        vexo::test::registerEditorContainer();
        if (embedded)
            registerLinker([] {
                return std::make_unique<JOX::ParamLinkerEmbWrapper>(
                    2000, 2, static_cast<std::uint8_t>(LinkMode), 255, 255, 0, 9,
                    [](const JOX::LinkedValuesRequest&) { return true; },
                    [](std::uint8_t, std::uint32_t& kind) {
                        // Reports kind 3 for whatever value is asked about.
                        kind = 3;
                        return true;
                    });
            });
        else
            registerLinker([] { return std::make_unique<PlainLinker>(); });
        host = std::make_unique<vexo::test::EditorHost>(clock);
        ASSERT_TRUE(host->initializePlugin(type));
        (void)product->masters.take();
    }
    // Null when the host has a linker of another type, which the last test relies on. The other
    // tests assert that it is set before they use it.
    JOX::ParamLinkerEmbWrapper* embedded() { return dynamic_cast<JOX::ParamLinkerEmbWrapper*>(host->getParamLinker()); }
    /// The "not linked" events the masters were asked to send.
    Strings unlinkEvents()
    {
        // Taking the events empties the masters' record, so a second call returns only newer ones.
        // Messages of other kinds are dropped in the same step.
        Strings events;
        for (auto& e : product->masters.take())
            if (e.find(" 7 ") != std::string::npos)
                events.push_back(e);
        return events;
    }
};

TEST_F(ChannelUnlinkTest, APairBreakTellsEveryUnitAboutBothChannels)
{
    startWith(JOX::PluginType::Stereo, true);
    ASSERT_NE(embedded(), nullptr);
    ASSERT_TRUE(embedded()->onChannelUnlinked) << "bound by the initialisation";
    // Each call sends one message to each of the two masters, so two calls give four. The message
    // does not name the channel: channels 0 and 1 produce the same pair.
    embedded()->onChannelUnlinked(0);
    embedded()->onChannelUnlinked(1);
    EXPECT_EQ(product->masters.take(),
              (Strings{"master 0: 0 7 250", "master 1: 0 7 250", "master 0: 0 7 250", "master 1: 0 7 250"}));

    embedded()->onChannelUnlinked(2);
    EXPECT_TRUE(product->masters.take().empty()) << "no third channel: nothing to tell";
}

TEST_F(ChannelUnlinkTest, ALinkModeChangeThatFormsAPairUnlinksItsSelectedChannel)
{
    startWith(JOX::PluginType::Stereo, true);
    auto& linker = *host->getParamLinker();
    // Sets the flag of channel 0 alone, so the change below has a selection to clear. Without one
    // it sends nothing, as the repeat at the end shows.
    linker.selectChannel(0, 1, container(), nullptr);
    ASSERT_TRUE(linker.getChannelSelection(0));
    ASSERT_FALSE(linker.getChannelSelection(1));
    (void)product->masters.take();

    (void)host->setParamNormalizedEntry(LinkMode, StereoPair, true, true, false);
    // 0.03 on the unit range 0..100 is unit value 3, the stereo pair. Forming the pair clears the
    // flag that was set by hand.
    EXPECT_FALSE(linker.getChannelSelection(0));
    // Four events although one channel was selected: the unlink is announced for both channels of
    // the pair, to both masters.
    EXPECT_EQ(unlinkEvents(),
              (Strings{"master 0: 0 7 250", "master 1: 0 7 250", "master 0: 0 7 250", "master 1: 0 7 250"}));

    (void)host->setParamNormalizedEntry(LinkMode, StereoPair, true, true, false);
    EXPECT_TRUE(unlinkEvents().empty()) << "both flags are clear now";
}

TEST_F(ChannelUnlinkTest, AOneChannelInstanceIsBoundToo)
{
    startWith(JOX::PluginType::Mono, true);
    ASSERT_NE(embedded(), nullptr);
    ASSERT_TRUE(embedded()->onChannelUnlinked);
    // With one channel there is one master, so a single message is expected.
    embedded()->onChannelUnlinked(0);
    EXPECT_EQ(product->masters.take(), (Strings{"master 0: 0 7 250"}));
}

TEST_F(ChannelUnlinkTest, ALinkerOfAnotherKindGetsNoCallback)
{
    startWith(JOX::PluginType::Stereo, false);
    ASSERT_NE(host->getParamLinker(), nullptr);
    EXPECT_EQ(embedded(), nullptr);
    (void)host->setParamNormalizedEntry(LinkMode, StereoPair, true, true, false);
    // The same change that sends four events with the embedded linker sends none here.
    EXPECT_TRUE(unlinkEvents().empty());
    host->terminatePlugin();
    // These come from terminatePlugin itself, since the record was emptied just before it. They do
    // not depend on the linker.
    EXPECT_EQ(unlinkEvents().size(), 4U) << "the controller's own events at the end remain";
}

} // namespace
