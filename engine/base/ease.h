#pragma once
// Easing curves: maps the progress t in [0, 1] of an animation to the eased progress.
//
// Every curve gives 0 at t = 0 and 1 at t = 1. The Back curves overshoot by `overshoot`
// (1.70158 gives the classic 10 % overshoot); the Elastic curves use the same parameter as
// their amplitude (below 1 it counts as 1) and `period` as the length of one oscillation in
// units of the whole duration (0 picks 0.3, or 0.45 for InOutElastic). Other curves ignore
// both parameters.
namespace tavrin {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InElastic,
    OutElastic,
    InOutElastic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
};

inline constexpr float kDefaultOvershoot = 1.70158f;

struct EaseParams {
    float overshoot = kDefaultOvershoot;  // Back overshoot, Elastic amplitude
    float period = 0;                     // Elastic period; 0 for the curve's own
};

float evaluate(Ease ease, float t, EaseParams params = {});

}  // namespace tavrin
