// Wall time of one whole self-test run ("orvanel --selftest"), the executable
// started as people start it, on the processors this benchmark was started
// with (its affinity mask: `taskset -c 2-5 selftest_bench` runs every
// self-test on CPUs 2 to 5, never outside them), and on the first 2 of those
// processors (confined with taskset; TBB and the codecs follow the mask). The
// reference is the run on the whole mask, measured in the same program: the
// 2-processor figure is read as a ratio to it. A run that does not pass is an error.
// Run: build/release/bench/selftest_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only
//      taskset -c 0-3 build/release/bench/selftest_bench ...
#include <benchmark/benchmark.h>
#include <sched.h>

#include <string>
#include <vector>

#include "tests/RunProgram.h"

namespace {

// The processors of this process's affinity mask, in order.
std::vector<int> allowedProcessors() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    std::vector<int> processors;
    if (sched_getaffinity(0, sizeof mask, &mask) != 0) return processors;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &mask)) processors.push_back(cpu);
    return processors;
}

// "2,3,5": the first `count` allowed processors (all of them for 0), for taskset -c.
std::string processorList(std::size_t count) {
    const std::vector<int> allowed = allowedProcessors();
    if (count == 0 || count > allowed.size()) count = allowed.size();
    std::string list;
    for (std::size_t i = 0; i < count; ++i) list += (i ? "," : "") + std::to_string(allowed[i]);
    return list;
}

// Exit status of `taskset -c LIST orvanel --selftest`, output discarded; -1 when it did not run.
int runSelfTest(std::size_t cpus) {
    return orv::testing::runProgram({"taskset", "-c", processorList(cpus), ORV_EXECUTABLE, "--selftest"});
}

void SelfTestRun(benchmark::State& state) {
    const std::size_t cpus = static_cast<std::size_t>(state.range(0));
    state.SetLabel("CPUs " + processorList(cpus));
    for (auto _ : state)
        if (runSelfTest(cpus) != 0) state.SkipWithError("the self-test did not pass");
}
// 0: every processor of the mask the benchmark was started with.
BENCHMARK(SelfTestRun)->ArgName("cpus")->Arg(0)->Arg(2)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
