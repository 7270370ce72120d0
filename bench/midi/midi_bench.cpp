// MIDI control: one poll of the mapping engine over 8 ports that each hold a
// message hitting a parameter mapping (with the INFO line per message that
// the default log level writes, and with that level above INFO), next to
// the cost of only queueing the messages; and loading a mapping file of
// 2,000 lines at init. Runs in a fresh data folder below $TMPDIR.
#include <bench_support/temp_data_folder.h>
#include <midi/jox_midi_manager.h>
#include <midi/mapping_line.h>
#include <midi/memory_midi_input.h>

#include <core/data_folder.h>
#include <core/logger/log.h>

#include <benchmark/benchmark.h>

#include <bench_support/allocation_counter.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

std::string dataFolder;
constexpr unsigned ports = 8;
constexpr std::uint8_t CC = JOX::JOXMidiManager::CONTROL_CHANGE;

struct PollRig {
    std::shared_ptr<JOX::MemoryMidiInputSystem> inputs = std::make_shared<JOX::MemoryMidiInputSystem>();
    JOX::JOXMidiManager engine{dataFolder + "config/none.config", inputs};

    PollRig()
    {
        for (unsigned p = 0; p < ports; ++p) {
            inputs->addPort();
            engine.addParameterMapping(static_cast<std::uint8_t>(p), CC, 7, 100 + p, 3, 0, 0);
        }
        // A full table around them, so the lookups are not in a toy map.
        for (std::uint8_t c = 0; c < 16; ++c)
            for (std::uint8_t d = 8; d < 128; ++d)
                engine.addParameterMapping(c, CC, d, 500, d, d, 0);
        engine.init();
    }

    void feed()
    {
        for (unsigned p = 0; p < ports; ++p)
            inputs->send(p, {static_cast<std::uint8_t>(0xB0 | p), 7, 64});
    }
};

void pollEightPorts(benchmark::State& state, int logLevel)
{
    JOX::LoggerJOX::getInstance()->setLevel(logLevel);
    PollRig rig;
    std::size_t events = 0;
    const std::size_t before = vexo::bench::allocationCount();
    for (auto _ : state) {
        rig.feed();
        events += rig.engine.pollEvents().size();
    }
    if (events != ports * static_cast<std::size_t>(state.iterations()))
        state.SkipWithError("not every message gave its event");
    state.counters["events/poll"] = double(events) / double(state.iterations());
    state.counters["allocs/poll"] =
        double(vexo::bench::allocationCount() - before) / double(state.iterations());
    JOX::LoggerJOX::getInstance()->setLevel(JOX::LogLevel::Info);
}

void PollEightPortsLoggingStamps(benchmark::State& state)
{
    pollEightPorts(state, JOX::LogLevel::Info);
}
BENCHMARK(PollEightPortsLoggingStamps);

void PollEightPortsQuietLog(benchmark::State& state)
{
    pollEightPorts(state, JOX::LogLevel::Warning);
}
BENCHMARK(PollEightPortsQuietLog);

// The in-memory input alone (queue and take the eight messages): what the
// engine's own matching adds shows as the difference.
void InputOnlyEightPorts(benchmark::State& state)
{
    PollRig rig;
    std::vector<std::unique_ptr<JOX::IMidiInputPort>> open;
    for (unsigned p = 0; p < ports; ++p)
        open.push_back(rig.inputs->openPort(p));
    std::vector<std::uint8_t> bytes;
    double stamp = 0;
    for (auto _ : state) {
        rig.feed();
        for (auto& port : open) {
            port->takeMessage(bytes, stamp);
            benchmark::DoNotOptimize(bytes.data());
        }
    }
}
BENCHMARK(InputOnlyEightPorts);

void LoadMappingFile2000Lines(benchmark::State& state)
{
    const std::string path = dataFolder + "config/joxsa_midi_2000.config";
    {
        std::ofstream out(path);
        for (unsigned i = 0; i < 2000; ++i) {
            const auto channel = static_cast<std::uint8_t>(i / 128);
            const auto data = static_cast<std::uint8_t>(i % 128);
            const auto status = static_cast<std::uint8_t>((CC << 4) | channel);
            if (i % 4 == 0)
                out << JOX::MidiMappingLine::format(
                           JOX::JOXMidiConfig("/home/user/sessions/set " + std::to_string(i) + ".joxp", status, data,
                                              static_cast<std::uint16_t>(i)))
                    << "\n";
            else
                out << JOX::MidiMappingLine::format(JOX::JOXMidiConfig::parameter(
                           1000 + i % 16, static_cast<std::uint8_t>(i % 200), static_cast<std::uint16_t>(i), status,
                           data))
                    << "\n";
        }
    }
    auto inputs = std::make_shared<JOX::MemoryMidiInputSystem>();
    inputs->addPort(); // a port, so init warns of nothing
    std::size_t loaded = 0;
    for (auto _ : state) {
        JOX::JOXMidiManager engine(path, inputs);
        engine.init();
        loaded = engine.allMappings().size();
        benchmark::DoNotOptimize(loaded);
    }
    if (loaded != 2000)
        state.SkipWithError("the file did not load whole");
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(LoadMappingFile2000Lines)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    dataFolder = vexo::bench::makeTempDataFolder();
    if (dataFolder.empty())
        return 1;
    std::string error;
    if (!JOX::prepareDataFolder(dataFolder, error))
        return 1;
    JOX::LoggerJOX::getInstance()->open("jox_bench");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(dataFolder);
    return 0;
}
