// VexoManager (and, built with VEXO_HOST_FLAVOUR, VexoHost): starts the core
// services as every program does, reports where the data folder,
// configuration and log files are, and runs the window application.
// VexoManager registers the windows only it has with the frame.
#include <manager_ui/joxsa.h>
#include <manager_ui/my_app.h>
#include <manager_ui/signal_close.h>
#if !defined(VEXO_HOST_FLAVOUR)
#include <manager_pages/manager_pages.h>
#endif

#include <bridge/window_libraries.h>
#include <core/core_startup.h>

#include <cstdio>
#include <cstdlib>

#if defined(VEXO_HOST_FLAVOUR)
constexpr JOX::Flavour flavour = JOX::Flavour::Host;
constexpr const char* channel = "jox_vexohost";
JOX::ManagerWindows programWindows() { return {}; }
#else
constexpr JOX::Flavour flavour = JOX::Flavour::Manager;
constexpr const char* channel = "jox_sa";
JOX::ManagerWindows programWindows() { return JOX::managerPages(); }
#endif

int main(int argc, char** argv)
{
    // The windows of the UI libraries are X11 windows made children of the
    // frame's panels: under a Wayland session the toolkit runs on XWayland
    // too (their interpreters do, see platform/slint).
    ::setenv("GDK_BACKEND", "x11", 1);
    JOX::closeOnTerminationSignals();
    const JOX::CoreStartupInfo info = JOX::startCoreServices(channel);
    std::printf("Vexo %s\n", info.versionText.c_str());
    std::printf("Data folder:        %s\n", info.dataFolder.c_str());
    std::printf("Main configuration: %s\n", info.mainConfigPath.c_str());
    std::printf("User configuration: %s\n", info.userConfigPath.c_str());
    std::printf("Log files:          %s%s_<N>.log\n", info.logFolder.c_str(), info.channelName.c_str());
    std::printf("Boot log:           %slogs/jox_sa_boot.log\n", info.dataFolder.c_str());
    std::fflush(stdout);
    if (!info.error.empty())
        std::fprintf(stderr, "warning: %s\n", info.error.c_str());
    // The start page's window process starts while the toolkit does.
    JOX::startStarterWindowEarly();
    wxApp::SetInstance(new JOX::MyApp(flavour, programWindows()));
    return wxEntry(argc, argv);
}
