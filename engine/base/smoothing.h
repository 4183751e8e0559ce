#pragma once
// Critically damped smoothing towards a moving target: the value eases in and out without
// overshooting, like a spring with exactly enough damping. `velocity` is the caller's state,
// carried from call to call; `smoothTime` is roughly the time to reach the target; the speed
// of the change never exceeds `maxSpeed`. Every call advances by the given `deltaTime`.
#include <limits>

#include "engine/base/math.h"

namespace tavrin {

constexpr float kUnlimitedSpeed = std::numeric_limits<float>::infinity();

float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = kUnlimitedSpeed);
Vector2 smoothDamp(Vector2 current, Vector2 target, Vector2& velocity, float smoothTime,
                   float deltaTime, float maxSpeed = kUnlimitedSpeed);
Vector3 smoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime,
                   float deltaTime, float maxSpeed = kUnlimitedSpeed);

}  // namespace tavrin
