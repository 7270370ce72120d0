// The simulated local service and supervisor: hosts simulated units for the
// programs when no hardware is present.
//
//   vexo_service_sim [--scenario FILE] [--port N] [--parent PID]
//   vexo_service_sim --probe [--port N]   exit 0 when a service answers
//
// The port defaults to "network/service-port"; the data folder is the
// system's (VEXO_DATA_DIR). Stops on SIGINT or SIGTERM or on the supervisor's
// terminate command, and with --parent once process PID, which started it,
// has ended.
#include <sim_service/sim_service.h>
#include <sim_units/service_protocol.h>

#include <core/core_startup.h>
#include <unit/inter_process_helper.h>

#include <csignal>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

/// Waits for one of `signals` or, with a `parent` (0: none), until that
/// process is no longer this one's parent: it ended and this process was
/// handed to another. A starter that dies without stopping the service, a
/// test that crashed, leaves no service behind that holds its ports and its
/// output.
void waitForAnEnd(const sigset_t& signals, long parent)
{
    const timespec poll{0, 100'000'000};
    while (sigtimedwait(&signals, nullptr, parent > 0 ? &poll : nullptr) < 0) {
        if (parent > 0 && ::getppid() != parent)
            return;
    }
}

/// A number argument in [1, max]; 0 when it is not one.
long numberArgument(const char* text, long max)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return *end == '\0' && value >= 1 && value <= max ? value : 0;
}

/// --probe: 0 when a service answers on `port` (0: the configured one).
int probeService(long port)
{
    if (port == 0)
        port = static_cast<long>(JOX::InterProcessHelper::getServicePort());
    const int fd = JOX::sim::connectLoopback(static_cast<std::uint16_t>(port), 1000);
    if (fd < 0)
        return 1;
    ::close(fd);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string scenarioPath;
    long port = 0;
    long parent = 0;
    bool probe = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--scenario" && i + 1 < argc) {
            scenarioPath = argv[++i];
        } else if (arg == "--port" && i + 1 < argc) {
            port = numberArgument(argv[++i], 65535);
            if (port == 0) {
                std::fprintf(stderr, "error: bad port %s\n", argv[i]);
                return 2;
            }
        } else if (arg == "--parent" && i + 1 < argc) {
            parent = numberArgument(argv[++i], 0x7FFFFFFF);
            if (parent == 0) {
                std::fprintf(stderr, "error: bad parent %s\n", argv[i]);
                return 2;
            }
        } else if (arg == "--probe") {
            probe = true;
        } else {
            std::printf("Usage: %s [--scenario FILE] [--port N] [--parent PID] | --probe [--port N]\n", argv[0]);
            return arg == "--help" || arg == "-h" ? 0 : 2;
        }
    }

    if (probe)
        return probeService(port);

    // Signals are taken by one thread; every other thread inherits the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    const JOX::CoreStartupInfo info = JOX::startCoreServices("jox_service_sim");
    if (!info.error.empty())
        std::fprintf(stderr, "warning: %s\n", info.error.c_str());

    JOX::sim::Scenario scenario = JOX::sim::Scenario::defaultScenario();
    std::string error;
    if (!scenarioPath.empty() && !JOX::sim::Scenario::load(scenarioPath, scenario, error)) {
        std::fprintf(stderr, "error: scenario: %s\n", error.c_str());
        return 1;
    }
    if (port == 0)
        port = static_cast<long>(JOX::InterProcessHelper::getServicePort());

    JOX::sim::SimService service(scenario);
    if (!service.start(static_cast<std::uint16_t>(port), error)) {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        return 1;
    }
    std::printf("Simulated service on 127.0.0.1:%ld, supervisor on %u, %zu units\n", port, service.supervisorPort(),
                scenario.units.size());
    std::fflush(stdout);

    std::thread endWaiter([&] {
        waitForAnEnd(signals, parent);
        service.requestTerminate();
    });
    service.waitForTerminate();
    service.stop();
    // The waiting thread may still wait: wake it with a signal of our own.
    pthread_kill(endWaiter.native_handle(), SIGTERM);
    endWaiter.join();
    return 0;
}
