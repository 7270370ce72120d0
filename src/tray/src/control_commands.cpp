/*
 * Turns command-line arguments into supervisor commands by looking each one up in a fixed table.
 * Each known argument gets a client of its own, which connects, sends, waits and is stopped before
 * the next argument is handled. An unknown argument or a failed send doesn't end the loop.
 */
#include <tray/control_commands.h>

#include <unit/inter_process_message_type.h>
#include <unit/supervisor_client.h>

#include <thread>

namespace JOX {
namespace {

struct Command {
    const char* argument;
    const char* line;
    std::uint32_t type;
};

constexpr Command commands[] = {
    {"--stop", "STOP requested", InterProcessCommand::SupervisorStop},
    {"--start", "START requested", InterProcessCommand::SupervisorStart},
    {"--restart", "RESTART requested", InterProcessCommand::SupervisorRestart},
    {"--terminate", "TERMINATE requested", InterProcessCommand::SupervisorTerminate},
};

} // namespace

void runControlCommands(const std::vector<std::string>& arguments, std::ostream& out, std::chrono::milliseconds pause,
                        const std::function<void(std::chrono::steady_clock::time_point)>& sleepUntil)
{
    for (const std::string& argument : arguments) {
        // Stays null when no row matches exactly: "--Stop" prints "Parameter unknown: --Stop" and
        // the loop goes on.
        const Command* command = nullptr;
        for (const Command& c : commands)
            if (argument == c.argument)
                command = &c;
        if (command == nullptr) {
            out << "Parameter unknown: " << argument << '\n' << std::flush;
            continue;
        }
        // Flushed before the connection attempt, so the request line appears even when the
        // supervisor can't be reached.
        out << command->line << '\n' << std::flush;
        SupervisorClient client(nullptr);
        if (client.checkConnection(true) && client.sendCommand(command->type)) {
            // The deadline is taken after the send, so time spent connecting doesn't shorten the
            // pause.
            const auto until = std::chrono::steady_clock::now() + pause;
            if (sleepUntil)
                sleepUntil(until);
            else
                std::this_thread::sleep_until(until);
        }
        client.stop();
    }
}

} // namespace JOX
