// A parameter change through the runtime, the way a caller that looks the
// unit's proxy up for each change makes it: proxy lookup, numbered change,
// the unit's acknowledgement. Units simulated by the simulated service (a
// process, over TCP on 127.0.0.1) or in this process, 8, 200 or 1,000 of
// them. Reports the median and the 99th percentile of the per-change
// latency (p50_us, p99_us), and the same for the lookup alone. Through the
// service, each change alternates with plain TCP round trips of the same
// sizes to a peer that only echoes: a thread of this process (raw_p50_us,
// raw_p99_us) and a process of its own, as the service is (rawproc_p50_us,
// rawproc_p99_us), and the ratios of the medians and of the 99th
// percentiles to each (ratio_p50, ratio_p99; ratio_proc_p50,
// ratio_proc_p99): the load of the machine weighs on all alike. Beside that
// request with its reply, the plug-in's own kind of change: fire and forget
// through a unit link's proxy (the frame queued for the sender), allocations
// counted.
#include <bench_support/allocation_counter.h>
#include <bench_support/free_tcp_port.h>
#include <bench_support/percentiles.h>
#include <bench_support/temp_data_folder.h>
#include <runtime/iconnection_manager.h>
#include <runtime/iunit_proxy.h>
#include <runtime/vexo_context_ext.h>
#include <sim_service/service_process.h>
#include <sim_units/service_protocol.h>
#include <unit/default_send_msg.h>
#include <unit/param_change_msg.h>
#include <unit/reply_messages.h>

#include <core/data_folder.h>
#include <core/file/file_helpers.h>
#include <os/module_path.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <spawn.h>
#include <sys/wait.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using namespace JOX;
using Clock = std::chrono::steady_clock;

std::string dataFolder;
std::uint16_t servicePort = 0;

std::string scenario(int units)
{
    std::string text = "unit id=1000 type=1\n";
    for (int i = 1; i < units; ++i)
        text += "unit id=" + std::to_string(2000 + i) + " type=3\n";
    return text;
}

/// The runtime connected to `units` simulated units, in the service or in
/// this process, for one benchmark run.
class Connected {
public:
    Connected(int units, bool service)
    {
        RuntimeOptions options;
        options.replyTimeoutMs = 5000;
        if (service) {
            const std::string program =
                std::filesystem::path(vexo::os::programPath()).parent_path().parent_path() / "bin/vexo_service_sim";
            ok_ = writeFileAtomically(dataFolder + "scenario.txt", scenario(units)) &&
                  service_.start(program, {"--port", std::to_string(servicePort), "--scenario",
                                           dataFolder + "scenario.txt"});
            options.mode = RuntimeOptions::Mode::Service;
        } else {
            options.mode = RuntimeOptions::Mode::Direct;
            options.scenarioText = scenario(units);
            ok_ = true;
        }
        ok_ = ok_ && VexoContextExt::configure(options);
        manager_ = VexoContext::getConnectionManager();
        ok_ = ok_ && manager_->setup(0, 0, "bench", 0) && manager_->start();
        for (int i = 0; ok_ && i < 1000 && count() != units; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ok_ = ok_ && count() == units;
    }
    ~Connected()
    {
        manager_->release();
        service_.stop();
    }
    bool ok() const { return ok_; }
    IConnectionManager& manager() { return *manager_; }

private:
    int count()
    {
        std::shared_ptr<ConnectionEntry[]> list;
        std::uint16_t n = 0;
        manager_->getConnectedUnits(list, 0xFFFE, 255, 0xFFFF, n);
        return n;
    }

    sim::ServiceProcess service_;
    IConnectionManager* manager_ = nullptr;
    bool ok_ = false;
};

using vexo::bench::Percentiles;
using vexo::bench::percentiles;
using vexo::bench::reportPercentiles;

constexpr const char* echoPeerFlag = "--echo-peer";

/// Where the echoing end of a plain round trip runs.
enum class PeerKind { Thread, Process };

/// A TCP connection on 127.0.0.1 to a peer that reads `request` bytes and
/// answers with `reply` bytes: the round trip that the change's two frames
/// make at the least, without a runtime or a service. The caller reads the
/// answer itself, as the simplest client would. The peer is a thread of this
/// process, or a process of its own as the service is: on a virtual machine
/// a switch between processes can cost far more than one between threads.
class EchoPeer {
public:
    EchoPeer(PeerKind kind, std::size_t request, std::size_t reply) : request_(request), reply_(reply)
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ok_ = listener >= 0 && ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              ::listen(listener, 1) == 0 &&
              ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        const std::uint16_t port = ntohs(address.sin_port);
        if (ok_ && kind == PeerKind::Thread)
            echo_ = std::thread([port, request, reply] { serve(port, request, reply); });
        else if (ok_)
            ok_ = spawnPeer(port);
        pollfd waiting{listener, POLLIN, 0};
        ok_ = ok_ && ::poll(&waiting, 1, 10000) == 1;
        client_ = ok_ ? ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
        ok_ = ok_ && client_ >= 0;
        if (listener >= 0)
            ::close(listener);
        const int one = 1;
        if (client_ >= 0)
            ::setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~EchoPeer()
    {
        if (client_ >= 0) {
            ::shutdown(client_, SHUT_RDWR);
            ::close(client_);
        }
        if (echo_.joinable())
            echo_.join();
        if (peer_ > 0)
            ::waitpid(peer_, nullptr, 0);
    }
    bool ok() const { return ok_; }

    /// One round trip; false when the connection failed.
    bool roundTrip()
    {
        std::vector<std::uint8_t> out(request_, 0x5A);
        std::vector<std::uint8_t> in(reply_);
        return sim::writeAll(client_, out) && sim::readExact(client_, in);
    }

    /// The peer's side: connects to `port` and answers every `request`
    /// bytes with `reply` bytes until the connection ends.
    static int serve(std::uint16_t port, std::size_t request, std::size_t reply)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            if (fd >= 0)
                ::close(fd);
            return 1;
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::vector<std::uint8_t> in(request);
        const std::vector<std::uint8_t> out(reply, 0xA5);
        while (sim::readExact(fd, in) && sim::writeAll(fd, out)) {
        }
        ::close(fd);
        return 0;
    }

private:
    /// This program again, started afresh (a forked copy would share its
    /// pages until either writes them, slowing both sides down).
    bool spawnPeer(std::uint16_t port)
    {
        const std::string program = vexo::os::programPath();
        std::vector<std::string> words{program, std::string(echoPeerFlag), std::to_string(port),
                                       std::to_string(request_), std::to_string(reply_)};
        std::vector<char*> arguments;
        for (std::string& word : words)
            arguments.push_back(word.data());
        arguments.push_back(nullptr);
        return ::posix_spawn(&peer_, program.c_str(), nullptr, nullptr, arguments.data(), environ) == 0;
    }

    std::size_t request_;
    std::size_t reply_;
    int client_ = -1;
    bool ok_ = false;
    std::thread echo_;
    pid_t peer_ = -1;
};

// The acknowledgement: a generic reply (13 header bytes, 4 body bytes).
constexpr std::size_t acknowledgementSize = 17;
// What the service protocol adds to a unit frame: its header and the unit's ID.
constexpr std::size_t serviceOverhead = sim::ServiceHeaderSize + 4;

// The last unit of the list: a lookup that scans walks the whole list.
constexpr std::uint32_t lastUnit(int units)
{
    return static_cast<std::uint32_t>(2000 + units - 1);
}

/// A plain round trip's peer and its times.
struct Anchor {
    std::unique_ptr<EchoPeer> peer;
    std::string prefix; ///< of its counters
    std::vector<double> micros;
};

/// One plain round trip to each anchor, timed; false when one failed.
bool timeAnchors(std::vector<Anchor>& anchors)
{
    for (Anchor& anchor : anchors) {
        const auto start = Clock::now();
        if (!anchor.peer->roundTrip())
            return false;
        anchor.micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return true;
}

/// The anchor's percentiles and the change's ratios to them: ratio_p50 /
/// ratio_p99 against the thread peer, ratio_proc_p50 / ratio_proc_p99
/// against the process peer.
void reportRatios(benchmark::State& state, const Percentiles& change, Anchor& anchor)
{
    if (anchor.micros.empty())
        return;
    const Percentiles plain = percentiles(anchor.micros);
    reportPercentiles(state, anchor.micros, anchor.prefix);
    const std::string ratio = anchor.prefix == "raw_" ? "ratio_" : "ratio_proc_";
    state.counters[ratio + "p50"] = plain.p50 > 0 ? change.p50 / plain.p50 : 0;
    state.counters[ratio + "p99"] = plain.p99 > 0 ? change.p99 / plain.p99 : 0;
}

void BM_ParameterChange(benchmark::State& state)
{
    const int units = static_cast<int>(state.range(0));
    Connected connected(units, state.range(1) != 0);
    if (!connected.ok()) {
        state.SkipWithError("the runtime did not connect to the units");
        return;
    }
    const std::uint32_t id = lastUnit(units);
    const bool service = state.range(1) != 0;
    std::uint32_t changeSize = 0;
    ParamChangeMsg(0xFFFC, id, 7, 0).serialize(changeSize);
    // Each change alternates with a plain round trip to each anchor.
    std::vector<Anchor> anchors;
    if (service)
        for (const auto& [kind, prefix] : {std::pair{PeerKind::Thread, "raw_"}, std::pair{PeerKind::Process, "rawproc_"}}) {
            anchors.push_back({std::make_unique<EchoPeer>(kind, serviceOverhead + changeSize,
                                                          serviceOverhead + acknowledgementSize),
                               prefix, {}});
            if (!anchors.back().peer->ok()) {
                state.SkipWithError("no plain TCP connection on 127.0.0.1");
                return;
            }
        }
    std::vector<double> micros;
    std::uint8_t value = 0;
    for (auto _ : state) {
        ParamChangeMsg change(0xFFFC, id, 7, value++);
        std::uint32_t size = 0;
        auto bytes = change.serialize(size);
        bytes.get()[12] = static_cast<char>(value == 0 ? 1 : value); // numbered: the acknowledgement is awaited
        DefaultSendMsg numbered(bytes, static_cast<std::int32_t>(size));
        if (!timeAnchors(anchors)) {
            state.SkipWithError("the plain round trip failed");
            break;
        }
        const auto start = Clock::now();
        std::shared_ptr<IUnitProxy> proxy;
        const bool found = connected.manager().getProxy(proxy, id);
        const auto reply = found ? proxy->sendAndWait(numbered, 5000) : nullptr;
        const std::chrono::duration<double> elapsed = Clock::now() - start;
        if (!std::dynamic_pointer_cast<GenericReply>(reply)) {
            state.SkipWithError("a change was not acknowledged");
            break;
        }
        state.SetIterationTime(elapsed.count());
        micros.push_back(elapsed.count() * 1e6);
    }
    if (micros.empty())
        return;
    const Percentiles change = percentiles(micros);
    reportPercentiles(state, micros);
    for (Anchor& anchor : anchors)
        reportRatios(state, change, anchor);
}
BENCHMARK(BM_ParameterChange)
    ->ArgNames({"units", "service"})
    ->Args({8, 1})
    ->Args({200, 1})
    ->Args({1000, 1})
    ->Args({8, 0})
    ->Args({200, 0})
    ->Args({1000, 0})
    ->Iterations(3000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_LinkParameterChange(benchmark::State& state)
{
    const int units = static_cast<int>(state.range(0));
    Connected connected(units, state.range(1) != 0);
    std::shared_ptr<IUnitProxy> proxy;
    if (!connected.ok() || !connected.manager().getProxy(proxy, lastUnit(units)) || !proxy) {
        state.SkipWithError("the runtime did not connect to the units");
        return;
    }
    // A plug-in's link proxy: its writes go to the sender queue and never
    // wait for the unit.
    proxy->setClientId(4321);
    std::uint64_t allocations = 0, callerAllocations = 0, refused = 0;
    std::uint8_t value = 0;
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        const std::size_t before = vexo::bench::allocationCount();
        const std::size_t callerBefore = vexo::bench::threadAllocationCount();
        const auto start = Clock::now();
        refused += proxy->sendParam(7, value++, 250, 1) ? 0 : 1;
        const std::chrono::duration<double> elapsed = Clock::now() - start;
        callerAllocations += vexo::bench::threadAllocationCount() - callerBefore;
        allocations += vexo::bench::allocationCount() - before;
        micros.push_back(elapsed.count() * 1e6);
    }
    state.counters["allocs/change"] = benchmark::Counter(static_cast<double>(allocations) / state.iterations());
    // The sending thread's own, apart from the sender delivering meanwhile.
    state.counters["caller_allocs/change"] =
        benchmark::Counter(static_cast<double>(callerAllocations) / state.iterations());
    state.counters["refused"] = static_cast<double>(refused);
    reportPercentiles(state, micros);
}
BENCHMARK(BM_LinkParameterChange)
    ->ArgNames({"units", "service"})
    ->Args({8, 1})
    ->Args({8, 0})
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond);

void BM_ProxyLookup(benchmark::State& state)
{
    const int units = static_cast<int>(state.range(0));
    Connected connected(units, state.range(1) != 0);
    if (!connected.ok()) {
        state.SkipWithError("the runtime did not connect to the units");
        return;
    }
    const std::uint32_t id = lastUnit(units);
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = Clock::now();
        std::shared_ptr<IUnitProxy> proxy;
        benchmark::DoNotOptimize(connected.manager().getProxy(proxy, id));
        const std::chrono::duration<double> elapsed = Clock::now() - start;
        state.SetIterationTime(elapsed.count());
        micros.push_back(elapsed.count() * 1e6);
    }
    reportPercentiles(state, micros);
}
BENCHMARK(BM_ProxyLookup)
    ->ArgNames({"units", "service"})
    ->Args({8, 1})
    ->Args({200, 1})
    ->Args({1000, 1})
    ->Args({8, 0})
    ->Args({200, 0})
    ->Args({1000, 0})
    ->Iterations(20000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == echoPeerFlag)
        return EchoPeer::serve(static_cast<std::uint16_t>(std::stoul(argv[2])), std::stoul(argv[3]),
                               std::stoul(argv[4]));
    dataFolder = vexo::bench::makeTempDataFolder();
    if (dataFolder.empty())
        return 1;
    std::string error;
    servicePort = vexo::bench::freeTcpPort();
    if (!JOX::prepareDataFolder(dataFolder, error) ||
        !JOX::writeFileAtomically(dataFolder + "config/joxconfig_user.xml",
                                  "<?xml version=\"1.0\"?><jox-config><network><service-port>" +
                                      std::to_string(servicePort) + "</service-port></network></jox-config>"))
        return 1;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(dataFolder);
    return 0;
}
