/*
 * Runs the application from command line to exit. wxWidgets first has the command line parsed into
 * switches_, then OnInit starts the Slint UI, turns the switches into a start choice and creates
 * the main frame from it. Slint has to be up before the timers and the frame are made, and OnExit
 * takes down the timers before the Slint platform. frame_ is shared with the key filter, which
 * passes keys to the manager page, and becomes null when the frame is destroyed.
 */
#include <manager_ui/my_app.h>

#include <manager_ui/manage_page.h>

#include <bridge/ui_loop_timers.h>
#include <frame_view/app_view.h>
#include "slint_context_p.h"

#include <manager_ui/joxsa.h>
#include <manager_ui/signal_close.h>

#include <core/file/boot_log.h>

#include <core/version_keeper.h>

#include <wx/msgdlg.h>

#include <stdexcept>
#include <utility>

namespace JOX {

// Exceptions pass through to OnInit. The closing log line is then missing, which shows where the
// start stopped.
void SlintContext::initializeSlintUI()
{
    appendBootLog("[BOOT] AppView::initializeSlint...");
    ::AppView::initializeSlint();
    appendBootLog("[BOOT] AppView::initializeSlint OK");
}

// The first argument has no effect on the text. A null error means that the cause is unknown, and
// the last paragraph is left out.
std::string graphicsErrorText(bool, const std::string* error)
{
    std::string text = "Lorvenix VexoManager failed to start due to a GPU/graphics issue.\n\n"
                       "Your system may have outdated graphics drivers or insufficient\n"
                       "OpenGL/DirectX support.\n\n"
                       "Please run 'VexoSystemMonitor' from the Lorvenix installation\n"
                       "folder for a detailed diagnostic report.";
    if (error != nullptr)
        text += "\n\nError: " + *error;
    return text;
}

MyApp::MyApp(Flavour flavour, ManagerWindows windows) : flavour_(flavour), windows_(std::move(windows)) {}

MyApp::~MyApp() = default;

// The base version isn't called, so wxWidgets adds neither its own help nor its verbose option,
// and -h is free for the switch below.
void MyApp::OnInitCmdLine(wxCmdLineParser& parser)
{
    // The parser reads rows up to the wxCMD_LINE_NONE entry, so new options must go before it. A
    // row without a short name is looked up by its long one, as "silent" is.
    static const wxCmdLineEntryDesc table[] = {
        {wxCMD_LINE_SWITCH, "u", "upgrade", "This option starts firmware upgrade application.", wxCMD_LINE_VAL_NONE,
         wxCMD_LINE_PARAM_OPTIONAL},
        {wxCMD_LINE_SWITCH, "s", "swupgrade", "This option starts software upgrade application.", wxCMD_LINE_VAL_NONE,
         wxCMD_LINE_PARAM_OPTIONAL},
        {wxCMD_LINE_SWITCH, "i", "install", "This option starts installation procedure.", wxCMD_LINE_VAL_NONE,
         wxCMD_LINE_PARAM_OPTIONAL},
        {wxCMD_LINE_SWITCH, nullptr, "silent",
         "Silent install: keep default plug-in selection and skip firmware upgrade (use with -i/--install).",
         wxCMD_LINE_VAL_NONE, wxCMD_LINE_PARAM_OPTIONAL},
        {wxCMD_LINE_SWITCH, "a", "admin", "This option starts administrative mode.", wxCMD_LINE_VAL_NONE,
         wxCMD_LINE_PARAM_OPTIONAL},
        {wxCMD_LINE_SWITCH, "h", "hiddenadmin", "This option starts hidden administrative mode.", wxCMD_LINE_VAL_NONE,
         wxCMD_LINE_PARAM_OPTIONAL},
        {wxCMD_LINE_OPTION, "m", "manage",
         "This option starts manage app, path to project needs to be passed as argument.", wxCMD_LINE_VAL_STRING,
         wxCMD_LINE_PARAM_MULTIPLE},
        {wxCMD_LINE_SWITCH, "r", "mirror", "Start directly in mirror (_HOST) mode.", wxCMD_LINE_VAL_NONE,
         wxCMD_LINE_PARAM_OPTIONAL},
        {wxCMD_LINE_PARAM, nullptr, nullptr, "JOX project file (.joxp)", wxCMD_LINE_VAL_STRING,
         wxCMD_LINE_PARAM_OPTIONAL},
        {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0}};
    parser.SetDesc(table);
    // Only a dash starts an option, so an absolute path beginning with a slash is read as a
    // parameter.
    parser.SetSwitchChars("-");
}

// Called from within wxApp::OnInit; returning true lets the start go on.
bool MyApp::OnCmdLineParsed(wxCmdLineParser& parser)
{
    switches_.upgrade = parser.Found("u");
    switches_.swupgrade = parser.Found("s");
    switches_.admin = parser.Found("a");
    switches_.hiddenAdmin = parser.Found("h");
    switches_.install = parser.Found("i");
    switches_.mirror = parser.Found("r");
    switches_.silent = parser.Found("silent");
    wxString manage;
    // Kept apart from the text, so that chooseProjectPath can tell an option not given from an
    // empty one.
    const bool manageGiven = parser.Found("m", &manage);
    std::vector<std::string> positionals;
    for (size_t i = 0; i < parser.GetParamCount(); ++i)
        positionals.push_back(parser.GetParam(i).utf8_string());
    switches_.projectPath = chooseProjectPath(manageGiven, manage.utf8_string(), positionals);
    return true;
}

bool MyApp::OnInit()
{
    appendBootLog("[BOOT] wxApp::OnInit starting");
    // Parses the command line, so switches_ is filled only after this call. False ends the
    // program, for example after a wrong option.
    if (!wxApp::OnInit())
        return false;
    appendBootLog("[BOOT] wxApp::OnInit OK");
    appendBootLog("[BOOT] SlintContext::initializeSlintUI...");
    const bool host = flavour_ == Flavour::Host;
    // Both handlers show a message and return false, which ends the program before a frame exists.
    try {
        SlintContext::initializeSlintUI();
    } catch (const std::exception& e) {
        appendBootLog("[BOOT] SlintContext::initializeSlintUI FAILED");
        const std::string error = e.what();
        wxMessageBox(wxString::FromUTF8(graphicsErrorText(host, &error)), graphicsErrorCaption,
                     wxOK | wxICON_ERROR | wxSTAY_ON_TOP);
        return false;
    } catch (...) {
        appendBootLog("[BOOT] SlintContext::initializeSlintUI FAILED (unknown)");
        wxMessageBox(wxString::FromUTF8(graphicsErrorText(host, nullptr)), graphicsErrorCaption,
                     wxOK | wxICON_ERROR | wxSTAY_ON_TOP);
        return false;
    }
    appendBootLog("[BOOT] SlintContext::initializeSlintUI OK");

    uiTimers_ = std::make_unique<UiLoopTimers>();
    const StartChoice choice = chooseStart(switches_, host, VersionKeeper::getVersionText());
    FrameEnvironment environment;
    environment.flavour = flavour_;
    environment.silent = switches_.silent;
    environment.windows = windows_;
    // A raw pointer because wxWidgets deletes top-level windows itself.
    frame_ = new JOXSA(wxString::FromUTF8(choice.title), choice.startMode, choice.adminLevel, choice.projectPath,
                       environment);
    frame_->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
        // Destroy events of child windows also travel up to the frame, so only the frame's own
        // event may clear the pointer.
        if (event.GetEventObject() == frame_)
            frame_ = nullptr;
        event.Skip();
    });
    if (JOXSAManager* manager = frame_->managerPage()) {
        const WindowGeometry g = manager->getGeometry();
        // A -1 in either coordinate stands for no stored position.
        if (g.x == -1 || g.y == -1)
            frame_->Centre(wxBOTH);
        else
            frame_->Move(g.x, g.y);
        frame_->Show();
        // A stored size is used only if both sides are positive; otherwise the frame keeps its
        // own.
        if (g.width > 0 && g.height > 0)
            frame_->SetSize(g.width, g.height);
    } else {
        frame_->Centre(wxBOTH);
        frame_->Show();
    }
    frame_->Raise();
    if (IDeviceConfigPage* config = frame_->deviceConfigPage())
        config->resetRefreshClock();
    if (choice.toolRun == ToolRun::FirmwareUpgrade) {
        frame_->Update();
        // CallAfter delays the tool until the event loop runs, after OnInit has returned; Update
        // paints the frame before that.
        frame_->CallAfter([this] { frame_->runFirmwareUpgradeTool(); });
    } else if (choice.toolRun == ToolRun::SoftwareUpgrade) {
        frame_->Update();
        frame_->CallAfter([this] { frame_->runSoftwareUpgradeTool(); });
    }
    return true;
}

int MyApp::OnRun()
{
    // The flag covers exactly the time spent in wxApp::OnRun, which returns when the main loop
    // ends.
    setWindowLoopRunning(true);
    const int code = wxApp::OnRun();
    setWindowLoopRunning(false);
    return code;
}

int MyApp::OnExit()
{
    // The reverse of the order in OnInit: the timers go while the Slint platform is still
    // registered.
    uiTimers_.reset();
    ::AppView::unregisterSlintPlatform();
    return wxApp::OnExit();
}

// Sees events before their handlers do. The type is tested first, which also makes the cast to
// wxKeyEvent valid, and keys are passed on only while the main frame is the top window.
int MyApp::FilterEvent(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if ((type == wxEVT_KEY_DOWN || type == wxEVT_KEY_UP) && frame_ != nullptr && frame_->managerPage() != nullptr &&
        wxTheApp->GetTopWindow() == frame_) {
        auto& key = static_cast<wxKeyEvent&>(event);
        if (type == wxEVT_KEY_DOWN)
            frame_->managerPage()->onKeyDown(key);
        else
            frame_->managerPage()->onKeyUp(key);
    }
    // Lets normal processing continue, so the focused control still gets the key.
    return Event_Skip;
}

} // namespace JOX
