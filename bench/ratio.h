#pragma once
// Goal ratios between two benchmarks, measured so that the figure holds still on a loaded
// machine. A goal is one line beside its benchmarks:
//
//   TAVRIN_RATIO("pool_fast_path_vs_instantiate", "BM_PoolFastPath", "BM_InstantiateAnew");
//
// The bench main runs each goal's two benchmarks in interleaved rounds (numerator then
// denominator, then the other way round, ...). Each round gives one value, the CPU time per
// iteration of the numerator over the denominator's, measured moments apart, so a slow spell
// of the machine weighs on both. Per goal it prints, as the last two lines:
//
//   spread NAME MIN MAX     the smallest and largest round value
//   ratio NAME MEDIAN       the median round value
#include <string>

namespace tavrin::bench {

int registerRatio(const char* name, const char* numerator, const char* denominator);

// Prints "NAME NUMERATOR DENOMINATOR", one line per registered goal.
void listGoals();

// Runs `rounds` rounds of the goals whose names match `goals` (a regular expression; empty
// selects all) and prints their figures. Each benchmark run lasts the benchmark library's
// minimum time. Returns false when a benchmark of a selected goal did not run or failed.
bool runRatioRounds(int rounds, const std::string& goals);

}  // namespace tavrin::bench

#define TAVRIN_RATIO_CAT2(a, b) a##b
#define TAVRIN_RATIO_CAT(a, b) TAVRIN_RATIO_CAT2(a, b)
#define TAVRIN_RATIO(name, numerator, denominator)                                \
    [[maybe_unused]] static const int TAVRIN_RATIO_CAT(tavrin_ratio_, __LINE__) = \
        ::tavrin::bench::registerRatio(name, numerator, denominator)
