// Core services: the cost of a disabled log call as callers make it, lines
// written per second and allocations per line (next to the cost of the bare
// write(2) that each line must make, with the ratio of the two printed after
// the table, also from a run that alternates the two), and loading a large
// deployment description with the newest-firmware search. Runs in a fresh
// data folder below $TMPDIR.
#include <bench_support/temp_data_folder.h>
#include <core/data_folder.h>
#include <core/file/deployment_config.h>
#include <core/file/path_manager.h>
#include <core/jox_config_manager.h>
#include <core/logger/log.h>
#include <core/logger/log_line.h>

#include <benchmark/benchmark.h>

#include <bench_support/allocation_counter.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string dataFolder;

void DisabledLogCall(benchmark::State& state)
{
    const std::size_t before = vexo::bench::allocationCount();
    for (auto _ : state)
        JOX_LOG(JOX::LogLevel::Trace, "value " << state.iterations() << " of " << 3.5);
    vexo::bench::reportAllocations(state, before);
}
BENCHMARK(DisabledLogCall);

void DisabledChannelCall(benchmark::State& state)
{
    for (auto _ : state)
        JOX_LOG_CHANNEL(JOX::LogChannel::Midi, JOX::LogLevel::Trace, "value " << state.iterations());
}
BENCHMARK(DisabledChannelCall);

// Allocations of all threads during the timed loop, per line: the threads
// start and finish the loop together, and thread 0 reads the counter before
// and after it.
class AllocationsPerItem {
public:
    explicit AllocationsPerItem(const benchmark::State& state)
        : measuring_(state.thread_index() == 0), before_(measuring_ ? vexo::bench::allocationCount() : 0)
    {
    }
    void report(benchmark::State& state) const
    {
        if (measuring_)
            state.counters["allocs/op"] = benchmark::Counter(
                static_cast<double>(vexo::bench::allocationCount() - before_), benchmark::Counter::kAvgIterations);
    }

private:
    bool measuring_;
    std::size_t before_;
};

constexpr const char* lineText = "benchmark line with a value 42 and some more text to write";

// The line every logging benchmark writes: `lineText`, as a caller streams
// it, and inlined as a caller's own log call is.
[[gnu::always_inline]] inline void logBenchmarkLine()
{
    JOX_LOG(JOX::LogLevel::Info, "benchmark line with a value " << 42 << " and some more text to write");
}

void EnabledLineToFile(benchmark::State& state)
{
    const AllocationsPerItem allocations(state);
    for (auto _ : state)
        logBenchmarkLine();
    state.SetItemsProcessed(state.iterations());
    allocations.report(state);
}
BENCHMARK(EnabledLineToFile)->Threads(1)->Threads(4)->UseRealTime();

int floorFile = -1;
std::size_t recordSize = 0; // of one EnabledLineToFile line, line end included

// A record as long as a benchmark line, line end included.
std::string floorRecord()
{
    return std::string(recordSize - 1, 'w') + '\n';
}

// The floor under EnabledLineToFile: one write(2) of a record as long as its
// lines, to a file opened for appending, and nothing else.
void WriteSyscallFloor(benchmark::State& state)
{
    const std::string record = floorRecord();
    for (auto _ : state)
        benchmark::DoNotOptimize(::write(floorFile, record.data(), record.size()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(WriteSyscallFloor)->Threads(1)->Threads(4)->UseRealTime();

// One thread's lines and plain writes in alternating blocks of one run: the
// cost of a write(2) drifts by a quarter within a minute on a shared host,
// and between two separate benchmarks that drift falls on the ratio. Here it
// falls on both sides alike.
void LineAgainstWriteInterleaved(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    constexpr int block = 128;
    const std::string record = floorRecord();
    Clock::duration lines{};
    Clock::duration writes{};
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < block; ++i)
            logBenchmarkLine();
        const auto linesDone = Clock::now();
        for (int i = 0; i < block; ++i)
            benchmark::DoNotOptimize(::write(floorFile, record.data(), record.size()));
        writes += Clock::now() - linesDone;
        lines += linesDone - start;
    }
    const double count = static_cast<double>(state.iterations()) * block;
    const double lineNs = std::chrono::duration<double, std::nano>(lines).count() / count;
    const double writeNs = std::chrono::duration<double, std::nano>(writes).count() / count;
    state.counters["line_ns"] = lineNs;
    state.counters["write_ns"] = writeNs;
    state.counters["ratio"] = writeNs / lineNs;
}
BENCHMARK(LineAgainstWriteInterleaved)->UseRealTime();

void writeDeploymentFixture(int units, int firmwareFiles)
{
    fs::create_directories(dataFolder + "deploy/config");
    fs::create_directories(dataFolder + "hw");
    for (int file = 0; file < 10; ++file) {
        std::ofstream out(dataFolder + "deploy/config/vendor" + std::to_string(file) + ".xml");
        out << "<vexo-vendor-config version=\"1\"><vendor id=\"" << (file + 2) << "\" name=\"v" << file
            << "\"><versions><vexo-host major=\"19\" minor=\"0\" build=\"*\">";
        for (int u = 0; u < units / 10; ++u)
            out << "<unit hw-type=\"" << u << "\" hw-version=\"*\"><firmware major=\"1\" minor=\"2\" build=\"" << u
                << "\" rpath=\"fw_" << u << ".hex\"/></unit>";
        out << "</vexo-host></versions><units>";
        for (int u = 0; u < units / 10; ++u)
            out << "<unit hw-type=\"" << u << "\" name=\"Unit " << u << "\" description=\"d\" dev=\"atsam3x8c\"/>";
        out << "</units></vendor></vexo-vendor-config>";
    }
    for (int i = 0; i < firmwareFiles; ++i)
        std::ofstream(dataFolder + "hw/_tolvi_v19-" + std::to_string(i / 100) + "-" + std::to_string(i) + ".hex")
            << ":00000001FF\n";
}

void LoadDeploymentOf200Units(benchmark::State& state)
{
    for (auto _ : state) {
        JOX::DeploymentConfig config(dataFolder + "deploy/config/");
        config.loadIfNeeded();
        JOX::FirmwareInfo info;
        benchmark::DoNotOptimize(config.findFirmware(11, 19, 1, {19, 0, 5973}, false, info));
    }
}
BENCHMARK(LoadDeploymentOf200Units)->Unit(benchmark::kMillisecond);

void NewestFirmwareAmong1000Files(benchmark::State& state)
{
    std::string path;
    for (auto _ : state)
        benchmark::DoNotOptimize(JOX::JOXConfigManager::findLatestFirmwareFile("_tolvi_v", "hex", path));
}
BENCHMARK(NewestFirmwareAmong1000Files)->Unit(benchmark::kMillisecond);

/// Console output plus, per benchmark and thread count, the medians over the
/// repetitions of the items per second and the allocations per item, whether
/// the repetitions themselves are reported or only their aggregates.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    using Key = std::pair<std::string, std::int64_t>; // function name, threads

    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            for (const char* counter : {"items_per_second", "allocs/op", "line_ns", "write_ns", "ratio"})
                note(run, counter);
        ConsoleReporter::ReportRuns(runs);
    }

    /// The median of `counter`; negative when the benchmark did not run.
    double median(const Key& key, const std::string& counter) const
    {
        if (const auto found = medians_.find({key, counter}); found != medians_.end())
            return found->second;
        const auto found = repetitions_.find({key, counter});
        if (found == repetitions_.end() || found->second.empty())
            return -1;
        std::vector<double> values = found->second;
        std::sort(values.begin(), values.end());
        const std::size_t middle = values.size() / 2;
        return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    }

private:
    using CounterKey = std::pair<Key, std::string>;

    void note(const Run& run, const std::string& counter)
    {
        const auto found = run.counters.find(counter);
        if (found == run.counters.end())
            return;
        const CounterKey key{{run.run_name.function_name, run.threads}, counter};
        if (run.run_type == Run::RT_Iteration)
            repetitions_[key].push_back(found->second.value);
        else if (run.aggregate_name == "median")
            medians_[key] = found->second.value;
    }

    std::map<CounterKey, std::vector<double>> repetitions_;
    std::map<CounterKey, double> medians_;
};

// "EnabledLineToFile/threads:N: L lines/s, plain write(2) W/s, ratio R,
// A allocs/line" for each thread count that ran with its floor, and the
// ratio of the interleaved run.
void printWriteRatios(const RatioReporter& reporter)
{
    for (const std::int64_t threads : {1, 4}) {
        const double lines = reporter.median({"EnabledLineToFile", threads}, "items_per_second");
        const double writes = reporter.median({"WriteSyscallFloor", threads}, "items_per_second");
        const double allocations = reporter.median({"EnabledLineToFile", threads}, "allocs/op");
        if (lines <= 0 || writes <= 0)
            continue;
        std::printf("EnabledLineToFile/threads:%lld: %.0f lines/s, plain write(2) %.0f/s, ratio %.2f, %.3f "
                    "allocs/line (%zu-byte records)\n",
                    static_cast<long long>(threads), lines, writes, lines / writes, allocations, recordSize);
    }
    const RatioReporter::Key interleaved{"LineAgainstWriteInterleaved", 1};
    if (const double ratio = reporter.median(interleaved, "ratio"); ratio > 0)
        std::printf("LineAgainstWriteInterleaved: line %.0f ns, plain write(2) %.0f ns, ratio %.2f\n",
                    reporter.median(interleaved, "line_ns"), reporter.median(interleaved, "write_ns"), ratio);
}

} // namespace

int main(int argc, char** argv)
{
    dataFolder = vexo::bench::makeTempDataFolder();
    if (dataFolder.empty())
        return 1;
    std::string error;
    if (!JOX::prepareDataFolder(dataFolder, error))
        return 1;
    writeDeploymentFixture(200, 1000);
    JOX::LoggerJOX::getInstance()->open("jox_bench");
    floorFile = ::open((dataFolder + "floor.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (floorFile < 0)
        return 1;

    recordSize = JOX::composeLogLine(JOX::LogLevel::Info, __LINE__, __FILE__, lineText, JOX::LogTime::now(),
                                     JOX::currentThreadMark())
                     .size() +
                 1;

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printWriteRatios(reporter);
    ::close(floorFile);
    fs::remove_all(dataFolder);
    return 0;
}
