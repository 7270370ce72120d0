/*
 * Starts a node process that runs the interpreter bridge and exchanges JSON lines with it over two
 * pipes. Control goes from start(), which takes a waiting process with the same markup or spawns a
 * new one, through sendLoad() to awaitReady(). After that send() writes commands, while
 * readAvailable() cuts the output into lines, parses them and hands the events to the sink. All of
 * it turns on running_, which ended() clears once a write fails or the output closes. The
 * destructor closes the pipes and reaps the process.
 */
#include <slint/bridge_client.h>
#include <slint/platform.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

extern char** environ;

namespace slint {
namespace {

using Clock = std::chrono::steady_clock;

// How long a process whose input closed gets to end by itself.
constexpr auto exitGrace = std::chrono::seconds(2);
// A process that takes no input for this long is taken for hung.
constexpr int writeDeadlineMs = 10000;
// How long the status of a process whose output closed is waited for.
constexpr auto endStatusWait = std::chrono::milliseconds(200);

void logLine(const std::string& line)
{
    platform::current().log(line);
}

/// Writes all of `data`; a reader that is gone gives false (the SIGPIPE
/// that a write to a closed pipe raises is held back and swallowed, so the
/// program is not ended by it).
bool writeAll(int fd, std::string_view data)
{
    // SIGPIPE has to be blocked before the first write, so that one raised by a closed pipe stays
    // pending on this thread and can be collected below.
    sigset_t pipeOnly, previous;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
    bool ok = true;
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n > 0) {
            // A pipe may take only part of the data. With 100 bytes to write and 60 taken, the
            // next turn writes the remaining 40.
            data.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, writeDeadlineMs) > 0)
                continue;
        }
        ok = false;
        break;
    }
    if (!ok) {
        // A zero timeout collects what is pending without waiting. This must come before the old
        // mask returns, or the pending signal would be delivered at that moment.
        const timespec zero{0, 0};
        while (sigtimedwait(&pipeOnly, nullptr, &zero) > 0) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return ok;
}

/// Whether `item` ("NAME=value") sets the variable `name`.
bool sets(const char* item, std::string_view name)
{
    // The character after the name is looked at only when the whole name matched, so the index
    // stays inside the item. The '=' test keeps "SLINT_SCALE_FACTOR2=1" from counting as
    // SLINT_SCALE_FACTOR.
    return std::strncmp(item, name.data(), name.size()) == 0 && item[name.size()] == '=';
}

std::vector<std::string> childEnvironment(float scale)
{
    std::vector<std::string> env;
    for (char** item = environ; *item != nullptr; ++item) {
        // The window is made a child of an X11 window of the program: under
        // a Wayland session the interpreter runs on XWayland as well.
        if (!sets(*item, "SLINT_SCALE_FACTOR") && !sets(*item, "WAYLAND_DISPLAY") && !sets(*item, "WAYLAND_SOCKET"))
            env.emplace_back(*item);
    }
    // The inherited variable was left out above, so this is the one setting of it the process
    // sees. A scale of 1.25 gives "SLINT_SCALE_FACTOR=1.25".
    std::ostringstream factor;
    factor << "SLINT_SCALE_FACTOR=" << scale;
    env.push_back(factor.str());
    return env;
}

} // namespace

std::filesystem::path findNode()
{
    // A VEXO_NODE that cannot be executed gives an empty path, with no search of PATH, so that a
    // wrong setting shows up instead of another node being used unnoticed.
    if (const char* own = std::getenv("VEXO_NODE"); own != nullptr && *own != '\0')
        return ::access(own, X_OK) == 0 ? std::filesystem::path(own) : std::filesystem::path();
    const char* path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
    // Walks the folders in order and takes the first hit. "/a::/b" tries /a/node, passes over the
    // empty entry and then tries /b/node. The last folder has no colon after it, which empties
    // `rest` and ends the loop.
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::string folder(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (folder.empty())
            continue;
        const std::filesystem::path candidate = std::filesystem::path(folder) / "node";
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

std::filesystem::path findShareFolder()
{
    if (const char* own = std::getenv("VEXO_SLINT_SHARE"); own != nullptr && *own != '\0')
        return own;
    Dl_info info{};
    // Asks the loader which binary holds this function, so the folder is found relative to the
    // program or library itself. A binary at /opt/app/lib/x.so gives /opt/app/share/vexo/slint.
    if (::dladdr(reinterpret_cast<void*>(&findShareFolder), &info) == 0 || info.dli_fname == nullptr)
        return {};
    std::error_code ec;
    // Links are resolved first, so that a linked binary finds the share folder beside its real
    // place. When that fails, the path is used as the loader reported it.
    const auto self = std::filesystem::canonical(info.dli_fname, ec);
    const auto folder = ec ? std::filesystem::path(info.dli_fname).parent_path() : self.parent_path();
    return folder.parent_path() / "share" / "vexo" / "slint";
}

namespace {

Json includeList(const BridgeStart& request)
{
    Json::Array includes;
    for (const auto& folder : request.includes)
        includes.emplace_back(folder);
    return Json(includes);
}

/// What a prestarted process must have compiled to serve `request`: its
/// scale is not part of it (the window is created later, at its scale).
std::string markupKey(const BridgeStart& request)
{
    // The parts are joined with line breaks in a fixed order, so the same include folders in
    // another order make another key and do not match.
    std::string key = request.share.string() + '\n' + request.file + '\n' + request.root;
    for (const auto& folder : request.includes)
        key.append("\n").append(folder);
    return key;
}

/// The processes `prestart` started and no `start` took yet.
std::vector<std::unique_ptr<BridgeClient>>& prestartedClients()
{
    static std::vector<std::unique_ptr<BridgeClient>> clients;
    return clients;
}

} // namespace

std::unique_ptr<BridgeClient> BridgeClient::start(const BridgeStart& request, ApiTable api, Sink sink)
{
    // A waiting process skips the start-up of node, and perhaps the compiling too. If it turns out
    // to be dead, the code falls through to a new process, and the old client is destroyed at the
    // end of this block.
    if (std::unique_ptr<BridgeClient> client = takePrestarted(request)) {
        // Table and sink are copied here, not moved, because the second attempt below needs them
        // again.
        client->table_ = api;
        client->sink_ = sink;
        // running_ turns false only when a write fails or the end of the output is read. A process
        // that died while waiting may therefore still look alive in takePrestarted() and is
        // noticed only here.
        try {
            client->sendLoad(request);
            client->awaitReady(request);
            return client;
        } catch (const BridgeStartError&) {
            // A process that ended while it waited is replaced; one that
            // refused the markup would refuse it again.
            if (client->running_)
                throw;
        }
    }
    std::unique_ptr<BridgeClient> client(new BridgeClient());
    // Both must be set before awaitReady(), which already parses lines against the table and
    // passes events to the sink.
    client->table_ = api;
    client->sink_ = std::move(sink);
    client->spawn(request);
    client->sendLoad(request);
    client->awaitReady(request);
    return client;
}

int BridgeClient::prestart(const BridgeStart& request)
{
    const std::string key = markupKey(request);
    auto& clients = prestartedClients();
    // Asking twice for the same markup starts one process, not two; the second call returns the
    // pid of the first.
    for (const auto& client : clients)
        if (client->prepared_ == key && client->running_)
            return client->pid_;
    std::unique_ptr<BridgeClient> client(new BridgeClient());
    client->spawn(request);
    // A filled prepared_ marks the client as waiting. takePrestarted() finds it by this key, and
    // the destructor kills such a process without the grace time.
    client->prepared_ = key;
    client->send(Json::object(
        {{"op", "prepare"}, {"file", request.file}, {"root", request.root}, {"include", includeList(request)}}));
    const int pid = client->pid_;
    clients.push_back(std::move(client));
    return pid;
}

std::unique_ptr<BridgeClient> BridgeClient::takePrestarted(const BridgeStart& request)
{
    const std::string key = markupKey(request);
    auto& clients = prestartedClients();
    for (auto it = clients.begin(); it != clients.end(); ++it) {
        if ((*it)->prepared_ != key)
            continue;
        std::unique_ptr<BridgeClient> client = std::move(*it);
        // The client is moved out before the erase, which then removes just an empty pointer and
        // leaves the process alone.
        clients.erase(it);
        // From here on the process belongs to a window, so its destructor must let it end by
        // itself first.
        client->prepared_.clear();
        // One that ended meanwhile is of no use: a new process stands in.
        return client->running_ ? std::move(client) : nullptr;
    }
    return nullptr;
}

void BridgeClient::spawn(const BridgeStart& request)
{
    using Cause = BridgeStartError::Cause;
    // What can be missing is checked before any pipe or process exists, so these errors leave
    // nothing to clean up, and each carries its own cause.
    const std::filesystem::path node = findNode();
    if (node.empty())
        throw BridgeStartError(Cause::NoNode, "slint bridge: node not found (install nodejs, or set VEXO_NODE)");
    const auto bridge = request.share / "bridge.mjs";
    const auto package = request.share / "node_modules" / "slint-ui" / "package.json";
    if (!std::filesystem::exists(bridge))
        throw BridgeStartError(Cause::NoInterpreter, "slint bridge: no bridge.mjs in " + request.share.string());
    if (!std::filesystem::exists(package))
        throw BridgeStartError(Cause::NoInterpreter, "slint bridge: the slint-ui package is not installed in " +
                                                         (request.share / "node_modules").string() +
                                                         " (run the set-up)");
    // O_CLOEXEC keeps the pipe ends out of started programs; the copies made by dup2 below do not
    // carry the flag. Without it the child would hold the write end of its own input and would
    // never see that input close.
    int toChild[2];
    int fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0)
        throw BridgeStartError(Cause::NoProcess, "slint bridge: pipe failed");
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        throw BridgeStartError(Cause::NoProcess, "slint bridge: pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    // argv points into these two strings, so they must live until posix_spawn has returned.
    const std::string nodeText = node.string();
    const std::string bridgeText = bridge.string();
    char* argv[] = {const_cast<char*>(nodeText.c_str()), const_cast<char*>(bridgeText.c_str()), nullptr};
    std::vector<std::string> env = childEnvironment(request.scale);
    // The pointers lead into the strings of `env`, which must not be changed or resized after
    // this. The list ends with a null pointer, as the call demands.
    std::vector<char*> envp;
    for (auto& item : env)
        envp.push_back(item.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns the error number itself and does not report through errno, which is why
    // `rc` goes to strerror below.
    const int rc = ::posix_spawn(&pid, nodeText.c_str(), &actions, nullptr, argv, envp.data());
    // The child has its own copies of its two ends now. If this process kept the write end of the
    // output open, reading would never come to an end of file when the child exits.
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    if (rc != 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        throw BridgeStartError(Cause::NoProcess, std::string("slint bridge: cannot start node: ") + std::strerror(rc));
    }
    pid_ = pid;
    input_ = toChild[1];
    // Reading is set to non-blocking next, because readAvailable() reads until nothing is left and
    // would otherwise hang on the last read.
    output_ = fromChild[0];
    ::fcntl(output_, F_SETFL, ::fcntl(output_, F_GETFL) | O_NONBLOCK);
    running_ = true;
}

// The result of send() is not needed here: a failed write clears running_, and awaitReady() then
// reports the ended process.
void BridgeClient::sendLoad(const BridgeStart& request)
{
    // The scale goes along: a prestarted process was started before the
    // window's scale was known, and the toolkit reads it when it creates
    // the window.
    send(Json::object({{"op", "load"},
                       {"file", request.file},
                       {"root", request.root},
                       {"include", includeList(request)},
                       {"scale", Json(static_cast<double>(request.scale))}}));
}

void BridgeClient::awaitReady(const BridgeStart& request)
{
    using Cause = BridgeStartError::Cause;
    const auto until = Clock::now() + request.readyDeadline;
    // Three things end the wait besides the deadline: the ready event, a refused load and the end
    // of the process. The first two are set in handleLine(), the third in ended(), all reached
    // through readAvailable().
    while (!readyReceived_ && readyError_.empty() && running_) {
        if (!waitReadable(until))
            throw BridgeStartError(Cause::NoAnswer, "slint bridge: " + request.root + " not ready in time");
        readAvailable();
    }
    // Looked at first, so that a process that refused the markup and then exited is reported with
    // the refusal and not merely as ended.
    if (!readyError_.empty())
        throw BridgeStartError(Cause::MarkupRefused, "slint bridge: cannot load " + request.root + ": " + readyError_);
    if (!readyReceived_)
        throw BridgeStartError(Cause::NoAnswer, "slint bridge: the interpreter ended (" + endedHow_ + ") before " +
                                                    request.root + " was loaded");
}

// Closing the input is the request to end. The process then has two seconds, looked at every 5 ms,
// before it is killed. pid_ is 0 when ended() has reaped it already, and then there is nothing to
// wait for.
BridgeClient::~BridgeClient()
{
    if (input_ >= 0)
        ::close(input_);
    if (output_ >= 0)
        ::close(output_);
    if (pid_ <= 0)
        return;
    // A process started ahead that no window took holds nothing; it may be
    // in the middle of compiling, which would hold back the program's end.
    if (!prepared_.empty())
        ::kill(pid_, SIGKILL);
    const auto until = Clock::now() + exitGrace;
    // waitpid gives 0 only while the process still runs. Its pid (reaped now) and -1 (nothing to
    // wait for) both end the loop.
    while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
        if (Clock::now() >= until) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Writes the command as one line, the line break marking its end. False means that the process is
// gone, and by then ended() has recorded how.
bool BridgeClient::send(const Json& command)
{
    if (!running_ || input_ < 0)
        return false;
    if (!writeAll(input_, command.dump() + "\n")) {
        ended();
        return false;
    }
    return true;
}

bool BridgeClient::waitReadable(Clock::time_point until)
{
    while (true) {
        // The time left is worked out anew on each turn, so that interrupting signals do not
        // stretch the deadline. Parts of a millisecond are cut off: 0.9 ms left counts as none.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{output_, POLLIN, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left));
        // A closed output wakes the poll as well. The caller's next readAvailable() then meets the
        // end of file and records the end.
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

// Reads until the pipe is empty and handles each complete line on the way, so the sink runs inside
// this call. False means that the process has ended, now or earlier.
bool BridgeClient::readAvailable()
{
    if (!running_)
        return false;
    char chunk[65536];
    while (true) {
        const ssize_t n = ::read(output_, chunk, sizeof chunk);
        if (n == 0) {
            ended();
            return false;
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return true; // EAGAIN: all read
        }
        // A chunk can hold several lines or stop in the middle of one. lines_ keeps the rest until
        // a later chunk completes it.
        lines_.append(
            std::string_view(chunk, static_cast<std::size_t>(n)), [this](std::string_view line) { handleLine(line); },
            [] { logLine("slint bridge: a line of the interpreter longer than 1 MiB was dropped"); });
    }
}

void BridgeClient::handleLine(std::string_view line)
{
    BridgeLine read = readBridgeLine(line, table_);
    // A line that cannot be understood is logged and dropped; the lines after it are still
    // handled.
    if (!read.event) {
        logLine("slint bridge: refused a line of the interpreter: " + read.error);
        return;
    }
    const BridgeEvent& event = *read.event;
    switch (event.kind) {
    case BridgeEvent::Kind::Ready:
        api_ = event.api;
        readyReceived_ = true;
        break;
    case BridgeEvent::Kind::Synced:
        // The highest id is kept, so a late answer to an older sync cannot move the mark back.
        lastSynced_ = std::max(lastSynced_, event.id);
        break;
    case BridgeEvent::Kind::Error:
        // Only a refused "load" ends the wait in awaitReady(). Errors of other commands, "prepare"
        // among them, are logged and passed on.
        if (event.op == "load")
            readyError_ = event.message;
        logLine("slint bridge: the interpreter refused " + (event.op.empty() ? std::string("a line") : event.op) +
                ": " + event.message);
        break;
    default:
        break;
    }
    // The client's own state is updated first, so the sink already finds it current.
    if (sink_)
        sink_(event);
}

void BridgeClient::ended()
{
    // A failed write and the end of the output can both lead here; the first one counts, so the
    // end is logged once.
    if (!running_)
        return;
    running_ = false;
    // Its output closes as it ends: its status follows within moments.
    int status = 0;
    endedHow_ = "ended";
    const auto until = Clock::now() + endStatusWait;
    pid_t reaped = ::waitpid(pid_, &status, WNOHANG);
    while (reaped == 0 && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        reaped = ::waitpid(pid_, &status, WNOHANG);
    }
    if (reaped == pid_) {
        endedHow_ = WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                        : "exited with " + std::to_string(WEXITSTATUS(status));
        // After reaping, the system may give the number to another process, so the destructor must
        // not wait for it or kill it. If the status did not come in time, pid_ stays set and the
        // destructor does the reaping.
        pid_ = 0;
    }
    logLine("slint bridge: the interpreter process of " + (api_.root.empty() ? std::string("a window") : api_.root) +
            " " + endedHow_);
}

// Sends a numbered marker and handles output until its answer is read. Events that arrive
// meanwhile reach the sink within this call.
bool BridgeClient::sync(std::chrono::milliseconds deadline)
{
    const std::int64_t id = nextSync_++;
    if (!send(Json::object({{"op", "sync"}, {"id", Json(id)}})))
        return false;
    const auto until = Clock::now() + deadline;
    // If sync 5 ran out of time and its answer comes during sync 6, the mark is 5, and the wait
    // goes on until 6 is read.
    while (lastSynced_ < id) {
        if (!running_ || !waitReadable(until))
            return false;
        readAvailable();
    }
    return true;
}

} // namespace slint
