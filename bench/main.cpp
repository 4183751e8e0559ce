// The bench main. With no benchmark selection it measures every goal ratio in interleaved
// rounds (see ratio.h); options:
//   --rounds=N        rounds per goal (21)
//   --goals=REGEX     only the goals whose names match
//   --list_goals      print each goal's name and its two benchmarks, and run nothing
// and the benchmark library's own flags, e.g. --benchmark_min_time (0.1 s per run here).
// Given --benchmark_filter or --benchmark_list_tests it runs the benchmarks the plain way.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bench/ratio.h"

int main(int argc, char** argv) {
    int rounds = 21;
    std::string goals;
    bool plain = false, minTimeGiven = false;
    std::vector<char*> args{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--rounds=")) {
            rounds = std::atoi(argv[i] + 9);
            if (rounds < 1) {
                std::fprintf(stderr, "--rounds needs a positive count\n");
                return 2;
            }
            continue;
        }
        if (arg.starts_with("--goals=")) {
            goals = arg.substr(8);
            continue;
        }
        if (arg == "--list_goals") {
            tavrin::bench::listGoals();
            return 0;
        }
        plain = plain || arg.starts_with("--benchmark_filter") ||
                arg.starts_with("--benchmark_list_tests");
        minTimeGiven = minTimeGiven || arg.starts_with("--benchmark_min_time");
        args.push_back(argv[i]);
    }
    char minTime[] = "--benchmark_min_time=0.1";
    if (!plain && !minTimeGiven) args.push_back(minTime);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);

    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;
    bool ok = true;
    if (plain)
        benchmark::RunSpecifiedBenchmarks();
    else
        ok = tavrin::bench::runRatioRounds(rounds, goals);
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
