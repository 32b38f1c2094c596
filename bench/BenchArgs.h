#pragma once
// The command line of the export benchmarks (delivery_bench and
// sample_export_bench): their own options are taken out, and what is left,
// the program's name first, is for Google Benchmark. A benchmark uses the
// options it has and ignores the others.
//
//   --rounds=N         rounds of each comparison, at least 3
//   --leave-out=TRACK  a video track our export leaves out, to see the picture
//                      check fail (one round: its times mean nothing)
//   --child=MODE       this process is one side of a comparison (a benchmark's own modes)
//   --out=FILE         where that child writes its export or proxy
//   --project=FILE     the project file that child exports
//   --ours-once        one export of ours alone, for a profiler
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace orv::benchsupport {

struct BenchArgs {
    int rounds = 3;
    std::string leaveOut;  // empty: every track exported
    std::string child;     // empty: the benchmarks themselves
    std::filesystem::path out;
    std::filesystem::path project;
    bool oursOnce = false;
    std::vector<char*> rest;  // into argv, which must outlive it
};

inline BenchArgs parseBenchArgs(int argc, char** argv) {
    BenchArgs args;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.starts_with("--rounds=")) args.rounds = std::max(3, std::atoi(argument.c_str() + 9));
        else if (argument.starts_with("--leave-out=")) args.leaveOut = argument.substr(12);
        else if (argument.starts_with("--child=")) args.child = argument.substr(8);
        else if (argument.starts_with("--out=")) args.out = argument.substr(6);
        else if (argument.starts_with("--project=")) args.project = argument.substr(10);
        else if (argument == "--ours-once") args.oursOnce = true;
        else args.rest.push_back(argv[i]);
    }
    // An export with a layer left out is there to be compared, not timed.
    if (!args.leaveOut.empty()) args.rounds = 1;
    return args;
}

}  // namespace orv::benchsupport
