/*
 * Maps animation progress to eased progress by one formula per curve. evaluate settles the ends
 * and hands anything strictly between them to evaluateExact, which works in double and is narrowed
 * to float once at the end. The one parameter `s` there carries the overshoot, which the Back
 * curves read as such and the Elastic curves as amplitude. The InOut curves are built from two
 * halves that must both give 0.5 at t = 0.5, or the motion would jump.
 */
#include "engine/base/ease.h"

#include <cmath>
#include <numbers>

namespace tavrin {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kHalfPi = kPi / 2;
constexpr double kTwoPi = kPi * 2;

// Four parabolas that meet at height 1. As n is d squared, the first reaches n / d² = 1 at t = 1 /
// d, about 0.364. Each later one is centred between its ends and lifted by its constant: at t = 2
// / d the second gives 7.5625 * (0.5 / 2.75)² + 0.75 = 1. The offsets and lifts belong together;
// changing one opens a gap between arcs.
double outBounce(double t) {
    constexpr double n = 7.5625, d = 2.75;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5 / d;
        return n * t * t + 0.75;
    }
    if (t < 2.5 / d) {
        t -= 2.25 / d;
        return n * t * t + 0.9375;
    }
    t -= 2.625 / d;
    return n * t * t + 0.984375;
}

// Amplitude a and phase shift s of the elastic curves for period p.
struct Elastic {
    double a, s;
};
Elastic elastic(double amplitude, double p) {
    // An amplitude below 1 has no asin(1 / a), and its wave could not span the distance from 0 to
    // 1.
    if (amplitude < 1) return {1, p / 4};
    // Chosen so that a * sin(s * 2π / p) = 1, which makes OutElastic start at -1 + 1 = 0. For
    // amplitude 2 the asin is π / 6 and s is p / 12.
    return {amplitude, p / kTwoPi * std::asin(1 / amplitude)};
}

double evaluateExact(Ease ease, double t, double s, double period) {
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1 - std::cos(t * kHalfPi);
        case Ease::OutSine:
            return std::sin(t * kHalfPi);
        case Ease::InOutSine:
            return -0.5 * (std::cos(kPi * t) - 1);
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return -t * (t - 2);
        case Ease::InOutQuad:
            // Both halves give 0.5 in the middle: 2 * 0.25, and -0.5 + 2 - 1.
            return t < 0.5 ? 2 * t * t : -2 * t * t + 4 * t - 1;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            const double u = t - 1;
            return u * u * u + 1;
        }
        case Ease::InOutCubic: {
            if (t < 0.5) return 4 * t * t * t;
            // Runs from -1 to 0 over the second half, so the cube starts at 0.5 * -1 + 1 = 0.5 and
            // ends at 1. The quartic, quintic and circular curves use the same substitution.
            const double u = 2 * t - 2;
            return 0.5 * u * u * u + 1;
        }
        case Ease::InQuart:
            return t * t * t * t;
        case Ease::OutQuart: {
            const double u = t - 1;
            return 1 - u * u * u * u;
        }
        case Ease::InOutQuart: {
            if (t < 0.5) return 8 * t * t * t * t;
            const double u = 2 * t - 2;
            return 1 - 0.5 * u * u * u * u;
        }
        case Ease::InQuint:
            return t * t * t * t * t;
        case Ease::OutQuint: {
            const double u = t - 1;
            return u * u * u * u * u + 1;
        }
        case Ease::InOutQuint: {
            if (t < 0.5) return 16 * t * t * t * t * t;
            const double u = 2 * t - 2;
            return 0.5 * u * u * u * u * u + 1;
        }
        case Ease::InExpo:
            // The power is 2^-10 at t = 0, about 0.001 and not 0, hence the separate case.
            return t == 0 ? 0 : std::pow(2.0, 10 * (t - 1));
        case Ease::OutExpo:
            return t == 1 ? 1 : 1 - std::pow(2.0, -10 * t);
        case Ease::InOutExpo:
            if (t == 0 || t == 1) return t;
            if (t < 0.5) return 0.5 * std::pow(2.0, 10 * (2 * t - 1));
            return 0.5 * (2 - std::pow(2.0, -10 * (2 * t - 1)));
        case Ease::InCirc:
            return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc: {
            const double u = t - 1;
            return std::sqrt(1 - u * u);
        }
        case Ease::InOutCirc: {
            if (t < 0.5) return 0.5 * (1 - std::sqrt(1 - 4 * t * t));
            const double u = 2 * t - 2;
            return 0.5 * (std::sqrt(1 - u * u) + 1);
        }
        case Ease::InElastic: {
            if (t == 0 || t == 1) return t;
            const double p = period == 0 ? 0.3 : period;
            const auto [a, shift] = elastic(s, p);
            const double u = t - 1;
            return -(a * std::pow(2.0, 10 * u) * std::sin((u - shift) * kTwoPi / p));
        }
        case Ease::OutElastic: {
            if (t == 0 || t == 1) return t;
            const double p = period == 0 ? 0.3 : period;
            const auto [a, shift] = elastic(s, p);
            return a * std::pow(2.0, -10 * t) * std::sin((t - shift) * kTwoPi / p) + 1;
        }
        case Ease::InOutElastic: {
            if (t == 0 || t == 1) return t;
            const double p = period == 0 ? 0.45 : period;
            const auto [a, shift] = elastic(s, p);
            // Runs from -1 to 1 with the middle at 0. There the wave is -1 thanks to the phase
            // shift, so both branches below give 0.5.
            const double u = 2 * t - 1;
            const double wave = a * std::sin((u - shift) * kTwoPi / p);
            if (u < 0) return -0.5 * std::pow(2.0, 10 * u) * wave;
            return 0.5 * std::pow(2.0, -10 * u) * wave + 1;
        }
        case Ease::InBack:
            // Negative while t < s / (s + 1), about 0.63 for the default overshoot; this is the
            // pull back before the move.
            return t * t * ((s + 1) * t - s);
        case Ease::OutBack: {
            const double u = t - 1;
            return u * u * ((s + 1) * u + s) + 1;
        }
        case Ease::InOutBack: {
            // The same k must serve both halves: it cancels at t = 0.5, where each gives 0.5.
            const double k = s * 1.525;
            if (t < 0.5) {
                const double u = 2 * t;
                return 0.5 * u * u * ((k + 1) * u - k);
            }
            const double u = 2 * t - 2;
            return 0.5 * (u * u * ((k + 1) * u + k) + 2);
        }
        case Ease::InBounce:
            // The Out curve turned around in both time and value: t = 0 reads outBounce(1) = 1 and
            // gives 0.
            return 1 - outBounce(1 - t);
        case Ease::OutBounce:
            return outBounce(t);
        case Ease::InOutBounce:
            return t < 0.5 ? 0.5 * (1 - outBounce(1 - 2 * t)) : 0.5 * outBounce(2 * t - 1) + 0.5;
    }
    // Reached only by a value that is none of the enumerators; it eases linearly.
    return t;
}

}  // namespace

float evaluate(Ease ease, float t, EaseParams params) {
    // The ends are exact, whatever rounding the curve's formula does there.
    if (t <= 0) return 0;
    // Progress outside [0, 1] is held at the nearer end, so callers may overshoot the duration.
    if (t >= 1) return 1;
    return static_cast<float>(evaluateExact(ease, t, params.overshoot, params.period));
}

}  // namespace tavrin
