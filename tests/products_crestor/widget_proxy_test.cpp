// The product's widget proxy between its editor window and the controller
// core: control indices and EQ bands to parameters, edits toward the
// controller, values and meters toward the window, value texts.
#include "fake_controller.h"

#include <products_crestor/crestor_panel.h>
#include <products_crestor/crestor_parameter_table.h>
#include <products_crestor/rvelmara_widget_proxy.h>

#include <frame_view/ijox_gui_control.h>
#include <frame_view/ijox_meter_listener.h>

#include <plugin_model/config_param_container.h>
#include <plugin_model/param_conversions.h>

#include <test_support/log_capture.h>

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace JOX;
using Proxy = RVelmaraWidgetProxy;

/// The recording controller keeps six significant digits of a value.
constexpr double kRecorded = 1e-5;

/// The window's controls and EQ as the proxy sees them: registrations and
/// values are recorded.
class RecordingControls : public IJOXGUIControl, public IJOXGUIPEQControl {
public:
    void registerMouseEventListener(IJOXMouseEventListener* l) override { mouse = l; }
    void registerControlListener(IJOXGUIControlListener* l) override { listener = l; }
    void registerParamConverter(IJOXGUIParamConverter* c) override { converter = c; }
    void registerDisplayDecorator(IJOXGUIParamDisplayDecorator* d) override { decorator = d; }
    void setControlValue(std::uint32_t channel, std::uint32_t control, float value, const std::string& text) override
    {
        values.push_back({channel, control, value, text});
    }
    void setControlEditState(std::uint32_t channel, std::uint32_t control, bool editing) override
    {
        // The flag is stored as 1 or 0 in the value field, so that edit states share the record
        // type of the values.
        editStates.push_back({channel, control, editing ? 1.f : 0.f, ""});
    }
    void registerEQControlListener(IJOXEQControlListener* l) override { eqListener = l; }
    void registerEQMouseEventListener(IJOXEQMouseEventListener* l) override { eqMouse = l; }
    void registerEQParamConverter(IJOXEQParamConverter* c) override { eqConverter = c; }
    void registerEQDisplayDecorator(IJOXEQParamDisplayDecorator* d) override { eqDecorator = d; }
    void setBandValue(std::uint32_t channel, std::uint32_t band, std::uint32_t kind, float value) override
    {
        // Band and kind are packed into one number, band * 10 + kind: band 1, kind 0 is recorded
        // as 10. This stays unambiguous as long as a kind is below 10.
        bands.push_back({channel, band * 10 + kind, value, ""});
    }

    // One record for three lists. What `control` means depends on the list: a control index in
    // `values` and `editStates`, the packed band and kind in `bands`.
    struct Value {
        std::uint32_t channel, control;
        float value;
        std::string text;
    };
    // The lists only grow, so a test clears them before the step whose effect it counts.
    std::vector<Value> values, editStates, bands;
    // The registered pointers are not owned. Null means that nothing is registered, either because
    // no proxy has attached or because it has released the window again.
    IJOXMouseEventListener* mouse = nullptr;
    IJOXGUIControlListener* listener = nullptr;
    IJOXGUIParamConverter* converter = nullptr;
    IJOXGUIParamDisplayDecorator* decorator = nullptr;
    IJOXEQControlListener* eqListener = nullptr;
    IJOXEQMouseEventListener* eqMouse = nullptr;
    IJOXEQParamConverter* eqConverter = nullptr;
    IJOXEQParamDisplayDecorator* eqDecorator = nullptr;
};

/// A control that is not the window's EQ.
class PlainControl : public IJOXGUIControl {
public:
    void registerMouseEventListener(IJOXMouseEventListener*) override {}
    void registerControlListener(IJOXGUIControlListener* l) override { listener = l; }
    void registerParamConverter(IJOXGUIParamConverter*) override {}
    void registerDisplayDecorator(IJOXGUIParamDisplayDecorator*) override {}
    void setControlValue(std::uint32_t, std::uint32_t, float, const std::string&) override {}
    void setControlEditState(std::uint32_t, std::uint32_t, bool) override {}
    // The one registration kept here: it stays null when the proxy refuses this control before
    // registering anything.
    IJOXGUIControlListener* listener = nullptr;
};

/// The product's prototype container behind a recording controller.
std::unique_ptr<vexo::test::FakeController> productController()
{
    // The caller owns the controller and must keep it alive as long as a proxy uses it, because
    // the proxies are built on its raw pointer.
    auto controller = std::make_unique<vexo::test::FakeController>(true);
    auto container = std::make_unique<ConfigParamContainer>(ConnectionParamOptions{}, 3,
                                                            std::map<int, GuiLayoutDefaults>{}, 2, 1);
    // EXPECT and not ASSERT: the function returns a value, and GoogleTest's ASSERT macros can only
    // leave a function that returns void.
    EXPECT_TRUE(RVelmaraParameters::declare(*container));
    container->sortParameters(false);
    controller->container = std::move(container);
    return controller;
}

// Gives each test a fresh controller, a proxy on it and an attached recording window. Tests act
// either as the window, through the listeners and converters the proxy registered, or as the
// controller, through updateGUIParameter, and then read what the other side recorded.
class WidgetProxy : public testing::Test {
protected:
    void SetUp() override
    {
        controller = productController();
        proxy = std::make_shared<Proxy>(controller.get());
        controls = std::make_shared<RecordingControls>();
        proxy->initializeGUIControl(controls, nullptr);
        // Building and attaching the proxy may already have left calls in the record; clearing
        // them leaves only what the test itself causes.
        controller->calls.clear();
    }

    /// The normalized value the proxy last sent for `id` (both calls).
    double sent(std::uint32_t id) const
    {
        const auto& calls = controller->calls;
        // Searches from the newest call back, so that in a test that sets one parameter several
        // times the last value counts.
        for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
            // The space after the id is part of the prefix: without it, a search for parameter 1
            // would also match "normalized 12 0.5".
            const std::string prefix = "normalized " + std::to_string(id) + " ";
            if (it->rfind(prefix, 0) == 0)
                return std::stod(it->substr(prefix.size()));
        }
        // No call was found. -1 lies outside the normalized range of 0 to 1, so a comparison with
        // an expected value fails instead of passing by chance.
        return -1;
    }
    double normalizedOfPlain(std::uint32_t id, double plain)
    {
        // Uses the parameter's own row of the product table, so expected values follow the table's
        // range and are not written out in the tests.
        DefaultParameterConfig d;
        EXPECT_TRUE(controller->getParameterConfig(id, d));
        return plainToNormalized(d, plain, true);
    }

    // Declared first and therefore destroyed last: the proxy below works on a raw pointer to it.
    std::unique_ptr<vexo::test::FakeController> controller;
    std::shared_ptr<Proxy> proxy;
    std::shared_ptr<RecordingControls> controls;
};

TEST_F(WidgetProxy, ControlIndicesMapOneToOneToTheProductParameters)
{
    // Each row is checked in both directions, control to parameter and back, so two controls
    // sharing a parameter would fail. `accelerates` is a property of the control, which is why it
    // is asked by control index.
    const struct {
        std::uint32_t control, paramId;
        bool accelerates;
    } rows[] = {
        {2, 0, false},   {4, 28, true},   {7, 131, false}, {8, 132, false}, {15, 18, false}, {16, 17, false},
        {17, 13, true},  {18, 12, true},  {19, 15, false}, {20, 16, false}, {22, 1, true},   {23, 21, true},
        {24, 23, true},  {41, 138, false}, {55, 26, true}, {58, 31, false}, {59, 2, false},  {60, 29, false},
        {61, 30, false}, {66, 22, false}, {67, 20, true},  {68, 24, false}, {69, 27, false}, {70, 19, false},
        {71, 11, false}, {72, 14, true},
    };
    for (const auto& r : rows) {
        // Through the converter the window was given, as the window asks.
        ASSERT_NE(controls->converter, nullptr);
        EXPECT_EQ(controls->converter->toParamId(0, r.control), r.paramId) << r.control;
        EXPECT_EQ(proxy->accelerates(r.control), r.accelerates) << r.control;
        EXPECT_EQ(Proxy::controlOf(r.paramId), r.control) << r.paramId;
    }
    // The samples cover the start of the range, gaps between mapped controls, and indices past 72,
    // the highest mapped one.
    for (const std::uint32_t unmapped : {0u, 1u, 3u, 5u, 21u, 42u, 56u, 73u, 1000u})
        EXPECT_EQ(controls->converter->toParamId(0, unmapped), Proxy::NoParam) << unmapped;
    // EQ bands and kinds.
    const std::uint32_t bands[4][4] = {{6, 5, 99, 7}, {9, 8, 99, 10}, {3, 99, 99, 4}, {25, 99, 99, 99}};
    // Rows are bands and columns are kinds; 99 is what the converter answers where a band has no
    // such kind. Band 2, for example, has parameter 3 at kind 0 and parameter 4 at kind 3, with
    // nothing between them.
    for (std::uint32_t b = 0; b < 4; ++b)
        for (std::uint32_t k = 0; k < 4; ++k)
            EXPECT_EQ(controls->eqConverter->toParamId(1, b, k), bands[b][k]) << b << "/" << k;
    // Band 4 is one past the last band and must be refused like an unmapped control.
    EXPECT_EQ(controls->eqConverter->toParamId(0, 4, 0), Proxy::NoParam);
}

TEST_F(WidgetProxy, BandFrequencySnapsToTheNearestStepWithTiesToTheLowerIndex)
{
    // The window sends hertz, while the parameter holds the index of a frequency step. In band 1,
    // 23000 Hz still gives index 6 and 23001 Hz gives 7, which pins the rule for ties. Values far
    // off the scale are taken as well: 0 Hz becomes index 0 and 40000 Hz index 7.
    const struct {
        std::uint32_t band;
        float hertz;
        double index;
    } cases[] = {
        {0, 120, 2}, {0, 185, 3}, {0, 40000, 7}, {0, 0, 0}, {0, 32.4f, 0}, {0, 80, 1},
        {1, 5050, 2}, {1, 4100, 2}, {1, 4100.6f, 2}, {1, 1000, 0}, {1, 23000, 6}, {1, 23001, 7},
    };
    for (const auto& c : cases) {
        // The frequency parameters of bands 0 and 1, kind 0 in the mapping test's band table.
        const std::uint32_t id = c.band == 0 ? 6 : 9;
        ASSERT_TRUE(controls->eqListener->setBandParam(0, c.band, 0, c.hertz));
        EXPECT_NEAR(sent(id), normalizedOfPlain(id, c.index), kRecorded) << c.band << " " << c.hertz;
    }
    // Gain is normalized already; the unused kind is refused with its trace.
    ASSERT_TRUE(controls->eqListener->setBandParam(0, 1, 1, 0.3f));
    // The expected value is the float widened to double, as the window interface carries floats;
    // the tolerance covers the digits lost in the recorded text.
    EXPECT_NEAR(sent(8), double(0.3f), kRecorded);
    EXPECT_FALSE(controls->eqListener->setBandParam(0, 2, 2, 0.5f));
    // The high-pass bands take a normalized value, rounded to a whole plain.
    ASSERT_TRUE(controls->eqListener->setBandParam(0, 2, 0, 0.5f));
    DefaultParameterConfig hpf;
    ASSERT_TRUE(controller->getParameterConfig(3, hpf));
    // Repeats the expected rounding: to the plain value, to the nearest whole number with halves
    // going up, then back to normalized. The value sent may therefore differ from the 0.5 passed
    // in.
    const double plain = std::floor(normalizedToPlain(hpf, 0.5, true, false) + 0.5);
    EXPECT_NEAR(sent(3), plainToNormalized(hpf, plain, true), kRecorded);
}

TEST_F(WidgetProxy, HostParamIsClampedAndListControlsTakeTheirIndex)
{
    // Continuous controls take a normalized value and are clamped to it: 1.7 becomes 1 and -0.2
    // becomes 0. List controls take an index, and one that is too high ends on the last entry, as
    // with control 2, where 3 gives the same 1.0 as 1.
    const struct {
        std::uint32_t control;
        float value;
        std::uint32_t id;
        double expected; // < 0: the normalized value of list index -expected - 1
    } cases[] = {
        {22, 1.7f, 1, 1.0}, {22, -0.2f, 1, 0.0}, {22, 0.25f, 1, double(0.25f)}, {4, 2.f, 28, 1.0},
        {16, 2.f, 17, -3},  {20, 1.f, 16, -2},  {2, 1.f, 0, 1.0},              {2, 3.f, 0, 1.0},
    };
    for (const auto& c : cases) {
        controls->listener->setHostParam(0, c.control, c.value);
        // Decodes the table's negative entries: -3 stands for list index 2 and -2 for index 1. The
        // shift by one is needed because index 0 could not be told from the plain value 0.
        const double expected = c.expected >= 0 ? c.expected : normalizedOfPlain(c.id, -c.expected - 1);
        EXPECT_NEAR(sent(c.id), expected, kRecorded) << c.control << " " << c.value;
    }
    // The channel is only traced: the change is for the parameter alone.
    controller->calls.clear();
    controls->listener->setHostParam(1, 22, 0.5f);
    // Parameter 1 is addressed although the window named channel 1, so the channel does not change
    // the id.
    EXPECT_TRUE(controller->called("entry 1 0.5 1 1 0"));
    controller->calls.clear();
    // Control 3 has no parameter, so not a single call may reach the controller.
    controls->listener->setHostParam(0, 3, 0.5f);
    EXPECT_TRUE(controller->calls.empty());
}

TEST_F(WidgetProxy, ControllerValuesReachTheWindowControlsAndBands)
{
    proxy->updateGUIParameter(0, 1.0); // Bypass on channel 0: shown on both channels, plain
    // An ASSERT, because the lines below index both entries and would read past the end of a
    // shorter list.
    ASSERT_EQ(controls->values.size(), 2u);
    EXPECT_EQ(controls->values[0].channel, 0u);
    EXPECT_EQ(controls->values[1].channel, 1u);
    EXPECT_EQ(controls->values[0].control, 2u);
    EXPECT_FLOAT_EQ(controls->values[1].value, 1.f);

    controls->bands.clear();
    // The way back from the snapping test: step index 5 of band 1 must reach the window as its
    // frequency, 13000 Hz, and not as an index or a normalized value.
    proxy->updateGUIParameter(9, normalizedOfPlain(9, 5));
    ASSERT_EQ(controls->bands.size(), 1u);
    EXPECT_EQ(controls->bands[0].control, 10u); // band 1, kind 0
    EXPECT_FLOAT_EQ(controls->bands[0].value, 13000.f);

    controls->values.clear();
    // Parameter 12 belongs to control 18. Unlike Bypass it is shown once, and its value stays
    // normalized while the text carries the plain value.
    proxy->updateGUIParameter(12, 0.75);
    ASSERT_EQ(controls->values.size(), 1u);
    EXPECT_EQ(controls->values[0].control, 18u);
    EXPECT_FLOAT_EQ(controls->values[0].value, 0.75f);
    EXPECT_EQ(controls->values[0].text, "10.0"); // one decimal

    // A solitary parameter updated on channel 1 changes nothing.
    controls->values.clear();
    controls->bands.clear();
    // The id is parameter 12 shifted by 2000, which addresses it on channel 1. Both lists are
    // checked, since a value can reach the window as a control or as a band.
    proxy->updateGUIParameter(2000 + 12, 0.5);
    EXPECT_TRUE(controls->values.empty());
    EXPECT_TRUE(controls->bands.empty());
}

TEST_F(WidgetProxy, ValueTexts)
{
    std::string text;
    // The lowest position of band 3's frequency reads as a word and not as a number; the same
    // holds for band 2 below, whose top position reads 200.
    ASSERT_TRUE(controls->eqDecorator->getBandValueText(0, 3, 0, 0.0, text));
    EXPECT_EQ(text, "OFF");
    ASSERT_TRUE(controls->eqDecorator->getBandValueText(0, 2, 0, 0.0, text));
    EXPECT_EQ(text, "OFF");
    ASSERT_TRUE(controls->eqDecorator->getBandValueText(0, 2, 0, 1.0, text));
    EXPECT_EQ(text, "200");
    // Band 2 has no kind 2, so there is no text to give and the call reports false.
    EXPECT_FALSE(controls->eqDecorator->getBandValueText(0, 2, 2, 0.5, text));
    // Control 18 is parameter 12, whose middle position is zero; the text keeps its one decimal
    // even there.
    ASSERT_TRUE(controls->decorator->getValueText(0, 18, 0.5, text));
    EXPECT_EQ(text, "0.0");
    ASSERT_TRUE(controls->decorator->getValueText(0, 4, 1.0, text));
    // Counts the characters after the decimal point, or 0 if there is no point. "1.00" has four
    // characters with the point at position 1, so 4 - 1 - 1 gives 2.
    EXPECT_EQ(text.find('.') == std::string::npos ? 0u : text.size() - text.find('.') - 1, 2u) << text;
    ASSERT_TRUE(controls->decorator->getValueText(0, 17, 0.5, text));
    // Control 17 shows whole numbers: even the point must be absent.
    EXPECT_EQ(text.find('.'), std::string::npos) << text;
    EXPECT_FALSE(controls->decorator->getValueText(0, 3, 0.5, text));
}

TEST(WidgetProxyGainReduction, ScalePositions)
{
    // Readings of 100 and above share the position 0.75, and readings of 0 and below share 0.001,
    // so the bar never gets a position of exactly zero or one beyond the top mark. The scale is
    // not linear in between: 29 stands at 0.25 and 60 at 0.5.
    EXPECT_FLOAT_EQ(Proxy::gainReductionPosition(100), 0.75f);
    EXPECT_FLOAT_EQ(Proxy::gainReductionPosition(29), 0.25f);
    EXPECT_FLOAT_EQ(Proxy::gainReductionPosition(0), 0.001f);
    EXPECT_FLOAT_EQ(Proxy::gainReductionPosition(-5), 0.001f);
    EXPECT_FLOAT_EQ(Proxy::gainReductionPosition(60), 0.5f);
    EXPECT_FLOAT_EQ(Proxy::gainReductionPosition(150), 0.75f);
}

TEST(WidgetProxyAttach, ANonEqControlIsRefusedAndTheProxyStaysUsable)
{
    // Created before the proxy attaches, so that the message of the refusal is captured.
    vexo::test::LogCapture log;
    auto controller = productController();
    Proxy proxy(controller.get());
    auto plain = std::make_shared<PlainControl>();
    proxy.initializeGUIControl(plain, nullptr);
    EXPECT_FALSE(proxy.attached());
    // The refusal must leave nothing behind: a listener registered before the EQ check would leave
    // the window half connected.
    EXPECT_EQ(plain->listener, nullptr);
    EXPECT_TRUE(log.has(1, "not an EQ control"));
    // Edits still reach the controller; a later EQ control attaches.
    proxy.setHostParam(0, 22, 1.0f);
    // Control 22 is parameter 1. The edit goes from the proxy to the controller and needs no
    // attached window.
    EXPECT_TRUE(controller->called("normalized 1 1"));
    auto controls = std::make_shared<RecordingControls>();
    proxy.initializeGUIControl(controls, nullptr);
    EXPECT_TRUE(proxy.attached());
    // The earlier refusal is not remembered: the same proxy registers itself with the next
    // suitable control.
    EXPECT_EQ(controls->listener, &proxy);
}

TEST(WidgetProxyAttach, TwoEditorsOfOneInstanceAndReleasingEitherClearsTheRegistrations)
{
    auto controller = productController();
    auto first = std::make_shared<Proxy>(controller.get());
    // A proxy registers with the controller in its constructor, before any window is attached. The
    // cast picks the interface's part of the object, the address the controller holds.
    EXPECT_EQ(controller->guiUpdater, static_cast<IGUIUpdater*>(first.get()));
    auto second = std::make_shared<Proxy>(controller.get());
    // The controller has one place for the updater, so the newest proxy replaces the one before
    // it.
    EXPECT_EQ(controller->guiUpdater, static_cast<IGUIUpdater*>(second.get()));
    EXPECT_EQ(controller->notifyManager, static_cast<INotifyManager*>(second.get()));
    auto firstControls = std::make_shared<RecordingControls>();
    auto secondControls = std::make_shared<RecordingControls>();
    first->initializeGUIControl(firstControls, nullptr);
    second->initializeGUIControl(secondControls, nullptr);

    // Releasing the first proxy empties the controller's two places although the second proxy had
    // taken them over. Its own window is cleared too, while the second window's registrations stay
    // as they are.
    first->releaseGUIControl();
    EXPECT_EQ(controller->guiUpdater, nullptr);
    EXPECT_EQ(controller->notifyManager, nullptr);
    EXPECT_EQ(firstControls->listener, nullptr);
    EXPECT_EQ(firstControls->eqListener, nullptr);
    // The second window keeps working with its own proxy.
    EXPECT_EQ(secondControls->listener, second.get());
    // Edits from the second window still arrive, because they go through its own proxy and do not
    // depend on the places the controller has just cleared.
    secondControls->listener->setHostParam(0, 22, 0.5f);
    EXPECT_TRUE(controller->called("normalized 1 0.5"));
    // Released proxies drop window work without a controller.
    firstControls->values.clear();
    first->updateGUIParameter(12, 0.5);
    EXPECT_TRUE(firstControls->values.empty());
    // Band 0 with kind 0 is a valid pair, so the refusal comes from the release and not from the
    // arguments.
    EXPECT_FALSE(first->setBandParam(0, 0, 0, 100));
}

/// The parameter behind a control of the panel, through the proxy's own
/// tables (the window knows control indices and bands, not parameters).
std::uint32_t panelParameter(Proxy& proxy, const frame_view::PanelItem& item)
{
    // Band items carry the band in `index` and the kind in `sub`; other items carry a channel and
    // a control index. An item that is not mapped yields an id without a table row, which the test
    // below catches when it looks up the parameter.
    return item.source == frame_view::Source::Band ? proxy.getBandParamId(item.index, item.sub)
                                                   : proxy.toParamId(item.channel, item.index);
}

TEST_F(WidgetProxy, EveryControlOfThePanelIsTheOneOfTheParameterItIsNamedAfter)
{
    // Collects the parameters already met. A second control for one of them fails at the insert,
    // and the final count shows whether one was left out.
    std::set<std::uint32_t> seen;
    for (const frame_view::PanelItem& item : crestorPanel().items) {
        // Meters show readings and have no parameter behind them, so there is nothing to look up.
        if (item.kind == frame_view::ItemKind::Meter)
            continue;
        SCOPED_TRACE(item.name);
        const std::uint32_t id = panelParameter(*proxy, item);
        DefaultParameterConfig d;
        ASSERT_TRUE(controller->getParameterConfig(id, d)) << id;
        EXPECT_EQ(item.name, d.getName()) << "the control of parameter " << id;
        EXPECT_TRUE(seen.insert(id).second) << "one control per parameter";
        // A double-click restores the parameter's own default.
        const double plainDefault = item.hertzSteps.empty() ? d.getDefault()
                                                            : Proxy::frequencyOf(item.index, std::llround(d.getDefault()));
        // Where the item lists frequency steps, the table's default is a step index, and
        // frequencyOf turns it into hertz for the item's band; elsewhere the table's default is
        // compared as it is.
        EXPECT_DOUBLE_EQ(item.defaultValue, plainDefault);
        // Switches and selectors offer the parameter's positions by name.
        if (!item.options.empty()) {
            const std::list<std::string> names = d.getValueNames();
            // The names are copied from a list into a vector only to make them comparable. The
            // order counts too, as an option's place is the position it selects.
            EXPECT_EQ(item.options, std::vector<std::string>(names.begin(), names.end()));
        }
    }
    // The loop sees only what the panel has, so a parameter without a control would go unnoticed
    // there; the count catches it.
    EXPECT_EQ(seen.size(), 32u) << "every host parameter has its control";
}

TEST(CrestorPanel, TheGainReductionMetersMarksStandWhereTheUnitsReadingsDrawTheBar)
{
    const auto panel = crestorPanel();
    const auto meter = std::find_if(panel.items.begin(), panel.items.end(),
                                    [](const frame_view::PanelItem& i) { return i.name == "COMP GR"; });
    // Guards the uses of `meter` below, which must not follow an end iterator when the name is not
    // found.
    ASSERT_NE(meter, panel.items.end());
    EXPECT_EQ(meter->index, 11u) << "the meter the proxy sends the scale position to";
    // Without marks the loop would check nothing and pass, and back() on an empty list is
    // undefined.
    ASSERT_GE(meter->ticks.size(), 3u);
    for (const frame_view::Tick& tick : meter->ticks) {
        SCOPED_TRACE(tick.label);
        // The label is the reading itself, so the mark's place is computed from the text the user
        // sees. A label that does not start with a number makes stoi throw and fails the test.
        const int reading = std::stoi(tick.label);
        EXPECT_EQ(reading % 10, 0) << "a round reading";
        // The mark's place is narrowed to float because the proxy computes the bar's position in
        // float.
        EXPECT_FLOAT_EQ(static_cast<float>(tick.at), Proxy::gainReductionPosition(reading));
    }
    EXPECT_EQ(meter->ticks.back().label, "100");
    // A reading of 100 is drawn at 0.75, so the full scale has to be that position and not 1;
    // otherwise the bar would stop short of its end.
    EXPECT_DOUBLE_EQ(meter->fullScale, meter->ticks.back().at) << "a full reading fills the bar";
}

} // namespace
