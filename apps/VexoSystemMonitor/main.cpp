// VexoSystemMonitor: runs the graphics environment check once and reports it
// on the console ("--cli" inside any argument, or standard output is a
// terminal) or in a message box (the console lines when no display opens).
// The exit code is the result: 0 OK, 1 GPU warning or error, 3 libraries
// not loaded.
#include <monitor/graphics_check.h>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/msgdlg.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const bool console = JOX::graphicsConsoleMode(arguments, ::isatty(1) == 1);
    const JOX::GraphicsCheckResult result = JOX::runGraphicsCheck();
    bool shown = false;
    if (!console) {
        wxApp::SetInstance(new wxApp);
        int wxArgc = 1;
        char* wxArgv[] = {argv[0], nullptr};
        if (wxEntryStart(wxArgc, wxArgv)) {
            const long icon = result.exitCode == JOX::GraphicsExit::Ok ? wxICON_INFORMATION : wxICON_ERROR;
            wxMessageDialog box(nullptr, wxString::FromUTF8(result.message), wxString::FromUTF8(result.caption),
                                wxOK | icon | wxSTAY_ON_TOP);
            box.ShowModal();
            shown = true;
            wxEntryCleanup();
        }
    }
    if (!shown) {
        const std::string report = JOX::graphicsConsoleReport(result);
        std::fwrite(report.data(), 1, report.size(), stdout);
        std::fflush(stdout);
    }
    return result.exitCode;
}
