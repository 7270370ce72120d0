#pragma once
// Console output, and per benchmark the median over its repetitions of one
// figure (a counter, or the time per iteration), whether the repetitions
// themselves are reported or only their aggregates
// (--benchmark_report_aggregates_only): what an anchor's ratio is taken from.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace vexo::bench {

class MedianReporter : public benchmark::ConsoleReporter {
public:
    /// The counter `counter`, or with an empty name the real time per
    /// iteration in the benchmark's own unit.
    explicit MedianReporter(std::string counter = {}) : ConsoleReporter(OO_Tabular), counter_(std::move(counter)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            double value = run.GetAdjustedRealTime();
            if (!counter_.empty()) {
                const auto found = run.counters.find(counter_);
                if (found == run.counters.end())
                    continue;
                value = found->second.value;
            }
            const std::string& args = run.run_name.args;
            const std::string name = run.run_name.function_name + (args.empty() ? "" : "/" + args);
            if (run.run_type == Run::RT_Iteration)
                repetitions_[name].push_back(value);
            else if (run.aggregate_name == "median")
                medians_[name] = value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    /// The median of the benchmark `name`, with its arguments ("Save/8");
    /// 0 when it did not run.
    double median(const std::string& name) const
    {
        if (const auto aggregate = medians_.find(name); aggregate != medians_.end())
            return aggregate->second;
        const auto found = repetitions_.find(name);
        if (found == repetitions_.end() || found->second.empty())
            return 0;
        std::vector<double> values = found->second;
        std::sort(values.begin(), values.end());
        const std::size_t middle = values.size() / 2;
        return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    }

private:
    std::string counter_;
    std::map<std::string, std::vector<double>> repetitions_;
    std::map<std::string, double> medians_;
};

} // namespace vexo::bench
