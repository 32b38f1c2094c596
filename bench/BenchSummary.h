#pragma once
// For benchmark programs that print their own summary: a console reporter
// that also keeps every repetition's counters ("function.counter") and real
// time in milliseconds ("function"), and their median.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace orv::benchsupport {

class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::vector<double>> counters;
    std::map<std::string, std::vector<double>> milliseconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const std::string& name = run.run_name.function_name;
            for (const auto& [counter, value] : run.counters) counters[name + "." + counter].push_back(value);
            milliseconds[name].push_back(run.GetAdjustedRealTime() * 1e3 /
                                         benchmark::GetTimeUnitMultiplier(run.time_unit));
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// The middle value; the mean of the two middle ones for an even count; 0 for none.
inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace orv::benchsupport
