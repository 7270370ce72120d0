/*
 * Builds a main frame for a test, sends it button commands and takes it down again. makeFrame
 * configures the runtime in direct mode from a scenario text, then hands over to
 * makeFrameOnRuntime, which fills the environment, takes the title from the start choice and shows
 * the frame. The result stays in frame_, which the page accessors and command() read. TearDown
 * goes through destroyFrame, so a test can also destroy its frame earlier and build another.
 */
#include "frame_fixture.h"

#include <manager_pages/device_page/joxsa_config_panel.h>
#include <manager_pages/joxsa_settings.h>

#include <manager_core/start_choice.h>

#include <bridge/starter_bridge.h>

#include <runtime/vexo_context_ext.h>

#include <test_support_wx/wx_testing.h>

#include <wx/app.h>

#include <views_contract/istarter_app.h>

namespace vexo::test {

FrameTest::FrameTest()
{
    resetWindowLibrary();
}

JOX::IStarterApp& FrameTest::starterWindowApp()
{
    // The start window attaches after the frame's first paint; until then
    // the app registered is a former frame's.
    EXPECT_TRUE(pumpUntil(
        [this] {
            return frame_ != nullptr && frame_->starterHost() != nullptr && frame_->starterHost()->isAttached() &&
                   windowLibrary().starterApp != nullptr;
        },
        std::chrono::seconds(10)));
    // Stands in after a failed wait, so that the caller gets a working reference and the test
    // fails on the expectation above instead of on a null pointer. It is static because the
    // reference outlives this call.
    static struct NoApp : JOX::IStarterApp {
        void onCardClicked(const std::string&) override {}
    } none;
    return windowLibrary().starterApp != nullptr ? *windowLibrary().starterApp : none;
}

JOX::JOXSA* FrameTest::makeFrame(int startMode, int adminLevel, const std::string& projectPath,
                                 const std::string& scenario, JOX::Flavour flavour, int screenHeight)
{
    JOX::RuntimeOptions options;
    options.mode = JOX::RuntimeOptions::Mode::Direct;
    options.scenarioText = scenario;
    EXPECT_TRUE(JOX::VexoContextExt::configure(options));
    return makeFrameOnRuntime(startMode, adminLevel, projectPath, flavour, screenHeight);
}

JOX::JOXSA* FrameTest::makeFrameOnRuntime(int startMode, int adminLevel, const std::string& projectPath,
                                          JOX::Flavour flavour, int screenHeight)
{
    // A copy, so that the values set for this frame do not carry over into environment_ and the
    // next frame.
    JOX::FrameEnvironment environment = environment_;
    environment.flavour = flavour;
    if (flavour == JOX::Flavour::Manager)
        environment.windows = JOX::managerPages(pageOptions_);
    environment.screenHeight = screenHeight;
    environment.timerMs = 20;
    environment.updateOptions = [] {
        JOX::UpdateCheckOptions o = JOX::UpdateCheckOptions::fromSettings();
        o.site.clear(); // no network: only the developer override can name a version
        return o;
    };
    JOX::StartSwitches switches;
    switches.admin = adminLevel == 1;
    switches.hiddenAdmin = adminLevel == 2;
    const JOX::StartChoice choice = JOX::chooseStart(switches, flavour == JOX::Flavour::Host, "19.0.5973");
    frame_ = new JOX::JOXSA(wxString::FromUTF8(choice.title), startMode, adminLevel, projectPath, environment);
    frame_->Show();
    return frame_;
}

JOX::JOXSAConfigPanel* FrameTest::configPanel() const
{
    return frame_ != nullptr ? dynamic_cast<JOX::JOXSAConfigPanel*>(frame_->configPage()) : nullptr;
}

JOX::JOXSASettings* FrameTest::settingsPanel() const
{
    return frame_ != nullptr ? dynamic_cast<JOX::JOXSASettings*>(frame_->settingsPage()) : nullptr;
}

void FrameTest::TearDown()
{
    destroyFrame();
}

void FrameTest::destroyFrame()
{
    if (frame_ == nullptr)
        return;
    // Destroy() only marks the frame for deletion, so the 20 ms timer is stopped first and cannot
    // tick into a frame on its way out.
    frame_->timer().Stop();
    frame_->Destroy();
    frame_ = nullptr;
    wxTheApp->ProcessIdle(); // deletes the frame
}

void FrameTest::command(int id, int value)
{
    // ProcessEvent runs the handlers before it returns; work they queue still needs the event
    // loop.
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetInt(value);
    event.SetEventObject(frame_);
    frame_->GetEventHandler()->ProcessEvent(event);
}

} // namespace vexo::test
