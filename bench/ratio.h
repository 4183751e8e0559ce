#pragma once
// Goal ratios: each names two benchmarks of the same run; the bench main prints
// "ratio NAME VALUE" = real time per iteration of the numerator / the denominator.

namespace tavrin::bench {
int registerRatio(const char* name, const char* numerator, const char* denominator);
}

#define TAVRIN_RATIO_CAT2(a, b) a##b
#define TAVRIN_RATIO_CAT(a, b) TAVRIN_RATIO_CAT2(a, b)
#define TAVRIN_RATIO(name, numerator, denominator)                                \
    [[maybe_unused]] static const int TAVRIN_RATIO_CAT(tavrin_ratio_, __LINE__) = \
        ::tavrin::bench::registerRatio(name, numerator, denominator)
