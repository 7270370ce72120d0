#pragma once

#include <slint/api_table.h>
#include <slint/bridge_event.h>
#include <slint/json.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace slint {

/// Why an interpreter process could not show a root: what BridgeClient::start
/// throws.
class BridgeStartError : public std::runtime_error {
public:
    enum class Cause {
        NoNode,        ///< no node program (nodejs not installed, VEXO_NODE wrong)
        NoInterpreter, ///< the share folder lacks bridge.mjs or the interpreter package
        NoProcess,     ///< node could not be started
        MarkupRefused, ///< the markup does not compile or lacks the root
        NoAnswer,      ///< the process ended or did not answer in time
    };
    BridgeStartError(Cause cause, const std::string& what) : std::runtime_error(what), cause_(cause) {}
    Cause cause() const { return cause_; }

private:
    Cause cause_;
};

/// What a bridge process is started with.
struct BridgeStart {
    /// The share folder: bridge.mjs and node_modules with the interpreter.
    std::filesystem::path share;
    /// The .slint file (absolute) and the exported root to load from it.
    std::string file;
    std::string root;
    /// Absolute include folders of the markup.
    std::vector<std::string> includes;
    /// The window's scale factor, fixed for the life of the process.
    float scale = 1.0f;
    /// How long to wait for the process to report the loaded root.
    std::chrono::milliseconds readyDeadline{30000};
};

/// One interpreter process (`node bridge.mjs`) running one root, driven over
/// two pipes with one JSON object per line. The process ends when its input
/// is closed; the destructor closes it, waits a little and then ends the
/// process by its id. The commands and events are listed at the head of
/// bridge.mjs; among them `pace {ms}`, which slows the ticks of a window
/// nobody sees (ms 8..1000) or hands them back to the process (ms 0).
///
/// Threads: the UI thread only; events reach the sink from `readAvailable`
/// and `sync`, in the order the process wrote them.
class BridgeClient {
public:
    using Sink = std::function<void(const BridgeEvent&)>;

    /// Starts the process, loads the root and waits until it is ready.
    /// Throws BridgeStartError saying what failed: node not found, the
    /// interpreter package missing from the share folder, the markup refused,
    /// or no answer in time.
    /// A process started by `prestart` for the same markup (share folder,
    /// file, root and includes) is taken instead of a new one: only its
    /// window is left to create, at `request.scale`.
    static std::unique_ptr<BridgeClient> start(const BridgeStart& request, ApiTable api, Sink sink);
    /// Starts a process for `request`'s markup and lets it compile the
    /// markup while the program goes on starting (the window itself waits
    /// for `start`, which brings the scale). One process is kept per markup;
    /// another call for the same markup changes nothing; one no `start`
    /// took is ended with the program. Returns the
    /// process's id. Throws as `start` does when the process cannot be
    /// started. UI thread.
    static int prestart(const BridgeStart& request);
    ~BridgeClient();
    BridgeClient(const BridgeClient&) = delete;
    BridgeClient& operator=(const BridgeClient&) = delete;

    int pid() const { return pid_; }
    /// False once the process's output ended (it exited or was killed).
    bool running() const { return running_; }
    /// How the process ended ("killed by signal 9", "exited with 1"; "ended"
    /// while its status is not known yet); empty while it runs.
    const std::string& endedHow() const { return endedHow_; }
    const ReflectedApi& api() const { return api_; }

    /// Writes one command line; false (nothing written) once the process is
    /// gone.
    bool send(const Json& command);
    /// The descriptor to watch for `readAvailable`.
    int outputDescriptor() const { return output_; }
    /// Reads what the process wrote and hands each event to the sink; lines
    /// that fail the checks of `readBridgeLine` are logged and dropped.
    /// Returns false once the output has ended (logged once).
    bool readAvailable();
    /// Round trip: returns once the process has handled everything sent
    /// before (and its events reached the sink); false when it ended or the
    /// deadline passed.
    bool sync(std::chrono::milliseconds deadline);

private:
    BridgeClient() = default;
    static std::unique_ptr<BridgeClient> takePrestarted(const BridgeStart& request);
    void spawn(const BridgeStart& request);
    void sendLoad(const BridgeStart& request);
    void awaitReady(const BridgeStart& request);
    bool waitReadable(std::chrono::steady_clock::time_point until);
    void handleLine(std::string_view line);
    void ended();

    /// The markup a prestarted process compiled, until a `start` takes it
    /// ("" for the others).
    std::string prepared_;
    int pid_ = 0;
    int input_ = -1;
    int output_ = -1;
    bool running_ = false;
    bool readyReceived_ = false;
    std::string readyError_;
    std::string endedHow_;
    LineBuffer lines_;
    std::int64_t nextSync_ = 1;
    std::int64_t lastSynced_ = 0;
    ApiTable table_;
    ReflectedApi api_;
    Sink sink_;
};

/// The share folder: $VEXO_SLINT_SHARE when set, else share/vexo/slint
/// beside the folder of the program or library this layer is linked into.
std::filesystem::path findShareFolder();

/// The node program: $VEXO_NODE when set, else `node` on PATH; empty when
/// neither is found.
std::filesystem::path findNode();

} // namespace slint
