/*
 * Drives a light that sweeps across its parent's sprite, stepping the world in fixed frames and
 * watching the light's position, its active state and the parent's mask. PlayEffect starts a sweep
 * at once or through a Timer, and the end of the sweep hides the light, disables the mask and puts
 * the light back at its start. The timers are static and outlive a test, so the fixture clears
 * them on both sides of each one.
 */
#include "effects/SaoGuangEffect.h"

#include <gtest/gtest.h>

#include "core/Timer.h"
#include "engine/render/render.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/testing/harness.h"
#include "tests/engine/render/render_fixture.h"

using namespace tavrin;

namespace {

constexpr float kFrame = 0.125f;  // exact in binary: the sweep ends within its 18th frame

// A light at (3, 1, 0) on a card at world x 10 whose sprite is 4 units wide, with a mask.
class SaoGuangEffectTest : public ::testing::Test {
protected:
    SaoGuangEffectTest() {
        Timer::ClearTimers();
        GameObject& card = harness_.world().createObject("Card");
        card.transform().setPosition({10, 0, 0});
        card.addComponent<SpriteRenderer>().sprite =
            test::spriteOf(test::solidTexture(8, 2, {255, 255, 255, 255}), 2);
        mask_ = &card.addComponent<SpriteMask>();
        // Off at first, so that finding it on after PlayEffect shows the sweep did it.
        mask_->setEnabled(false);
        GameObject& light = harness_.world().createObject("Light");
        light.transform().setParent(&card.transform(), false);
        // Set after parenting and in world space, so the sweep starts at x 3 although the card is
        // at x 10.
        light.transform().setPosition({3, 1, 0});
        effect_ = &light.addComponent<SaoGuangEffect>();
    }
    ~SaoGuangEffectTest() override { Timer::ClearTimers(); }

    float x() const { return effect_->transform().position().x; }
    bool shown() const { return effect_->gameObject().activeSelf(); }
    // Steps until the light is hidden again; the number of frames it took.
    int framesUntilHidden(int limit = 100) {
        // Steps before it looks, so the smallest answer is 1; the limit turns a sweep that does
        // not end into -1 instead of a hang.
        for (int frames = 1; frames <= limit; ++frames) {
            harness_.step(1, kFrame);
            if (!shown()) return frames;
        }
        return -1;
    }

    test::Harness harness_;
    SpriteMask* mask_ = nullptr;
    SaoGuangEffect* effect_ = nullptr;
};

}  // namespace

TEST_F(SaoGuangEffectTest, SweepsFromItsStartPastTheParentSpriteIn2Point2Seconds) {
    effect_->PlayEffect(false, 0);
    EXPECT_TRUE(shown());
    EXPECT_TRUE(mask_->enabled());
    EXPECT_FLOAT_EQ(x(), 0) << "placed at the previous sweep's end (none yet: 0) until it moves";
    // The start, not the 0 shown just now: the first step must already carry the light past x 3.
    float last = 3;
    for (int frame = 1; frame <= 18; ++frame) {
        harness_.step(1, kFrame);
        SCOPED_TRACE(frame);
        if (frame < 18) {  // 17 frames are 2.125 s
            ASSERT_TRUE(shown());
            EXPECT_GT(x(), last);
            EXPECT_EQ(effect_->transform().position().y, 1);
            last = x();
        }
    }
    EXPECT_FLOAT_EQ(effect_->moveX(), 10 + 4 + 8) << "the sweep ended at 22";
    EXPECT_FALSE(shown());
    EXPECT_FALSE(mask_->enabled());
    EXPECT_EQ(effect_->transform().position(), (Vector3{3, 1, 0})) << "back at its start";

    effect_->PlayEffect(false, 0);
    EXPECT_FLOAT_EQ(x(), 22) << "the second sweep shows first where the first one ended";
    EXPECT_EQ(framesUntilHidden(), 18);
}

TEST_F(SaoGuangEffectTest, ADelayedSweepWaitsOnTheTimers) {
    effect_->PlayEffect(true, 0.5f);
    EXPECT_FALSE(shown());
    harness_.step(3, kFrame);
    EXPECT_FALSE(shown());
    harness_.step(1, kFrame);  // 0.5 s
    EXPECT_TRUE(shown());
    // Still the full 18: the frame in which the timer fired does not count towards the sweep.
    EXPECT_EQ(framesUntilHidden(), 18);
}

TEST_F(SaoGuangEffectTest, ANewSweepStopsTheOldOneAndItsPendingStart) {
    effect_->PlayEffect(false, 0);
    harness_.step(10, kFrame);
    const float midway = x();
    ASSERT_GT(midway, 3);
    effect_->PlayEffect(false, 0);  // during the sweep
    harness_.step(1, kFrame);
    EXPECT_LT(x(), midway) << "the new sweep starts over";
    // One frame of the new sweep has passed, and 1 + 17 = 18. The old sweep, 11 frames in by now,
    // would have hidden the light after 7 more.
    EXPECT_EQ(framesUntilHidden(), 17) << "it runs its full length; the old one no longer ends it";
    EXPECT_EQ(effect_->transform().position(), (Vector3{3, 1, 0})) << "the start is kept";

    effect_->PlayEffect(true, 1);
    effect_->PlayEffect(false, 0);  // before the delayed start came
    harness_.step(8, kFrame);       // past the first call's 1 s
    const float at15 = x();
    harness_.step(1, kFrame);
    EXPECT_GT(x(), at15) << "not sent back by the first call's timer";
    EXPECT_EQ(Timer::ScheduledCount(), 0u);
}

TEST_F(SaoGuangEffectTest, DisablingOrDestroyingStopsTheSweepAtItsStart) {
    effect_->PlayEffect(false, 0);
    harness_.step(5, kFrame);
    effect_->gameObject().setActive(false);
    EXPECT_EQ(effect_->transform().position(), (Vector3{3, 1, 0}));
    EXPECT_FALSE(mask_->enabled());
    effect_->gameObject().setActive(true);
    harness_.step(5, kFrame);
    EXPECT_EQ(effect_->transform().position(), (Vector3{3, 1, 0})) << "nothing moves it any more";

    effect_->PlayEffect(true, 1);
    EXPECT_EQ(Timer::ScheduledCount(), 1u);
    effect_->gameObject().destroy();
    EXPECT_EQ(Timer::ScheduledCount(), 0u);
    // These 1.25 s run past the 1 s delay, so a timer left behind would have fired on a destroyed
    // effect.
    harness_.step(10, kFrame);
    EXPECT_TRUE(harness_.messagesOf(log::Kind::Exception).empty());
}

TEST_F(SaoGuangEffectTest, WithoutAParentSpriteTheSweepFailsClearly) {
    GameObject& loose = harness_.world().createObject("Loose");
    auto& effect = loose.addComponent<SaoGuangEffect>();
    // Called directly, not through a timer, so the exception reaches the caller instead of the
    // log.
    EXPECT_THROW(effect.showEffect(), std::runtime_error);
}
