#pragma once
// A main frame built as the application builds it, on units simulated in
// this process, with a fast timer and no network update check.


#include <manager_ui/joxsa.h>
#include <manager_pages/manager_pages.h>

#include <bridge/ui_loop_timers.h>
#include <recording_windows.h>

#include <runtime/runtime_options.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace JOX {
class JOXSAConfigPanel;
class JOXSASettings;
} // namespace JOX

namespace vexo::test {

/// Units of the frame tests: a chassis with a module, a single unit.
inline constexpr const char* plainScenario = "unit id=1000 type=1 firmware=19.0.5973 status=1\n"
                                             "unit id=1001 type=22 parent=1000 slot=0 firmware=19.0.5973 status=1\n"
                                             "unit id=2002 type=24 slot=254 firmware=19.0.5973 status=1\n";

class FrameTest : public testing::Test {
protected:
    /// The frame's windows come from the recording window library
    /// (VEXO_WINDOW_LIBRARIES), emptied for each test.
    FrameTest();
    void TearDown() override;

    /// Configures the runtime (direct mode with `scenario`) and builds the
    /// frame. Every setting file must be written before.
    JOX::JOXSA* makeFrame(int startMode = 0, int adminLevel = 0, const std::string& projectPath = {},
                          const std::string& scenario = plainScenario, JOX::Flavour flavour = JOX::Flavour::Manager,
                          int screenHeight = 1024);
    /// Builds the frame on the runtime as already configured.
    JOX::JOXSA* makeFrameOnRuntime(int startMode, int adminLevel, const std::string& projectPath,
                                   JOX::Flavour flavour, int screenHeight);
    void command(int id, int value = 0);
    /// What the frame's starter window tells its app, once it is attached
    /// (the test fails when it never is).
    JOX::IStarterApp& starterWindowApp();
    static WindowLibraryState& windows() { return windowLibrary(); }
    /// The frame's configuration and settings pages as VexoManager's
    /// windows made them; null when the frame has none.
    JOX::JOXSAConfigPanel* configPanel() const;
    JOX::JOXSASettings* settingsPanel() const;
    /// Destroys the frame now (the runtime is free to be configured again).
    void destroyFrame();

    std::unique_ptr<JOX::UiLoopTimers> timers_ = std::make_unique<JOX::UiLoopTimers>();
    JOX::JOXSA* frame_ = nullptr;
    /// What every frame of the test is built with (flavour, screen, timer
    /// and update options are the fixture's).
    JOX::FrameEnvironment environment_;
    /// What the windows VexoManager registers take; a manager frame gets
    /// them as its main registers them, a host frame none.
    JOX::ManagerPagesOptions pageOptions_;
};

} // namespace vexo::test
