/*
 * Collects pairs of benchmarks while static objects are initialised, then times each pair over
 * several rounds and prints medians and spread. registerRatio fills one shared list;
 * runRatioRounds picks goals from it and runs each side through runOnce, which gets a single
 * figure out of the library by way of a reporter. A failure text stored in a goal takes it out of
 * the later rounds and of the printed figures, and makes the result false. The times stay in the
 * shared list, so one measuring call per process is assumed.
 */
#include "bench/ratio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace tavrin::bench {
namespace {

struct Goal {
    std::string name, numerator, denominator;
    std::vector<double> numeratorTimes, denominatorTimes, ratios;  // one per round
    std::string failure;
};

// A local static exists as soon as registerRatio first asks for it, whatever order the files'
// static initialisers run in.
std::vector<Goal>& goals() {
    static std::vector<Goal> all;
    return all;
}

// Keeps the CPU time per iteration of the one benchmark a run selects; prints nothing.
class OneRunReporter : public benchmark::BenchmarkReporter {
public:
    std::optional<double> seconds;
    std::string error;

    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Skips summary rows such as a mean over repetitions. The library gives the time for
            // all iterations together, so 0.1 s over 1000 iterations is kept as 0.0001.
            if (run.run_type != Run::RT_Iteration) continue;
            if (run.error_occurred)
                error = run.error_message;
            else if (run.iterations > 0)
                seconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
        }
    }
};

// Escapes the regex characters and anchors both ends; without the anchors, BM_Frame/1000 would
// also select BM_Frame/10000.
std::string exactPattern(const std::string& name) {
    std::string out = "^";
    for (char c : name) {
        if (std::string_view(".[]{}()*+?^$|\\").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out + "$";
}

// CPU seconds per iteration of the benchmark named `name`, or the reason there are none.
std::optional<double> runOnce(const std::string& name, std::string& failure) {
    OneRunReporter reporter;
    const std::size_t matched = benchmark::RunSpecifiedBenchmarks(&reporter, exactPattern(name));
    if (matched != 1)
        failure = "benchmark " + name + (matched == 0 ? " does not exist" : " is ambiguous");
    else if (!reporter.error.empty())
        failure = name + ": " + reporter.error;
    else if (!reporter.seconds)
        failure = name + " ran no iterations";
    // failure must be empty on entry, or a good time would be thrown away.
    return failure.empty() ? reporter.seconds : std::nullopt;
}

// Takes a copy because it sorts. values must not be empty; for 3, 1, 2, 10 the result is 2.5.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Scales by 1000 until the number reaches 1 or the units run out: 0.00025 becomes 0.25 ms, then
// 250 us.
std::string duration(double seconds) {
    const char* unit = "s";
    for (const char* smaller : {"ms", "us", "ns"}) {
        if (seconds >= 1) break;
        seconds *= 1000;
        unit = smaller;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.3g %s", seconds, unit);
    return text;
}

}  // namespace

// The return value serves the macro, which needs something to initialise its static variable with
// so that the call runs at start-up.
int registerRatio(const char* name, const char* numerator, const char* denominator) {
    goals().push_back({name, numerator, denominator, {}, {}, {}, {}});
    return 0;
}

void listGoals() {
    for (const Goal& goal : goals())
        std::printf("%s %s %s\n", goal.name.c_str(), goal.numerator.c_str(),
                    goal.denominator.c_str());
}

bool runRatioRounds(int rounds, const std::string& selection) {
    const std::regex selected(selection.empty() ? ".*" : selection);
    std::vector<Goal*> chosen;
    for (Goal& goal : goals())
        if (std::regex_search(goal.name, selected)) chosen.push_back(&goal);
    if (chosen.empty()) {
        std::fprintf(stderr, "no goal matches \"%s\"\n", selection.c_str());
        return false;
    }

    for (int round = 0; round < rounds; ++round) {
        std::fprintf(stderr, "round %d of %d\n", round + 1, rounds);
        for (Goal* goal : chosen) {
            if (!goal->failure.empty()) continue;
            // Alternate which side runs first, so that neither always has the warmer start.
            const bool numeratorFirst = round % 2 == 0;
            const std::string& first = numeratorFirst ? goal->numerator : goal->denominator;
            const std::string& second = numeratorFirst ? goal->denominator : goal->numerator;
            const auto a = runOnce(first, goal->failure);
            const auto b = a ? runOnce(second, goal->failure) : std::nullopt;
            if (!a || !b) continue;
            // Undoes the swap: with round at 1 the denominator ran first, so a holds its time.
            const double num = numeratorFirst ? *a : *b, den = numeratorFirst ? *b : *a;
            goal->numeratorTimes.push_back(num);
            goal->denominatorTimes.push_back(den);
            goal->ratios.push_back(num / den);
        }
    }

    bool allRan = true;
    for (const Goal* goal : chosen) {
        if (!goal->failure.empty()) {
            std::fprintf(stderr, "ratio %s: %s\n", goal->name.c_str(), goal->failure.c_str());
            allRan = false;
            continue;
        }
        const auto [low, high] = std::minmax_element(goal->ratios.begin(), goal->ratios.end());
        std::printf("goal %s: %s %s, %s %s (median CPU time per iteration, %d rounds)\n",
                    goal->name.c_str(), goal->numerator.c_str(),
                    duration(median(goal->numeratorTimes)).c_str(), goal->denominator.c_str(),
                    duration(median(goal->denominatorTimes)).c_str(), rounds);
        std::printf("spread %s %.3f %.3f\n", goal->name.c_str(), *low, *high);
        // The median of the per-round ratios, which can differ from the quotient of the two
        // medians printed above.
        std::printf("ratio %s %.3f\n", goal->name.c_str(), median(goal->ratios));
    }
    std::fflush(stdout);
    return allRan;
}

}  // namespace tavrin::bench
