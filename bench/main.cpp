#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/ratio.h"

namespace tavrin::bench {
namespace {

struct Ratio {
    std::string name, numerator, denominator;
};

std::vector<Ratio>& ratios() {
    static std::vector<Ratio> all;
    return all;
}

// Console output as usual, plus the real time per iteration of every run by name.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    // No colour codes, so that the ratio lines that follow start clean.
    RecordingReporter() : ConsoleReporter(OO_None) {}

    std::map<std::string, double> realTime;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                realTime[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }
};

}  // namespace

int registerRatio(const char* name, const char* numerator, const char* denominator) {
    ratios().push_back({name, numerator, denominator});
    return 0;
}

}  // namespace tavrin::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    tavrin::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    int missing = 0;
    for (const auto& r : tavrin::bench::ratios()) {
        auto num = reporter.realTime.find(r.numerator);
        auto den = reporter.realTime.find(r.denominator);
        if (num == reporter.realTime.end() || den == reporter.realTime.end() || den->second <= 0) {
            std::fprintf(stderr, "ratio %s: benchmark %s or %s did not run\n", r.name.c_str(),
                         r.numerator.c_str(), r.denominator.c_str());
            ++missing;
            continue;
        }
        std::printf("ratio %s %.3f\n", r.name.c_str(), num->second / den->second);
    }
    return missing == 0 ? 0 : 1;
}
