/*
 * Builds and tears down the program's main frame for tests, and clicks with the real pointer.
 * Creation runs in a fixed order: data folder, simulated units, environment, then the frame. The
 * first two can fail, which records a test failure and returns null; destroyProgramFrame accepts
 * that null.
 */
#include "program_frame.h"

#include <manager_pages/manager_pages.h>

#include <core/data_folder.h>

#include <manager_core/start_choice.h>

#include <runtime/runtime_options.h>
#include <runtime/vexo_context_ext.h>

#include <os/child_process.h>

#include <test_support/temp_data_folder.h>
#include <test_support_wx/wx_testing.h>

#include <wx/app.h>

#include <gtest/gtest.h>

#include <vector>

namespace vexo::test {

JOX::JOXSA* makeProgramFrame(JOX::Flavour flavour, const std::string& scenario)
{
    // The programs prepare their data folder at start.
    std::string error;
    if (!JOX::prepareDataFolder(dataFolder(), error)) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    JOX::RuntimeOptions options;
    options.mode = JOX::RuntimeOptions::Mode::Direct;
    options.scenarioText = scenario;
    if (!JOX::VexoContextExt::configure(options)) {
        ADD_FAILURE() << "the simulated units could not be set up";
        return nullptr;
    }
    JOX::FrameEnvironment environment;
    environment.flavour = flavour;
    // Only the Manager flavour gets pages; others keep the environment's default.
    if (flavour == JOX::Flavour::Manager)
        environment.windows = JOX::managerPages();
    environment.screenHeight = 1024;
    environment.timerMs = 50;
    environment.updateOptions = [] {
        JOX::UpdateCheckOptions o = JOX::UpdateCheckOptions::fromSettings();
        o.site.clear(); // no network
        return o;
    };
    const JOX::StartChoice choice = JOX::chooseStart({}, flavour == JOX::Flavour::Host, "19.0.5973");
    auto* frame = new JOX::JOXSA(wxString::FromUTF8(choice.title), 0, 0, {}, environment);
    frame->SetPosition(wxPoint(0, 0));
    frame->Show();
    return frame;
}

void destroyProgramFrame(JOX::JOXSA* frame)
{
    if (frame == nullptr)
        return;
    // The timer stops first so that it cannot fire during teardown. Destroy defers the deletion of
    // a top-level window to idle time, so ProcessIdle is run to carry it out.
    frame->timer().Stop();
    frame->Destroy();
    wxTheApp->ProcessIdle();
}

void heldClick(int x, int y)
{
    auto run = [](std::vector<std::string> arguments) {
        auto child = vexo::os::ChildProcess::spawn({"xdotool", std::move(arguments), std::nullopt, true});
        return child.started() && child.wait().has_value();
    };
    run({"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1"});
    // Keeps handling events while the button is down, so the press is seen before the release.
    pumpFor(std::chrono::milliseconds(90));
    run({"mouseup", "1"});
    // Moves the pointer to the corner so that it does not keep hovering over the clicked spot.
    run({"mousemove", "0", "0"});
}

} // namespace vexo::test
