// Our AAX interface layer as a plug-in's objects use it.
#include <aax/automation_delegate.h>
#include <aax/effect_direct_data.h>
#include <aax/effect_gui.h>
#include <aax/effect_parameters.h>
#include <aax/parameter.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// A host controller that records packets and automation requests.
class FakeHost : public AAX_IController, public AAX_IAutomationHost {
public:
    AAX::Result GetEffectID(AAX_CString* id) const override
    {
        id->Set("test.effect");
        return AAX_SUCCESS;
    }
    AAX::Result GetSampleRate(float* rate) const override
    {
        *rate = 48000.0f;
        return AAX_SUCCESS;
    }
    AAX::Result PostPacket(AAX::CFieldIndex field, const void* data, std::uint32_t size) override
    {
        // The bytes are copied, so a recorded packet stays readable after the sender's buffer has
        // gone.
        const auto* bytes = static_cast<const unsigned char*>(data);
        packets.emplace_back(field, std::vector<unsigned char>(bytes, bytes + size));
        return AAX_SUCCESS;
    }
    // The fake is its own automation host. Clearing the flag makes it look like a host that offers
    // no automation.
    AAX_IAutomationHost* AutomationHost() override { return automation ? this : nullptr; }
    AAX_IHostRunLoop* HostRunLoop() override { return nullptr; }
    AAX::Result PostSetValueRequest(AAX::CParamID id, double value) override
    {
        // to_string writes six decimals, so 0.75 is recorded as "set gain 0.750000", the form the
        // expectations use.
        requests.push_back("set " + std::string(id) + " " + std::to_string(value));
        return AAX_SUCCESS;
    }
    AAX::Result PostCurrentValue(AAX::CParamID id, double) override
    {
        // The value is left out, so this entry shows just that a post took place.
        requests.push_back("current " + std::string(id));
        return AAX_SUCCESS;
    }
    AAX::Result PostTouchRequest(AAX::CParamID id) override
    {
        requests.push_back("touch " + std::string(id));
        return AAX_SUCCESS;
    }
    AAX::Result PostReleaseRequest(AAX::CParamID id) override
    {
        requests.push_back("release " + std::string(id));
        return AAX_SUCCESS;
    }
    AAX::Result GetTouchState(AAX::CParamID, bool* touched) override
    {
        *touched = false;
        return AAX_SUCCESS;
    }

    bool automation = true;
    std::vector<std::pair<AAX::CFieldIndex, std::vector<unsigned char>>> packets;
    std::vector<std::string> requests;
};

// The default value is the minimum, so a fresh parameter starts at normalized 0. The pointer is a
// plain new: a test either hands it to a parameter manager or wraps it in a unique_ptr.
AAX_IParameter* floatParameter(const std::string& id, float minimum = 0.0f, float maximum = 10.0f)
{
    return new AAX_CParameter<float>(id, AAX_CString(id), minimum, AAX_CLinearTaperDelegate<float, 0>(minimum, maximum),
                                     AAX_CNumberDisplayDelegate<float, 2>(), true);
}

/// The base with two packets: field 1 follows "gain" and "mode", field 2
/// follows "meter"; each handler writes how often it ran.
class PacketParameters : public AAX_CEffectParameters {
public:
    // The parameters are added before the packets that follow them are registered. Field 1 is
    // registered twice, once for each parameter that makes it dirty.
    AAX::Result EffectInit() override
    {
        for (const char* id : {"gain", "mode", "meter"})
            (void)mParameterManager.AddParameter(floatParameter(id));
        // One handler serves all three registrations, so the counter runs across both fields and
        // its new value becomes the packet's content.
        const auto handler = [this](AAX_CPacket& packet) {
            *packet.GetPtr<std::int32_t>() = ++built;
            packet.SetSize(sizeof(std::int32_t));
            // The packet is already filled at this point, so in the failing case the returned code
            // alone has to keep it from being posted.
            return failing ? AAX_ERROR_INVALID_ARGUMENT : AAX_SUCCESS;
        };
        (void)mPacketDispatcher.RegisterPacket("gain", 1, handler);
        (void)mPacketDispatcher.RegisterPacket("mode", 1, handler);
        (void)mPacketDispatcher.RegisterPacket("meter", 2, handler);
        return AAX_SUCCESS;
    }
    AAX_CParameterManager& manager() { return mParameterManager; }
    int built = 0;
    bool failing = false;
};

// Identifiers are compared by their first 31 characters, and the first parameter to claim one
// keeps it. The long identifier has 40 characters and is kept as
// "an-identifier-longer-than-the-h".
TEST(AaxParameterManager, KeepsTheFirstParameterOfAnIdentifierCutToTheHostsLength)
{
    AAX_CParameterManager manager;
    const std::string longId = "an-identifier-longer-than-the-host-keeps";
    const std::string cut = longId.substr(0, 31);
    EXPECT_TRUE(manager.AddParameter(floatParameter("gain")));
    EXPECT_FALSE(manager.AddParameter(floatParameter("gain", 5.0f, 6.0f))) << "a second 'gain' is dropped";
    EXPECT_TRUE(manager.AddParameter(floatParameter(longId)));
    // This identifier differs only after character 31, so it collides with the one added just
    // before and the count stays at two.
    EXPECT_FALSE(manager.AddParameter(floatParameter(cut + "-another-tail"))) << "equal within 31 characters";
    EXPECT_EQ(manager.NumParameters(), 2);
    ASSERT_NE(manager.GetParameterByID("gain"), nullptr);
    EXPECT_EQ(manager.GetParameterByID("gain")->GetNormalizedDefaultValue(), 0.0) << "the first one stays";
    ASSERT_NE(manager.GetParameterByID(cut.c_str()), nullptr);
    // The lookup is given all 40 characters and still finds the parameter, so the search text is
    // cut in the same way as the stored identifier.
    EXPECT_EQ(std::string(manager.GetParameterByID(longId.c_str())->Identifier()), cut);
    EXPECT_EQ(manager.GetParameterByID("missing"), nullptr);
    // Index 2 is one past the end of two parameters and gives null.
    EXPECT_EQ(manager.GetParameter(2), nullptr);
}

// Follows a host update from the parameter to the posted packet. The update marks the packets that
// follow the parameter as dirty, and GenerateCoefficients builds and posts them. All steps work on
// the same object, so values and counts carry over from one row to the next.
TEST(AaxEffectParameters, AHostUpdatePostsTheFollowingPacketOnceAndCountsRealChanges)
{
    FakeHost host;
    PacketParameters parameters;
    ASSERT_EQ(parameters.Initialize(&host), AAX_SUCCESS);

    struct Step {
        const char* name;
        const char* id;
        double value;
        AAX::Result result;
        std::vector<AAX::CFieldIndex> posted;
        std::int32_t changes;
    };
    // The last column is a running total: it reads 1, 1, 2, 3, 3 because repeating 0.5 and naming
    // an unknown parameter change no value. The repeated value still posts its packet.
    const Step steps[] = {
        {"gain moves: field 1", "gain", 0.5, AAX_SUCCESS, {1}, 1},
        {"the same value: posted, not counted", "gain", 0.5, AAX_SUCCESS, {1}, 1},
        {"mode moves: field 1 again", "mode", 0.25, AAX_SUCCESS, {1}, 2},
        {"meter moves: field 2", "meter", 1.0, AAX_SUCCESS, {2}, 3},
        {"an unknown identifier", "nothing", 0.5, AAX_ERROR_INVALID_PARAMETER_ID, {}, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Emptied for each step, so the list compared below holds only what this step posted.
        host.packets.clear();
        EXPECT_EQ(parameters.UpdateParameterNormalizedValue(step.id, step.value, AAX::UpdateSourceParameter),
                  step.result);
        EXPECT_EQ(parameters.GenerateCoefficients(), AAX_SUCCESS);
        std::vector<AAX::CFieldIndex> posted;
        for (const auto& [field, bytes] : host.packets)
            posted.push_back(field);
        EXPECT_EQ(posted, step.posted);
        // Starts at -1, which no row expects, so a call that leaves the count unwritten is
        // noticed.
        std::int32_t changes = -1;
        (void)parameters.GetNumberOfChanges(&changes);
        EXPECT_EQ(changes, step.changes);
        // Nothing dirty is left for the next dispatch.
        host.packets.clear();
        (void)parameters.GenerateCoefficients();
        EXPECT_TRUE(host.packets.empty());
    }
    // Two parameters of one packet dirty at once: one packet.
    host.packets.clear();
    (void)parameters.UpdateParameterNormalizedValue("gain", 0.1, AAX::UpdateSourceParameter);
    (void)parameters.UpdateParameterNormalizedValue("mode", 0.2, AAX::UpdateSourceParameter);
    (void)parameters.GenerateCoefficients();
    // Both parameters feed field 1, so the two updates are merged into a single packet.
    EXPECT_EQ(host.packets.size(), 1u);
    // A handler that fails posts nothing and reports it.
    parameters.failing = true;
    host.packets.clear();
    (void)parameters.UpdateParameterNormalizedValue("gain", 0.9, AAX::UpdateSourceParameter);
    // The handler's own error code comes back to the caller, and the packet it had filled is not
    // sent.
    EXPECT_EQ(parameters.GenerateCoefficients(), AAX_ERROR_INVALID_ARGUMENT);
    EXPECT_TRUE(host.packets.empty());
}

// Setting a parameter that has an automation delegate only asks the host. The value changes when
// the host answers with an update, while a parameter without a delegate stores it at once.
TEST(AaxParameter, ASetGoesToTheHostAsTouchSetReleaseAndWithoutAutomationStaysLocal)
{
    FakeHost host;
    AAX_VAutomationDelegate delegate(&host);
    std::unique_ptr<AAX_IParameter> parameter(floatParameter("gain"));
    parameter->SetAutomationDelegate(&delegate);
    parameter->SetNormalizedValue(0.75);
    EXPECT_EQ(host.requests, (std::vector<std::string>{"touch gain", "set gain 0.750000", "release gain"}));
    // Still 0 although 0.75 was requested, because the fake host records the request and sends no
    // update back. The next call plays the host's part.
    EXPECT_EQ(parameter->GetNormalizedValue(), 0.0) << "the host's update sets the value";
    parameter->UpdateNormalizedValue(0.75);
    EXPECT_EQ(parameter->GetNormalizedValue(), 0.75);

    FakeHost quiet;
    quiet.automation = false;
    AAX_VAutomationDelegate none(&quiet);
    // The delegate was given a host whose AutomationHost is null, so each request fails with an
    // error and is not dropped silently.
    EXPECT_EQ(none.PostTouchRequest("gain"), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(none.PostSetValueRequest("gain", 0.5), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(none.PostReleaseRequest("gain"), AAX_ERROR_NULL_OBJECT);
    // No delegate is attached to this parameter, so the 0.5 set below can be read back
    // immediately.
    std::unique_ptr<AAX_IParameter> local(floatParameter("gain"));
    local->SetNormalizedValue(0.5);
    EXPECT_EQ(local->GetNormalizedValue(), 0.5);
    EXPECT_TRUE(quiet.requests.empty());
}

// Checks the stock conversions in both directions, between normalized and real values and between
// values and text.
TEST(AaxDelegates, StockTapersAndDisplaysConvertAsDeclared)
{
    const AAX_CLinearTaperDelegate<std::int32_t, 1> steps(0, 10);
    // 0.54 of the range 0 to 10 is 5.4, which comes back as the whole number 5.
    EXPECT_EQ(steps.NormalizedToReal(0.54), 5);
    EXPECT_EQ(steps.ConstrainRealValue(12), 10) << "the stock taper clamps";
    // -3 lies below the range and is treated as 0, so the normalized result does not go negative.
    EXPECT_DOUBLE_EQ(steps.RealToNormalized(-3), 0.0);
    const AAX_CLinearTaperDelegate<float, 0> level(-12.0f, 12.0f);
    // The range spans 24, so 0.25 gives -12 + 6 = -6. In the other direction, 6 lies 18 above the
    // minimum, and 18 / 24 = 0.75.
    EXPECT_FLOAT_EQ(level.NormalizedToReal(0.25), -6.0f);
    EXPECT_DOUBLE_EQ(level.RealToNormalized(6.0f), 0.75);

    struct TextCase {
        const char* name;
        // A reference, so the delegates have to be declared before the table and live as long as
        // it does.
        const AAX_IDisplayDelegate<float>& display;
        float value;
        std::int32_t maxChars;
        const char* text;
    };
    const AAX_CNumberDisplayDelegate<float, 2> twoDecimals;
    const AAX_CNumberDisplayDelegate<float, 0> noDecimals;
    // The decorator lets the wrapped delegate format the number and adds the unit after it: -3
    // becomes "-3.00" and then "-3.00 dB".
    const AAX_CUnitDisplayDelegateDecorator<float> withUnit(twoDecimals, " dB");
    const AAX_CStateDisplayDelegate<float> states({"Off", "On"}, 0.0f);
    // The limit cuts the finished text and does not choose a shorter format, so 12.345 with three
    // characters leaves "12.". Without decimals 7.6 is rounded to 8, and state value 1 selects the
    // second name.
    const TextCase cases[] = {
        {"two decimals", twoDecimals, 1.5f, 20, "1.50"},
        {"cut to the limit", twoDecimals, 12.345f, 3, "12."},
        {"no decimals", noDecimals, 7.6f, 20, "8"},
        {"with a unit", withUnit, -3.0f, 20, "-3.00 dB"},
        {"a state name", states, 1.0f, 20, "On"},
    };
    for (const TextCase& c : cases) {
        AAX_CString text;
        EXPECT_TRUE(c.display.ValueToString(c.value, c.maxChars, &text)) << c.name;
        EXPECT_EQ(text.StdString(), c.text) << c.name;
    }
    float value = 0.0f;
    EXPECT_TRUE(states.StringToValue(AAX_CString("On"), &value));
    EXPECT_EQ(value, 1.0f);
    // Text that matches none of the state names is refused.
    EXPECT_FALSE(states.StringToValue(AAX_CString("Maybe"), &value));
}

// The whole text has to be a finite number. Surrounding blanks and an exponent are accepted, while
// empty text, a trailing unit and "nan" are refused.
TEST(AaxString, ReadsOnlyWholeDecimalNumbers)
{
    struct Case {
        const char* text;
        bool number;
        double value;
    };
    const Case cases[] = {{"7.9", true, 7.9}, {" -2.5 ", true, -2.5}, {"1e3", true, 1000.0},
                          {"", false, 0}, {"abc", false, 0}, {"3 dB", false, 0}, {"nan", false, 0}};
    for (const Case& c : cases) {
        double value = -1.0;
        EXPECT_EQ(AAX_CString(c.text).ToDouble(&value), c.number) << c.text;
        // The value is compared only for accepted text, so the test says nothing about the output
        // after a refusal.
        if (c.number) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
    std::int32_t integer = 0;
    EXPECT_TRUE(AAX_CString("7.9").ToInteger(&integer));
    // The fraction is cut off: rounding would have given 8.
    EXPECT_EQ(integer, 7);
    // 1e12 is a valid number but exceeds the largest 32-bit value, 2147483647, so it is refused
    // and not wrapped.
    EXPECT_FALSE(AAX_CString("1e12").ToInteger(&integer));
}

// Records the order in which the base class calls its view hooks; no real view is created.
class HookedGUI : public AAX_CEffectGUI {
public:
    std::vector<std::string> calls;

protected:
    void CreateViewContents() override { calls.push_back("contents"); }
    void CreateViewContainer() override { calls.push_back("create"); }
    void DeleteViewContainer() override { calls.push_back("delete"); }
};

// Stands for a container without a native window. The null pointer is enough here because the
// recording hooks never ask for it.
class NullContainer : public AAX_IViewContainer {
public:
    std::int32_t GetType() override { return AAX::ViewContainerX11Window; }
    void* GetPtr() override { return nullptr; }
    AAX::Result GetModifiers(std::uint32_t* modifiers) override
    {
        *modifiers = 0;
        return AAX_SUCCESS;
    }
    AAX::Result SetViewSize(AAX_Point&) override { return AAX_SUCCESS; }
    AAX::Result HandleParameterMouseDown(AAX::CParamID, std::uint32_t) override { return AAX_SUCCESS; }
};

// Each new container must be matched by a create and each departing one by a delete, with the old
// one deleted before its replacement is created.
TEST(AaxEffectGUI, ContainersArriveAndLeaveThroughTheHooks)
{
    FakeHost host;
    NullContainer first;
    NullContainer second;
    {
        HookedGUI gui;
        // The object under test is itself counted, so at least one is alive here.
        const std::int32_t live = AAX_CACFObject::LiveObjects();
        EXPECT_GE(live, 1);
        ASSERT_EQ(gui.Initialize(&host, nullptr), AAX_SUCCESS);
        (void)gui.SetViewContainer(&first);
        (void)gui.SetViewContainer(&second);
        (void)gui.SetViewContainer(nullptr);
        (void)gui.SetViewContainer(nullptr);
        (void)gui.SetViewContainer(&first);
        (void)gui.Uninitialize();
        // After the contents, the first container gives create, the second gives delete and
        // create, and the first null gives delete. The second null adds nothing, since no
        // container is left. Setting the first again gives create, and Uninitialize gives the last
        // delete.
        EXPECT_EQ(gui.calls, (std::vector<std::string>{"contents", "create", "delete", "create", "delete", "create",
                                                       "delete"}));
        EXPECT_EQ(gui.GetViewContainer(), nullptr);
    }
    // The inner scope has destroyed the GUI, while the host and the containers still exist and are
    // not counted. The count is not tied to one object, so anything counted that an earlier test
    // in the same process left alive would show up here.
    EXPECT_EQ(AAX_CACFObject::LiveObjects(), 0);
}

// A null controller is refused, yet the same object can be initialized properly afterwards. Even
// then a wake-up with a null argument returns an error.
TEST(AaxEffectDirectData, AWakeUpWithoutAccessIsRefused)
{
    AAX_CEffectDirectData directData;
    FakeHost host;
    EXPECT_EQ(directData.Initialize(nullptr, nullptr), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(directData.Initialize(&host, nullptr), AAX_SUCCESS);
    EXPECT_EQ(directData.TimerWakeup(nullptr), AAX_ERROR_NULL_OBJECT);
}

} // namespace
