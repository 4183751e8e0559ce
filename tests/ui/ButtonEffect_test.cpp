/*
 * Drives a button with simulated pointer events and checks its press and release effects: a move
 * down by four units, or a scale towards a target. A press takes the button's rest as its base and
 * the release returns to it, even when the two overlap. The fixture builds the button and keeps
 * its rectangle, whose position and scale the tests read after each frame. Pointer calls also
 * advance a frame, so their timing counts.
 */
#include "ui/ButtonEffect.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/ui/UiKitFixture.h"

using namespace tavrin;
using uikit::Log;
using Effect = ButtonEffect::EffectTypeName;

namespace {

constexpr float kFrame = 0.025f;
constexpr int kEffectFrames = 4;  // one effect's 0.1 s

class ButtonEffectTest : public uikit::UiKitTest {
protected:
    // A button centred on the screen whose rest is `rest` from the screen's centre.
    ButtonEffect& button(Vector2 rest = {0, 0}) {
        RectTransform& r = box("Button", {0, 0}, {200, 100});
        r.setAnchorMin({0.5f, 0.5f});
        r.setAnchorMax({0.5f, 0.5f});
        r.setAnchoredPosition(rest);
        rect = &r;
        // get() hands back the component already on the object when called again, which the first
        // test relies on.
        return *ButtonEffect::get(r.gameObject());
    }
    // Follows the button's current position: with a rest of y 40 it gives 707 before the press and
    // 703 once pressed. The button is 100 high, so either point hits it.
    Vector2 centre() const {
        return {375 + rect->anchoredPosition().x, 667 + rect->anchoredPosition().y};
    }
    float y() const { return rect->anchoredPosition().y; }
    // Frames of kFrame; the y of each.
    std::vector<float> frames(int n) {
        std::vector<float> ys;
        for (int i = 0; i < n; ++i) {
            step(1, kFrame);
            ys.push_back(y());
        }
        return ys;
    }
    RectTransform* rect = nullptr;
};

}  // namespace

TEST_F(ButtonEffectTest, APressMovesDownFourUnitsWithAnOvershootAndTheReleaseComesBack) {
    ButtonEffect& effect = button({30, 40});
    EXPECT_EQ(ButtonEffect::get(rect->gameObject()), &effect);
    step();
    pointer(input::PointerPhase::Down, centre(), kFrame);
    EXPECT_FLOAT_EQ(y(), 40) << "the tween starts in the next frame";
    const std::vector<float> pressed = frames(kEffectFrames);
    // The rest of 40 less 4, met exactly on the fourth frame.
    EXPECT_EQ(pressed.back(), 36);
    EXPECT_LT(*std::min_element(pressed.begin(), pressed.end()), 36) << "OutBack overshoots";
    EXPECT_TRUE(effect.isDown());
    pointer(input::PointerPhase::Up, {375 + 30, 667 + 40}, kFrame);
    const std::vector<float> released = frames(kEffectFrames);
    EXPECT_EQ(released.back(), 40) << "exactly the rest";
    EXPECT_LT(released.front(), 36) << "InBack first dips further";
    EXPECT_FLOAT_EQ(rect->anchoredPosition().x, 30);
}

TEST_F(ButtonEffectTest, ScaleEffectsPressToTheTargetTimesTheRestUniformly) {
    struct Case {
        Effect type;
        float targetScale;
        Vector3 rest, pressed, released;
    };
    // In the first case 2 times 0.9 gives 1.8 on all three axes. The release writes 2 to all three
    // as well, so z ends at 2 although it began at 1.
    const Case cases[] = {
        {Effect::缩小, 0.9f, {2, 2, 1}, {1.8f, 1.8f, 1.8f}, {2, 2, 2}},
        {Effect::放大, 1.2f, {1, 1, 1}, {1.2f, 1.2f, 1.2f}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.targetScale);
        ButtonEffect& effect = button();
        effect.effectType = c.type;
        effect.targetScale = c.targetScale;
        // Has to come before the press, which multiplies this scale by the target.
        rect->setLocalScale(c.rest);
        step();
        pointer(input::PointerPhase::Down, centre(), kFrame);
        frames(kEffectFrames);
        EXPECT_EQ(rect->localScale(), c.pressed);
        pointer(input::PointerPhase::Up, centre(), kFrame);
        frames(kEffectFrames);
        EXPECT_EQ(rect->localScale(), c.released);
        EXPECT_FLOAT_EQ(y(), 0) << "a scale effect does not move";
        // The next case puts its button in the same place, so this one must be gone to leave the
        // pointer a single target.
        rect->gameObject().destroy();
    }
}

TEST_F(ButtonEffectTest, CallbacksCarryThePointerPosition) {
    ButtonEffect& effect = button();
    Log seen;
    const auto note = [&](const char* what) {
        // The text pointer is copied because the returned listener outlives this call; seen
        // belongs to the test body and can be held by reference.
        return [&seen, what](Vector2 p) {
            seen.push_back(std::string(what) + " " + std::to_string(int(p.x)) + "," +
                           std::to_string(int(p.y)));
        };
    };
    effect.onDown.addListener(note("down"));
    effect.onUp.addListener(note("up"));
    effect.onClick.addListener(note("click"));
    step();
    // Out and back in: the exit is the release, the release after it calls nothing, and the
    // click has no distance test.
    gesture({375, 667}, {{375, 900}, {376, 668}}, {376, 668});
    // The button spans y 617 to 717, so 900 is outside it. The up callback therefore reports
    // 375,900, where the pointer left, and the click reports the final release point.
    EXPECT_EQ(seen, (Log{"down 375,667", "up 375,900", "click 376,668"}));
    EXPECT_FALSE(effect.isDown());
}

TEST_F(ButtonEffectTest, APressDuringTheReleaseKeepsTheRestItTookFirst) {
    // Zero is tried as well as an offset, since a rest of zero must be remembered like any other.
    for (const Vector2 rest : {Vector2{0, 0}, Vector2{30, 40}}) {
        SCOPED_TRACE(rest.y);
        button(rest);
        step();
        pointer(input::PointerPhase::Down, centre(), kFrame);
        frames(kEffectFrames);
        pointer(input::PointerPhase::Up, centre(), kFrame);
        // Three of the release's four frames, so the next press lands while the button is between
        // its two ends.
        frames(3);
        ASSERT_NE(y(), rest.y - 4);
        ASSERT_NE(y(), rest.y) << "pressed again halfway back";
        pointer(input::PointerPhase::Down, centre(), kFrame);
        // Measured from the first rest: for 40 the result is 36 again. Taking the halfway position
        // as a new rest would make the button creep down with every quick press.
        EXPECT_EQ(frames(kEffectFrames).back(), rest.y - 4);
        pointer(input::PointerPhase::Up, centre(), kFrame);
        EXPECT_EQ(frames(kEffectFrames).back(), rest.y);
        rect->gameObject().destroy();
    }
}

TEST_F(ButtonEffectTest, TheNewestEffectAloneDrivesTheScale) {
    ButtonEffect& effect = button();
    effect.effectType = Effect::缩小;
    step();
    pointer(input::PointerPhase::Down, centre(), kFrame);
    // One frame of four, so the press is still running when the release comes.
    frames(1);
    float previous = effect.curNodeScale();
    ASSERT_LT(previous, 1) << "the press has begun";
    pointer(input::PointerPhase::Up, centre(), kFrame);
    EXPECT_GE(effect.curNodeScale(), previous) << "the press goes on no further once released";
    // Six frames are 0.15 s, longer than the 0.1 s effect. A press tween still alive would pull
    // the scale down in one of them.
    for (int i = 0; i < 6; ++i) {
        step(1, kFrame);
        EXPECT_GE(effect.curNodeScale(), previous) << "only the release moves it: frame " << i;
        previous = effect.curNodeScale();
    }
    EXPECT_EQ(rect->localScale(), (Vector3{1, 1, 1}));

    // Destroyed while its release plays: nothing writes the scale any more.
    pointer(input::PointerPhase::Down, centre(), kFrame);
    frames(kEffectFrames);
    pointer(input::PointerPhase::Up, centre(), kFrame);
    // Stops halfway through the release, so there is a running tween for the destruction to end.
    frames(2);
    const Vector3 at = rect->localScale();
    // Destroys the component alone; the object and its rectangle stay and are read below.
    effect.destroy();
    frames(kEffectFrames);
    EXPECT_EQ(rect->localScale(), at);
}
