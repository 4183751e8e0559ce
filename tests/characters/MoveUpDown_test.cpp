#include "characters/MoveUpDown.h"

#include <gtest/gtest.h>

#include "engine/testing/harness.h"

namespace {

TEST(MoveUpDown, RisesForOneIntervalThenFallsForTheNext) {
    tavrin::test::Harness h;
    auto& o = h.world().createObject("Bee");
    o.transform().setPosition({2, 0, 5});
    o.addComponent<MoveUpDown>();
    // Frame by frame at 0.1 s: up for 15 frames, down for 15, up again for 15.
    for (int frame = 1; frame <= 45; ++frame) {
        h.step(1, 0.1f);
        const int up = frame <= 15 ? frame : frame <= 30 ? 30 - frame : frame - 30;
        SCOPED_TRACE(frame);
        EXPECT_NEAR(o.transform().position().y, 0.1f * up, 1e-4f);
    }
    EXPECT_EQ(o.transform().position().x, 2);
    EXPECT_EQ(o.transform().position().z, 5);
}

TEST(MoveUpDown, AFrameSpanningSeveralIntervalsTurnsForEach) {
    tavrin::test::Harness h;
    auto& o = h.world().createObject("Bee");
    auto& m = o.addComponent<MoveUpDown>();
    m.velocity = {1, 0};
    m.interval = 0.5f;
    h.step(1, 0.25f);  // starts at 0.25 s and moves +0.25
    // Reversals fall at 0.75 and 1.25 s: a frame beginning at 1.5 s turns twice, back to +1,
    // and moves +1.25.
    h.step(1, 1.25f);
    EXPECT_NEAR(o.transform().position().x, 1.5f, 1e-4f);
    EXPECT_EQ(m.velocity.x, 1);
}

}  // namespace
