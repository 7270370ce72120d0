// bench_products_crestor_daw [changes]: the time from a change made in a
// real DAW session (Ardour's headless Lua session tool, the vtCrestor VST3
// bundle on a track) to the unit holding the value, over a unit of the
// simulated service. The session changes "Input HPF Freq" between its ends
// every 100 ms, logging the monotonic time of each change; this program
// polls the unit's received frames and notes when each new value arrived.
// Prints the median and the worst. Not a test: nothing is asserted.
#include "daw/crestor_daw.h"

#include <test_support/temp_data_folder.h>

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vexo::test::daw;

struct Change {
    std::int64_t at = 0; ///< µs, monotonic
    std::uint16_t value = 0;
};

std::vector<Change> changesLogged(const std::string& log)
{
    std::vector<Change> changes;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string tag, key, at, value;
        std::getline(fields, tag, '\t');
        std::getline(fields, key, '\t');
        std::getline(fields, at, '\t');
        std::getline(fields, value, '\t');
        if (tag == "DAW" && key == "change")
            changes.push_back({std::stoll(at), static_cast<std::uint16_t>(std::stoul(value))});
    }
    return changes;
}

int fail(const std::string& why)
{
    std::fprintf(stderr, "bench_products_crestor_daw: %s\n", why.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    const int changes = argc > 1 ? std::atoi(argv[1]) : 40;
    vexo::test::TempFolder data;
    ::setenv("VEXO_DATA_DIR", data.path().c_str(), 0);
    ::setenv("VEXO_TEST_BIN_DIR", VEXO_BENCH_BIN_DIR, 0);
    ::setenv("DAW_CHANGES", std::to_string(changes).c_str(), 1);
    if (const std::string why = unavailable(false); !why.empty())
        return fail(why);

    DawRig rig(vexo::test::crestor::dawProduct(), Kind::Vst3);
    for (const std::string& error : {rig.start(), rig.createPairedProject(), rig.openPaired("measure")})
        if (!error.empty())
            return fail(error);

    // Arrival time of each write to the high-pass, by polling the unit.
    std::vector<std::int64_t> arrivals;
    std::size_t seen = writesTo(rig.product()).size();
    const std::int64_t deadline = g_get_monotonic_time() + (changes * 100'000 + 60'000'000);
    while (arrivals.size() < static_cast<std::size_t>(changes) && g_get_monotonic_time() < deadline) {
        const std::size_t now = writesTo(rig.product()).size();
        for (; seen < now; ++seen)
            arrivals.push_back(g_get_monotonic_time());
    }
    if (const std::string error = rig.awaitScript("measured"); !error.empty())
        return fail(error);
    rig.letScriptGo("measured");
    if (const std::string error = rig.finishStep(); !error.empty())
        return fail(error);

    const auto logged = changesLogged(rig.scriptLog());
    if (logged.size() != arrivals.size())
        return fail("the unit received " + std::to_string(arrivals.size()) + " writes for " +
                    std::to_string(logged.size()) + " changes");
    std::vector<double> ms;
    for (std::size_t i = 0; i < logged.size(); ++i)
        ms.push_back(static_cast<double>(arrivals[i] - logged[i].at) / 1000.0);
    std::sort(ms.begin(), ms.end());
    std::printf("session change to unit (VST3, %zu changes): median %.2f ms, worst %.2f ms "
                "(includes up to one poll of the unit's frames through the service)\n",
                ms.size(), ms[ms.size() / 2], ms.back());
    return 0;
}
