// Wall time of one whole self-test run ("orvanel --selftest"), the executable
// started as people start it, confined to the first N processors with
// taskset (TBB and the codecs follow the affinity mask). The reference is the
// same run on all 8 processors, measured in the same program: the 2-processor
// figure is read as a ratio to it. A run that does not pass is an error.
// Run: build/release/bench/selftest_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only
#include <benchmark/benchmark.h>

#include <string>

#include "tests/RunProgram.h"

namespace {

// Exit status of `taskset -c 0-(cpus-1) orvanel --selftest`, output discarded; -1 when it did not run.
int runSelfTest(int cpus) {
    return orv::testing::runProgram({"taskset", "-c", "0-" + std::to_string(cpus - 1), ORV_EXECUTABLE, "--selftest"});
}

void SelfTestRun(benchmark::State& state) {
    for (auto _ : state)
        if (runSelfTest(static_cast<int>(state.range(0))) != 0) state.SkipWithError("the self-test did not pass");
}
BENCHMARK(SelfTestRun)->ArgName("cpus")->Arg(8)->Arg(2)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
