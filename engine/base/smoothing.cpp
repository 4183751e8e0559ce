#include "engine/base/smoothing.h"

#include <algorithm>

namespace tavrin {
namespace {

float dot(float a, float b) {
    return a * b;
}
float dot(Vector2 a, Vector2 b) {
    return a.x * b.x + a.y * b.y;
}
float dot(Vector3 a, Vector3 b) {
    return Vector3::dot(a, b);
}

// The damped spring step, shared by the scalar and vector forms. The exponential decay
// e^-x is approximated by 1 / (1 + x + 0.48x^2 + 0.235x^3), exact enough for any step.
template <class V>
V damp(V current, V target, V& velocity, float smoothTime, float deltaTime, float maxSpeed) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);

    const V goal = target;
    V change = current - target;
    const float maxChange = maxSpeed * smoothTime;
    const float changeSquared = dot(change, change);
    if (changeSquared > maxChange * maxChange)
        change = change * (maxChange / std::sqrt(changeSquared));
    target = current - change;

    const V temp = (velocity + change * omega) * deltaTime;
    velocity = (velocity - temp * omega) * decay;
    V output = target + (change + temp) * decay;

    // Never pass the goal: stop on it with no velocity left.
    if (dot(goal - current, output - goal) > 0) {
        output = goal;
        velocity = V{};
    }
    return output;
}

}  // namespace

float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
    return damp(current, target, velocity, smoothTime, deltaTime, maxSpeed);
}

Vector2 smoothDamp(Vector2 current, Vector2 target, Vector2& velocity, float smoothTime,
                   float deltaTime, float maxSpeed) {
    return damp(current, target, velocity, smoothTime, deltaTime, maxSpeed);
}

Vector3 smoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime,
                   float deltaTime, float maxSpeed) {
    return damp(current, target, velocity, smoothTime, deltaTime, maxSpeed);
}

}  // namespace tavrin
