#include "characters/Arrow.h"

#include <gtest/gtest.h>

#include "engine/testing/harness.h"

namespace {

constexpr float kFrame = 0.02f;

class ArrowTest : public ::testing::Test {
protected:
    tavrin::test::Harness h;
    tavrin::GameObject& parent = h.world().createObject("Guest");
    tavrin::GameObject& marker = h.world().createObject("Arrow");

    void SetUp() override {
        parent.transform().setPosition({0, 5, 0});
        marker.transform().setParent(&parent.transform(), false);
        marker.transform().setLocalPosition({0, 1.2f, 0});
    }
    float y() const { return marker.transform().localPosition().y; }
    // Steps `seconds` of frames (a tween first moves in the frame after it was made).
    void play(float seconds) { h.step(static_cast<int>(seconds / kFrame + 0.5f), kFrame); }
};

TEST_F(ArrowTest, BobsDownAndBackForeverAroundWhereItWasMade) {
    auto& arrow = marker.addComponent<Arrow>();
    EXPECT_EQ(arrow.startY, 1.2f);
    ASSERT_TRUE(arrow.mSequence);
    float lowest = y(), highest = y();
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        play(0.4f);
        EXPECT_NEAR(y(), 1.1f, 1e-4f);
        lowest = std::min(lowest, y());
        play(0.4f);
        EXPECT_NEAR(y(), 1.2f, 1e-4f);
        highest = std::max(highest, y());
    }
    EXPECT_NEAR(lowest, 1.1f, 1e-4f);
    EXPECT_NEAR(highest, 1.2f, 1e-4f);
    // InOutSine over the whole cycle: slow at the start, so a tenth of the way in time has
    // gone less than a tenth of the way down.
    play(0.08f);
    EXPECT_GT(y(), 1.2f - 0.01f);
    EXPECT_LT(y(), 1.2f);
}

TEST_F(ArrowTest, DisablingStopsItWhereItIsAndEnablingBobsOnAroundTheFirstPlace) {
    auto& arrow = marker.addComponent<Arrow>();
    play(0.3f);
    arrow.setEnabled(false);
    EXPECT_FALSE(arrow.mSequence);
    const float stopped = y();
    EXPECT_LT(stopped, 1.2f);
    EXPECT_GT(stopped, 1.1f);
    play(1);
    EXPECT_EQ(y(), stopped);

    arrow.setEnabled(true);
    play(0.4f);
    EXPECT_NEAR(y(), 1.1f, 1e-4f);
    play(0.4f);
    EXPECT_NEAR(y(), 1.2f, 1e-4f);
    EXPECT_EQ(arrow.startY, 1.2f);
}

}  // namespace
