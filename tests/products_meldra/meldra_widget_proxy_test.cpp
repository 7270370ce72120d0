// The product's widget proxy between its 16-strip editor window and the
// controller core: (channel, control) to host parameter ids and back, value
// texts, values and meter readings toward the window, and the proxy made
// without a controller (the AAX editor's way).
#include "meldra_proxy_fixtures.h"

#include <products_meldra/meldra_panel.h>
#include <products_meldra/rmeldra_widget_proxy.h>

#include <frame_view/app_view.h>

#include <plugin_model/param_conversions.h>

#include <test_support/log_capture.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

using namespace JOX;
using vexo::test::meldra::MeldraControls;
using vexo::test::meldra::meldraController;

// Checks the proxy at three levels. The static mapping and meter functions are called directly,
// without a controller. The MeldraProxy fixture puts a fake controller on one side and a real
// window on the other: updateGUIParameter calls are checked in the window's property store under
// keys such as "control.3.22" or "meter.0.3", while gestures and wheel steps are checked in the
// fake controller. The remaining tests use recording controls to follow attaching, dropping and
// releasing, and the master fader.
TEST(MeldraControlMap, ControlsAndRowsBothWays)
{
    // Each entry is tried on channel 3. A per-channel control lands on 3 * 2000 + row, so control
    // 22 with row 9 gives 6009, while a master-section control ignores the channel, so control 4
    // gives plain row 2.
    const struct {
        std::uint32_t control, row;
        bool perChannel;
    } table[] = {
        {1, 10, true},   {2, 1, false},   {3, 12, true},   {4, 2, false},   {6, 13, true},   {7, 131, false},
        {8, 132, false}, {10, 4, false},  {11, 5, false},  {13, 3, false},  {22, 9, true},   {25, 14, true},
        {29, 129, false}, {35, 19, true}, {52, 11, true},  {53, 16, true},  {55, 0, false},  {56, 15, true},
        {57, 130, false}, {58, 17, true}, {59, 6, false},  {60, 7, false},  {61, 8, false},  {62, 18, true},
        {75, 52, true},
    };
    for (const auto& e : table) {
        std::uint32_t id = 0;
        ASSERT_TRUE(RMeldraWidgetProxy::controlToParamId(e.control, 3, id)) << e.control;
        EXPECT_EQ(id, e.perChannel ? 6000 + e.row : e.row) << e.control;
        std::uint32_t control = 0;
        ASSERT_TRUE(RMeldraWidgetProxy::paramIdToControl(e.row, control)) << e.row;
        EXPECT_EQ(control, e.control) << e.row;
    }
    std::uint32_t id = 0;
    for (const std::uint32_t none : {0u, 5u, 14u, 40u, 99u})
        EXPECT_FALSE(RMeldraWidgetProxy::controlToParamId(none, 0, id)) << none;
    std::uint32_t control = 0;
    // Rows 50 and 51 carry meter and clip readings in the tests below, so no control may claim
    // them.
    for (const std::uint32_t none : {20u, 50u, 51u, 133u})
        EXPECT_FALSE(RMeldraWidgetProxy::paramIdToControl(none, control)) << none;
    // The mapping needs no controller. toParamId has no failure result, so an unmapped control
    // such as 5 comes back as 99, where controlToParamId returns false.
    RMeldraWidgetProxy proxy(nullptr);
    EXPECT_EQ(proxy.toParamId(3, 22), 6009u);
    EXPECT_EQ(proxy.toParamId(3, 4), 2u);
    EXPECT_EQ(proxy.toParamId(0, 5), 99u);
    for (std::uint32_t c = 0; c < 80; ++c) {
        const bool accelerates = c == 1 || c == 4 || c == 13 || c == 22 || c == 25 || c == 55;
        EXPECT_EQ(RMeldraWidgetProxy::hasStepAcceleration(c), accelerates) << c;
    }
}

TEST(MeldraMeterScale, PositionsAtTheBreakpoints)
{
    // Readings between breakpoints are interpolated: on kind 1, 29 lies halfway between 18 and 40,
    // so its position is halfway between 0.115 and 0.415, which is 0.265. Kind 0 has flat
    // stretches, so 18, 18.5 and 19 share 0.25. Readings below 0 or above 80 are held at the ends,
    // and kinds 2 and 7 have no scale and give 0.
    const struct {
        double reading;
        std::uint32_t kind;
        float position;
    } cases[] = {
        {0, 0, 0.0f},     {9, 0, 0.125f},   {18, 0, 0.25f},  {18.5, 0, 0.25f}, {19, 0, 0.25f},  {35, 0, 0.5f},
        {35.5, 0, 0.5f},  {57, 0, 0.75f},   {80, 0, 1.0f},   {100, 0, 1.0f},   {-5, 0, 0.0f},   {18, 1, 0.115f},
        {40, 1, 0.415f},  {57, 1, 0.645f},  {80, 1, 1.0f},   {29, 1, 0.265f},  {20, 6, 0.3f},   {40, 6, 0.52f},
        {60, 6, 0.75f},   {70, 6, 0.875f},  {80, 6, 1.0f},   {30, 2, 0.0f},    {30, 7, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(RMeldraWidgetProxy::meterToDisplay(c.reading, c.kind), c.position, 1e-6)
            << c.reading << " on kind " << c.kind;
}

class MeldraProxy : public testing::Test {
protected:
    void SetUp() override
    {
        controller = meldraController();
        proxy = std::make_shared<RMeldraWidgetProxy>(controller.get());
        window = AppView::create();
        proxy->initializeGUIControl(window, window);
        // Forgets whatever the set-up recorded, so that a later called() can be satisfied only by
        // what the test itself does.
        controller->calls.clear();
    }
    void TearDown() override { proxy->releaseGUIControl(); }
    // Converts with the range of the given id. Callers pass the bare row and send the result to
    // another channel's id, for example row 52 for id 4052, which relies on a row having the same
    // range on each channel.
    double normalizedOf(std::uint32_t id, double plain)
    {
        DefaultParameterConfig d;
        EXPECT_TRUE(controller->getParameterConfig(id, d)) << id;
        return plainToNormalized(d, plain, true);
    }
    slint::PropertyStore& store() { return window->properties(); }

    vexo::test::LogCapture log;
    // Declared before the proxy, which holds it as a raw pointer, so the controller is destroyed
    // after the proxy. A proxy that is still registered calls the controller from its destructor.
    std::unique_ptr<vexo::test::FakeController> controller;
    std::shared_ptr<RMeldraWidgetProxy> proxy;
    std::shared_ptr<AppView> window;
};

TEST_F(MeldraProxy, EveryControlOfThePanelIsAParameterOfItsStripWithThatParametersDefaultAndPositions)
{
    std::map<std::uint32_t, std::set<std::uint32_t>> rowsOfChannel;
    for (const frame_view::PanelItem& item : meldraPanel().items) {
        if (item.kind == frame_view::ItemKind::Meter)
            continue;
        SCOPED_TRACE(item.name + " " + std::to_string(item.channel));
        std::uint32_t id = 0;
        ASSERT_TRUE(RMeldraWidgetProxy::controlToParamId(item.index, item.channel, id)) << item.index;
        DefaultParameterConfig d;
        ASSERT_TRUE(controller->getParameterConfig(id, d)) << id;
        // An id splits into channel and row, 6009 into 3 and 9. The insert fails when a second
        // control of the panel maps to a parameter already seen.
        EXPECT_TRUE(rowsOfChannel[id / 2000].insert(id % 2000).second) << "one control per parameter";
        // A double-click restores the parameter's own default (plain).
        EXPECT_DOUBLE_EQ(item.defaultValue, d.getDefault());
        if (item.options.empty())
            continue;
        // Every position of the parameter, under its name where it has one
        // (Group shows its positions short).
        EXPECT_EQ(item.options.size(), static_cast<std::size_t>(d.getMax() - d.getMin() + 1));
        const std::list<std::string> names = d.getValueNames();
        auto name = names.begin();
        // The walk ends with the shorter list: a parameter without value names compares nothing,
        // and a wrong option count, already reported above, cannot run past either list.
        for (std::size_t i = 0; i < item.options.size() && name != names.end() && item.name != "Group"; ++i, ++name)
            EXPECT_EQ(item.options[i], *name);
    }
    const std::set<std::uint32_t> strip{9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    const std::set<std::uint32_t> master{0, 1, 2, 3, 4, 5, 6, 7, 8};
    for (std::uint32_t c = 0; c < 16; ++c) {
        std::set<std::uint32_t> expected = strip;
        if (c == 0)
            expected.insert(master.begin(), master.end());
        // The sets are compared whole, so a missing row fails as well as an extra one. Rows such
        // as 52 or 129, which do map to controls, must therefore not appear on the panel. A strip
        // without items yields an empty set and fails too.
        EXPECT_EQ(rowsOfChannel[c], expected) << "strip " << c + 1;
    }
}

TEST_F(MeldraProxy, ValueTexts)
{
    // The Level cases follow from a range of 65 dB starting at -50: 0.5 / 65 is half a dB above
    // the bottom, -49.50, and 50 / 65 is 0 dB. The bottom itself reads MUTE instead of a number.
    const struct {
        const char* name;
        std::uint32_t channel, control;
        double normalized;
        const char* text;
    } cases[] = {
        {"Level at its bottom", 0, 22, 0.0, "MUTE"},
        {"Level at -49.5 dB", 5, 22, 0.5 / 65.0, "-49.50"},
        {"Level at 0 dB", 15, 22, 50.0 / 65.0, "0.00"},
        {"THD at 37.4 %", 2, 1, 0.374, "37"},
        {"Width, no decimals", 0, 55, 0.5, "50"},
        {"Channel Color, no decimals", 1, 75, 1.0, "11"},
        {"Volume Trim", 0, 25, 1.0, "5.00"},
        {"Iron Pad shows the given value", 0, 10, 7.0, "7.00"},
        {"Output snaps to its step", 0, 4, 0.51, "0.25"},
    };
    for (const auto& c : cases) {
        std::string text;
        ASSERT_TRUE(proxy->getValueText(c.channel, c.control, c.normalized, text)) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
    }
    std::string text = "kept";
    // Controls 40 and 5 map to no parameter; the call then fails and must leave the caller's
    // string as it was.
    EXPECT_FALSE(proxy->getValueText(0, 40, 0.5, text));
    EXPECT_FALSE(proxy->getValueText(0, 5, 0.5, text));
    EXPECT_EQ(text, "kept");
    float normalized = 0;
    ASSERT_TRUE(proxy->getNormalized(0, 10, 7.0, normalized));
    EXPECT_EQ(normalized, 7.0f) << "the pad control holds the plain value";
    ASSERT_TRUE(proxy->getNormalized(0, 22, 0.0, normalized));
    EXPECT_NEAR(normalized, 50.0 / 65.0, 1e-6);
    EXPECT_FALSE(proxy->getNormalized(0, 14, 1.0, normalized));
}

TEST_F(MeldraProxy, ValuesReachTheirStripsPlainOrNormalized)
{
    // Id 4052 is row 52 on channel 2, shown by control 75. The fallback -1 is outside the expected
    // values, so a key that was never written fails the check.
    proxy->updateGUIParameter(2 * 2000 + 52, normalizedOf(52, 7));
    EXPECT_FLOAT_EQ(store().value<float>("control.2.75", -1), 7.0f) << "Channel Color is an index";
    proxy->updateGUIParameter(9, 0.25);
    EXPECT_FLOAT_EQ(store().value<float>("control.0.22", -1), 0.25f) << "Level is normalized";
    proxy->updateGUIParameter(7 * 2000 + 13, normalizedOf(13, 2));
    EXPECT_FLOAT_EQ(store().value<float>("control.7.6", -1), 2.0f) << "Track Mode is an index";
    // A master-section row reported for another channel changes nothing.
    const auto before = store().revision();
    proxy->updateGUIParameter(2000 + 2, 1.0);
    EXPECT_EQ(store().revision(), before);
    EXPECT_FALSE(store().has("control.1.4"));
}

TEST_F(MeldraProxy, MeterReadingsReachTheirMetersAndClipIndicators)
{
    // Channels 0 to 15 of row 50 feed the strip meters. The master readings arrive on channel
    // numbers beyond the strips: 18 and 19 feed meter kind 1, 20 and 21 feed kind 6, and row 51 of
    // channels 16 and 17 feeds the clip indicators. Thus id 36050 with reading 40 shows 0.415 on
    // "meter.1.0".
    const struct {
        std::uint32_t id;
        double reading;
        const char* key;
        float shown;
    } cases[] = {
        {3 * 2000 + 50, 18, "meter.0.3", 0.25f},   {15 * 2000 + 50, 80, "meter.0.15", 1.0f},
        {18 * 2000 + 50, 40, "meter.1.0", 0.415f}, {19 * 2000 + 50, 18, "meter.1.1", 0.115f},
        {20 * 2000 + 50, 40, "meter.6.0", 0.52f},  {21 * 2000 + 50, 60, "meter.6.1", 0.75f},
        {16 * 2000 + 51, 1, "clip.1.0", 1.0f},     {17 * 2000 + 51, 1, "clip.1.1", 1.0f},
    };
    for (const auto& c : cases) {
        proxy->updateGUIParameter(c.id, normalizedOf(c.id % 2000, c.reading));
        EXPECT_NEAR(store().value<float>(c.key, -1), c.shown, 1e-5) << c.key;
    }
    // Readings of other channels are not shown.
    proxy->updateGUIParameter(16 * 2000 + 50, 1.0);
    proxy->updateGUIParameter(3 * 2000 + 51, 1.0);
    EXPECT_FALSE(store().has("meter.0.16"));
    EXPECT_FALSE(store().has("clip.1.3"));

    // A connection that is no longer active clears the master meters.
    DefaultParameterConfig status;
    ASSERT_TRUE(controller->getParameterConfig(103, status));
    // Clearing writes 0 into the properties rather than removing them; a removed key would return
    // the fallback -1 and fail. The strip meter still holds the 1.0 written by the table above.
    proxy->updateGUIParameter(103, plainToNormalized(status, 2, false));
    for (const char* key : {"meter.1.0", "meter.1.1", "meter.6.0", "meter.6.1", "clip.1.0", "clip.1.1"})
        EXPECT_EQ(store().value<float>(key, -1), 0.0f) << key;
    EXPECT_FLOAT_EQ(store().value<float>("meter.0.15", -1), 1.0f) << "the channel meters stay";
}

TEST_F(MeldraProxy, AGestureOnAStripControlShowsItsEditStateOnThatStrip)
{
    ASSERT_TRUE(proxy->notifyHostParamEdit(3, 22, true));
    EXPECT_TRUE(controller->called("beginEdit 6009"));
    EXPECT_TRUE(store().value<bool>("control.3.22.editing", false));
    EXPECT_FALSE(store().value<bool>("control.0.22.editing", false));
    ASSERT_TRUE(proxy->notifyHostParamEdit(3, 22, false));
    EXPECT_TRUE(controller->called("endEdit 6009"));
    // The fallback is the opposite of the expected value, here and in the check after the begin,
    // so a key that was never written cannot pass for a correct state.
    EXPECT_FALSE(store().value<bool>("control.3.22.editing", true));
    // A master-section control edits its one parameter whatever the strip.
    ASSERT_TRUE(proxy->notifyHostParamEdit(7, 4, true));
    EXPECT_TRUE(controller->called("beginEdit 2"));
    ASSERT_TRUE(proxy->notifyHostParamEdit(7, 4, false));
}

TEST_F(MeldraProxy, AWheelStepOnLevelMovesTwentyUnitSteps)
{
    // The acceleration state is static and outlives a single proxy, so wheel steps made earlier in
    // the process could otherwise enlarge the step measured here.
    AbstractJOXPluginControl::resetAcceleration();
    const double before = controller->getParamNormalized(9);
    proxy->onMouseEvent(0, 22, 1.0f, false);
    // Twenty of 2600 units over Level's 65 dB range make half a dB per wheel step.
    EXPECT_NEAR(controller->getParamNormalized(9) - before, 20.0 / 2600.0, 1e-9);
    const double trim = controller->getParamNormalized(2014);
    proxy->onMouseEvent(1, 25, -1.0f, false);
    EXPECT_NEAR(controller->getParamNormalized(2014) - trim, -4.0 / 600.0, 1e-9);
}

TEST(MeldraProxyWithoutController, RegistersNothingUntilAControllerIsAttached)
{
    auto controls = std::make_shared<MeldraControls>();
    auto proxy = std::make_shared<RMeldraWidgetProxy>(nullptr);
    proxy->initializeGUIControl(controls, nullptr);
    EXPECT_EQ(controls->listener, proxy.get());
    // Without a controller every operation that needs one does nothing.
    proxy->setHostParam(0, 22, 0.5f);
    EXPECT_FALSE(proxy->notifyHostParamEdit(0, 22, true));
    proxy->refreshGUIParameter(9);
    EXPECT_TRUE(controls->values.empty());

    auto controller = meldraController();
    proxy->attachController(controller.get());
    EXPECT_TRUE(controller->called("registerGUIUpdater"));
    EXPECT_TRUE(controller->called("registerNotifyManager"));
    EXPECT_EQ(controller->guiUpdater, static_cast<IGUIUpdater*>(proxy.get()));
    // The controls were first initialized while there was no controller; after attaching they are
    // initialized again, and a value set on strip 0's Level then reaches parameter 9.
    proxy->initializeGUIControl(controls, nullptr);
    proxy->setHostParam(0, 22, 1.0f);
    EXPECT_TRUE(controller->called("normalized 9 1"));
    // The controller is declared after the proxy here and is destroyed first, so the registration
    // has to end while the controller still exists.
    proxy->releaseGUIControl();
    EXPECT_TRUE(controller->called("unregisterGUIUpdater"));
    EXPECT_EQ(controls->listener, nullptr);
}

TEST(MeldraProxyWithoutController, DropKeepsTheControllerAndReleaseEndsIt)
{
    auto controller = meldraController();
    auto controls = std::make_shared<MeldraControls>();
    auto proxy = std::make_shared<RMeldraWidgetProxy>(controller.get());
    proxy->initializeGUIControl(controls, nullptr);
    // Dropping detaches the controls but keeps the controller registration, which ends when the
    // last reference to the proxy goes.
    proxy->dropGUIControl();
    EXPECT_FALSE(proxy->attached());
    EXPECT_EQ(controls->listener, nullptr);
    EXPECT_FALSE(controller->called("unregisterGUIUpdater"));
    proxy.reset();
    EXPECT_TRUE(controller->called("unregisterGUIUpdater")) << "destruction releases";
}

TEST(MeldraMasterFader, TablesStayWithinSixteenChannelsWhateverTheContainerReports)
{
    // The controller reports 24 channels, more than the 16 strips the fader tables cover, so an
    // unbounded loop would show up as extra sends or ids from 32000 up.
    auto controller = meldraController(24);
    auto controls = std::make_shared<MeldraControls>();
    auto proxy = std::make_shared<RMeldraWidgetProxy>(controller.get());
    proxy->initializeGUIControl(controls, nullptr);
    EXPECT_EQ(proxy->channelCount(), 24u);
    EXPECT_EQ(proxy->faderChannels(), 16u);
    controller->setPlain(121, 0);
    controller->setPlain(129, 1); // unit mode: every channel is a member
    controller->calls.clear();
    ASSERT_TRUE(proxy->notifyHostParamEdit(0, RMeldraWidgetProxy::MasterFader, true));
    proxy->setHostParam(0, RMeldraWidgetProxy::MasterFader, 1.0f);
    std::size_t sent = 0;
    for (const std::string& call : controller->calls) {
        if (call.rfind("normalized ", 0) != 0)
            continue;
        ++sent;
        // The recorded call reads "normalized", the id and the value; 11 characters skip the word
        // and its space, and stoul stops at the next space. An id below 32000 belongs to channels
        // 0 to 15.
        EXPECT_LT(std::stoul(call.substr(11)), 16u * 2000u) << call;
    }
    // The bound above would also hold if nothing had been sent, so the number of sends is checked
    // as well.
    EXPECT_EQ(sent, 16u);
    EXPECT_FALSE(proxy->isFaderMember(16));
    ASSERT_TRUE(proxy->notifyHostParamEdit(0, RMeldraWidgetProxy::MasterFader, false));
}

} // namespace
