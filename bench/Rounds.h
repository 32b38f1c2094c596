#pragma once
// Ours against references, like with like: every side runs once per round,
// the order turning each round (ours first, then the references; next round
// the references first), so a change of machine load falls on both sides.
// The report gives each round's times and ratios ours / reference, the load
// average beside them, and the medians; a side whose rounds differ by more
// than 25 % gets no ratio: "too noisy, run again"; fewer than 3 rounds give none either.
//
// Thread: the caller's; each side's run is synchronous.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchSummary.h"

namespace orv::benchsupport {

// One side of a comparison. `runSeconds` does the work once and returns the
// seconds it measured (the side decides what counts, e.g. without a command's
// start-up); a negative value is a failed run.
struct Side {
    std::string name;
    std::function<double()> runSeconds;
};

// Seconds per round, indexed [side][round]; a failed run is negative.
struct Rounds {
    std::vector<std::string> names;
    std::vector<std::vector<double>> seconds;
    std::vector<double> loadBefore;  // 1-minute load average when each round began

    bool operator==(const Rounds&) const = default;
};

// Largest over smallest, minus one: 0.25 means the slowest round took 25 % longer.
inline double spread(const std::vector<double>& values) {
    if (values.empty()) return 0;
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return *low > 0 ? *high / *low - 1 : 1e9;
}

inline constexpr double noisySpread = 0.25;
inline constexpr std::size_t minimumRounds = 3;

inline double loadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// Runs `rounds` rounds of every side; sides[0] is ours.
inline Rounds alternate(const std::vector<Side>& sides, int rounds) {
    Rounds result;
    for (const Side& side : sides) result.names.push_back(side.name);
    result.seconds.assign(sides.size(), {});
    for (int round = 0; round < rounds; ++round) {
        result.loadBefore.push_back(loadAverage());
        std::vector<std::size_t> order(sides.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        if (round % 2) std::rotate(order.begin(), order.begin() + 1, order.end());
        for (std::size_t i : order) result.seconds[i].push_back(sides[i].runSeconds());
    }
    return result;
}

// Prints the rounds under `title`: per round every side's time and ours over
// each reference, then medians and the median ratio, or "too noisy, run
// again", or none for fewer than 3 rounds (their spread says nothing).
// Returns false when a ratio was refused or a run failed.
inline bool printRounds(const std::string& title, const Rounds& r) {
    bool ok = true;
    std::printf("\n%s\n", title.c_str());
    const std::size_t sides = r.names.size();
    const std::size_t rounds = sides ? r.seconds[0].size() : 0;
    for (std::size_t round = 0; round < rounds; ++round) {
        std::printf("  round %zu (load %.2f):", round + 1, r.loadBefore[round]);
        for (std::size_t s = 0; s < sides; ++s) std::printf("  %s %.3f s", r.names[s].c_str(), r.seconds[s][round]);
        for (std::size_t s = 1; s < sides; ++s)
            if (r.seconds[s][round] > 0 && r.seconds[0][round] > 0)
                std::printf("  ours/%s %.3f", r.names[s].c_str(), r.seconds[0][round] / r.seconds[s][round]);
        std::printf("\n");
    }
    std::vector<bool> noisy(sides, false);
    for (std::size_t s = 0; s < sides; ++s) {
        const auto& values = r.seconds[s];
        const bool failed = std::any_of(values.begin(), values.end(), [](double v) { return v < 0; });
        noisy[s] = failed || spread(values) > noisySpread;
        std::printf("  %-12s median %.3f s, spread %.0f %%%s\n", r.names[s].c_str(), median(values),
                    spread(values) * 100, failed ? " (a run failed)" : "");
    }
    for (std::size_t s = 1; s < sides; ++s) {
        if (rounds < minimumRounds) {
            std::printf("  ours/%s: fewer than %zu rounds, no ratio\n", r.names[s].c_str(), minimumRounds);
            ok = false;
            continue;
        }
        if (noisy[0] || noisy[s]) {
            std::printf("  ours/%s: too noisy, run again\n", r.names[s].c_str());
            ok = false;
            continue;
        }
        std::vector<double> ratios;
        for (std::size_t round = 0; round < rounds; ++round) ratios.push_back(r.seconds[0][round] / r.seconds[s][round]);
        std::printf("  ours/%s: median of per-round ratios %.3f\n", r.names[s].c_str(), median(ratios));
    }
    std::fflush(stdout);
    return ok;
}

}  // namespace orv::benchsupport
