#include "engine/base/smoothing.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavrin;

TEST(SmoothDamp, FollowsTheCriticallyDampedCurveWithoutOvershoot) {
    // A critically damped spring from rest covers 1 - (1 + 2) e^-2 of the way in one
    // smoothing time, and never passes the target.
    float value = 0, velocity = 0, previous = 0;
    const float dt = 1.0f / 600;
    for (int i = 0; i < 600; ++i) {
        value = smoothDamp(value, 1.0f, velocity, 1.0f, dt);
        ASSERT_GE(value, previous) << "step " << i;
        previous = value;
    }
    EXPECT_NEAR(value, 1 - 3 * std::exp(-2.0f), 0.005f);
    for (int i = 0; i < 6000; ++i) {
        value = smoothDamp(value, 1.0f, velocity, 1.0f, dt);
        ASSERT_LE(value, 1.0f);
    }
    EXPECT_NEAR(value, 1.0f, 1e-4f);
}

TEST(SmoothDamp, CarriesTheVelocityBetweenCalls) {
    // Moving away from the target, the value first keeps going before it turns back.
    float velocity = -5;
    const float value = smoothDamp(0.0f, 1.0f, velocity, 0.5f, 0.02f);
    EXPECT_LT(value, 0.0f);
    EXPECT_GT(velocity, -5.0f);
}

TEST(SmoothDamp, MaximumSpeedLimitsEachStep) {
    float value = 0, velocity = 0;
    const float dt = 0.02f, maxSpeed = 2;
    for (int i = 0; i < 50; ++i) {
        const float next = smoothDamp(value, 100.0f, velocity, 0.3f, dt, maxSpeed);
        ASSERT_LE(next - value, maxSpeed * dt * 1.001f) << "step " << i;
        value = next;
    }
    EXPECT_GT(value, 1.5f);  // it does move, at about the limit
}

TEST(SmoothDamp, NoTimeNoChange) {
    float velocity = 3;
    EXPECT_EQ(smoothDamp(2.0f, 10.0f, velocity, 0.3f, 0.0f), 2.0f);
    Vector3 v3{1, 2, 3};
    EXPECT_EQ(smoothDamp(Vector3{1, 1, 1}, Vector3{5, 5, 5}, v3, 0.3f, 0.0f), (Vector3{1, 1, 1}));
}

TEST(SmoothDamp, VectorsMoveOnTheStraightLineAndCapTheirLength) {
    Vector2 value{0, 0}, velocity{};
    const float dt = 0.02f, maxSpeed = 1;
    for (int i = 0; i < 100; ++i) {
        const Vector2 next = smoothDamp(value, Vector2{30, 40}, velocity, 0.2f, dt, maxSpeed);
        // The cap is on the speed, not on each axis.
        ASSERT_LE((next - value).magnitude(), maxSpeed * dt * 1.001f) << "step " << i;
        value = next;
    }
    EXPECT_NEAR(value.y / value.x, 40.0f / 30.0f, 1e-4f);

    Vector3 p{0, 0, 0}, v{};
    for (int i = 0; i < 2000; ++i) p = smoothDamp(p, Vector3{0, 0, -4}, v, 0.3f, 0.02f);
    EXPECT_NEAR(p.z, -4.0f, 1e-4f);
    EXPECT_EQ(p.x, 0.0f);
}
