#pragma once
// The application object of VexoManager and VexoHost.

#include <manager_ui/manager_windows.h>

#include <manager_core/start_choice.h>

#include <wx/app.h>
#include <wx/cmdline.h>

#include <memory>

namespace JOX {

class JOXSA;
class UiLoopTimers;
enum class Flavour;

/// Reads the command line, starts the rendering layer, creates and places
/// the main frame in the chosen start mode, and runs the two tool modes.
/// Every start-up step leaves a boot-log line. UI thread.
/// (wxApp is itself the toolkit's first event filter: FilterEvent sees
/// every event.)
class MyApp : public wxApp {
public:
    /// `windows`: the windows only VexoManager has (none for VexoHost).
    explicit MyApp(Flavour flavour, ManagerWindows windows = {});
    ~MyApp() override;

    bool OnInit() override;
    int OnExit() override;
    /// Runs the window loop; termination signals close the frame only while
    /// it runs.
    int OnRun() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;
    int FilterEvent(wxEvent& event) override;

    const StartSwitches& switches() const { return switches_; }
    JOXSA* frame() const { return frame_; }

    /// The title of the graphics failure message.
    static constexpr const char* graphicsErrorCaption = "Lorvenix - Graphics Initialization Error";

private:
    Flavour flavour_;
    ManagerWindows windows_;
    StartSwitches switches_;
    JOXSA* frame_ = nullptr;
    /// The shared timer service ticks in this loop while the program runs.
    std::unique_ptr<UiLoopTimers> uiTimers_;
};

/// The graphics failure text; `error` empty for an unknown failure.
std::string graphicsErrorText(bool hostFlavour, const std::string* error);

} // namespace JOX
