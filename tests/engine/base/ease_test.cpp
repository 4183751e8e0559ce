#include "engine/base/ease.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace tavrin;

namespace {

struct EaseCase {
    const char* name;
    Ease ease;
    EaseParams params;
    float t;
    double expected;  // computed by hand from the curve's formula
};

constexpr EaseParams kOne{1, 0};
constexpr EaseParams kClassic{1.70158f, 0};

const EaseCase kCases[] = {
    {"Linear", Ease::Linear, {}, 0.3f, 0.3},
    {"InSine", Ease::InSine, {}, 0.5f, 1 - std::sqrt(0.5)},
    {"OutSine", Ease::OutSine, {}, 0.5f, std::sqrt(0.5)},
    {"InOutSine", Ease::InOutSine, {}, 0.25f, 0.5 * (1 - std::sqrt(0.5))},
    {"OutQuad (default)", Ease::OutQuad, {}, 0.5f, 0.75},
    {"OutCubic", Ease::OutCubic, {}, 0.5f, 0.875},
    {"OutQuart", Ease::OutQuart, {}, 0.5f, 0.9375},
    {"OutQuint", Ease::OutQuint, {}, 0.5f, 0.96875},
    {"InExpo", Ease::InExpo, {}, 0.5f, 0.03125},
    {"OutExpo", Ease::OutExpo, {}, 0.5f, 0.96875},
    {"OutCirc", Ease::OutCirc, {}, 0.5f, std::sqrt(0.75)},
    // Back, overshoot 1: u = t - 1, u^2 (2u + 1) + 1 and t^2 (2t - 1).
    {"OutBack(1) 0.25", Ease::OutBack, kOne, 0.25f, 0.71875},
    {"OutBack(1) 0.5", Ease::OutBack, kOne, 0.5f, 1.0},
    {"OutBack(1) 0.75", Ease::OutBack, kOne, 0.75f, 1.03125},
    {"InBack(1) 0.25", Ease::InBack, kOne, 0.25f, -0.03125},
    {"InBack(1) 0.5", Ease::InBack, kOne, 0.5f, 0.0},
    {"InBack(1) 0.75", Ease::InBack, kOne, 0.75f, 0.28125},
    // Back, overshoot 1.70158: u^2 (2.70158 u + 1.70158) + 1 and t^2 (2.70158 t - 1.70158).
    {"OutBack(1.70158) 0.25", Ease::OutBack, kClassic, 0.25f, 0.8174097},
    {"OutBack(1.70158) 0.5", Ease::OutBack, kClassic, 0.5f, 1.0876975},
    {"OutBack(1.70158) 0.75", Ease::OutBack, kClassic, 0.75f, 1.0641366},
    {"InBack(1.70158) 0.25", Ease::InBack, kClassic, 0.25f, -0.0641366},
    {"InBack(1.70158) 0.5", Ease::InBack, kClassic, 0.5f, -0.0876975},
    {"InBack(1.70158) 0.75", Ease::InBack, kClassic, 0.75f, 0.1825903},
    // OutElastic, amplitude 1, period 0.3: the phase shift is 0.3 / 4, so
    // 2^(-10 t) sin((t - 0.075) 2 pi / 0.3) + 1 lands on sines of 210, 510 and 810 degrees.
    {"OutElastic(1) 0.25", Ease::OutElastic, kOne, 0.25f, 1 - 0.5 * std::pow(2.0, -2.5)},
    {"OutElastic(1) 0.5", Ease::OutElastic, kOne, 0.5f, 1 + 0.5 * std::pow(2.0, -5)},
    {"OutElastic(1) 0.75", Ease::OutElastic, kOne, 0.75f, 1 + std::pow(2.0, -7.5)},
    // An amplitude below 1 counts as 1.
    {"OutElastic(0.5) 0.25", Ease::OutElastic, {0.5f, 0}, 0.25f, 1 - 0.5 * std::pow(2.0, -2.5)},
};

}  // namespace

TEST(Ease, CurvesMatchHandComputedValues) {
    for (const EaseCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(evaluate(c.ease, c.t, c.params), c.expected, 2e-6);
    }
}

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOneExactly) {
    for (int e = static_cast<int>(Ease::Linear); e <= static_cast<int>(Ease::InOutBounce); ++e) {
        SCOPED_TRACE("ease " + std::to_string(e));
        const Ease ease = static_cast<Ease>(e);
        EXPECT_EQ(evaluate(ease, 0), 0.0f);
        EXPECT_EQ(evaluate(ease, 1), 1.0f);
        // Outside the range the curve holds its ends instead of extrapolating.
        EXPECT_EQ(evaluate(ease, -0.5f), 0.0f);
        EXPECT_EQ(evaluate(ease, 1.5f), 1.0f);
        // Continuous at the ends: no jump between t = 0.001 and 0, or 0.999 and 1.
        EXPECT_NEAR(evaluate(ease, 0.001f), 0.0f, 0.05f);
        EXPECT_NEAR(evaluate(ease, 0.999f), 1.0f, 0.05f);
    }
}
