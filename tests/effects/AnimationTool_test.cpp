#include "effects/AnimationTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "engine/scene/game_object.h"
#include "engine/testing/harness.h"
#include "tests/engine/render/render_fixture.h"

using namespace tavrin;

namespace {

constexpr float kFrame = 1.0f / 60;

// Four frames on a sprite renderer that first shows a sprite of its own.
class AnimationToolTest : public ::testing::Test {
protected:
    AnimationToolTest() {
        for (int i = 0; i < 4; ++i)
            frames_.push_back(test::spriteOf(test::solidTexture(1, 1, {}), 1));
        GameObject& o = harness_.world().createObject("Flipbook");
        o.setActive(false);
        renderer_ = &o.addComponent<SpriteRenderer>();
        renderer_->sprite = own_;
        tool_ = &o.addComponent<AnimationTool>();
        tool_->SpriteFrames = frames_;
        o.setActive(true);
        harness_.step(1, 0);  // its start: not playing, no autoplay
    }
    // The frame the renderer shows: its index, or -1 for the renderer's own sprite.
    int shown() const {
        const auto it = std::find(frames_.begin(), frames_.end(), renderer_->sprite);
        return it == frames_.end() ? -1 : static_cast<int>(it - frames_.begin());
    }
    // Steps `count` frames of `delta` and lists the frame shown after each.
    std::vector<int> run(int count, float delta = kFrame) {
        std::vector<int> out;
        for (int i = 0; i < count; ++i) {
            harness_.step(1, delta);
            out.push_back(shown());
        }
        return out;
    }
    long finishedLines() const {
        const auto& lines = harness_.consoleLines();
        return std::count(lines.begin(), lines.end(), "播放完成");
    }

    test::Harness harness_;
    std::shared_ptr<Sprite> own_ = test::spriteOf(test::solidTexture(1, 1, {}), 1);
    std::vector<std::shared_ptr<Sprite>> frames_;
    SpriteRenderer* renderer_ = nullptr;
    AnimationTool* tool_ = nullptr;
};

using Frames = std::vector<int>;

}  // namespace

TEST_F(AnimationToolTest, PlaysForwardsOnceAtItsRateThenStopsOnTheLastFrame) {
    tool_->Foward = true;
    tool_->Rewind();
    EXPECT_EQ(shown(), 0) << "at once";
    // At 15 frames a second and 60 Hz, a step comes once more than 1/15 s has gathered: on
    // every fifth frame (four frames add up to 1/15 s, which does not pass).
    EXPECT_EQ(run(15), (Frames{0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3}));
    EXPECT_EQ(finishedLines(), 0);
    EXPECT_EQ(run(5), (Frames{3, 3, 3, 3, 3}));
    EXPECT_FALSE(tool_->IsPlaying);
    EXPECT_EQ(finishedLines(), 1);
    EXPECT_EQ(run(20), Frames(20, 3)) << "the last frame stays";
}

TEST_F(AnimationToolTest, StepsOnlyWhenMoreThanOneFramesTimeHasGathered) {
    tool_->Foward = true;
    tool_->Rewind();
    // A frame time of exactly 1/15 s equals the step time, which does not pass: every second
    // frame steps.
    EXPECT_EQ(run(6, 1.0f / 15), (Frames{0, 1, 1, 2, 2, 3}));
    // Long frames drop their excess: one step per frame at most.
    tool_->Rewind();
    EXPECT_EQ(run(3, 1), (Frames{1, 2, 3}));
}

TEST_F(AnimationToolTest, LoopsAndRunsBackwards) {
    const struct {
        const char* name;
        bool forwards, loop;
        Frames frames;  // shown after each step of 0.1 s, from frame 0
        long finished;
    } cases[] = {
        {"forwards, looping", true, true, {1, 2, 3, 0, 1}, 0},
        {"backwards, looping", false, true, {3, 2, 1, 0, 3}, 0},
        // The first step stops it, silently, on frame 0.
        {"backwards, once", false, false, {0, 0, 0, 0, 0}, 0},
        {"forwards, once", true, false, {1, 2, 3, 3, 3}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        harness_.clearLog();
        tool_->Foward = c.forwards;
        tool_->Loop = c.loop;
        tool_->Rewind();
        EXPECT_EQ(run(5, 0.1f), c.frames);
        EXPECT_EQ(finishedLines(), c.finished);
    }
    // Backwards without a loop from frame 0 leaves the sprite as it was.
    tool_->Stop();
    renderer_->sprite = own_;
    tool_->Foward = false;
    tool_->Loop = false;
    tool_->Play();
    EXPECT_EQ(run(2, 0.1f), (Frames{-1, -1}));
}

TEST_F(AnimationToolTest, PlayPauseResumeAndStopDriveTheRun) {
    tool_->Foward = true;
    EXPECT_FALSE(tool_->IsPlaying) << "no autoplay";
    EXPECT_EQ(run(10, 0.1f), Frames(10, -1)) << "nothing shown until the first step";
    tool_->PlayReverse();  // plays in the direction Foward gives
    EXPECT_EQ(run(2, 0.1f), (Frames{1, 2}));
    tool_->Pause();
    EXPECT_EQ(run(2, 0.1f), (Frames{2, 2}));
    tool_->Resume();
    EXPECT_EQ(run(1, 0.1f), (Frames{3}));
    tool_->Stop();
    EXPECT_EQ(shown(), 0);
    EXPECT_FALSE(tool_->IsPlaying);
    tool_->SetSprite(2);
    EXPECT_EQ(shown(), 2);
    EXPECT_EQ(tool_->FrameCount(), 4);
}

TEST_F(AnimationToolTest, AutoPlayStartsWithTheComponentWithoutShowingAFrame) {
    GameObject& o = harness_.world().createObject("Auto");
    auto& renderer = o.addComponent<SpriteRenderer>();
    renderer.sprite = own_;
    auto& tool = o.addComponent<AnimationTool>();
    tool.SpriteFrames = frames_;
    tool.AutoPlay = true;
    tool.Foward = true;
    EXPECT_FALSE(tool.IsPlaying);
    harness_.step(1, 0.01f);  // start
    EXPECT_TRUE(tool.IsPlaying);
    EXPECT_EQ(renderer.sprite, own_);
    harness_.step(1, 0.1f);
    EXPECT_EQ(renderer.sprite, frames_[1]);
}

TEST_F(AnimationToolTest, BadIndicesRatesAndEmptyListsFailOrWaitWithoutHarm) {
    for (const int idx : {-1, 4}) {
        SCOPED_TRACE(idx);
        EXPECT_THROW(tool_->SetSprite(idx), std::out_of_range);
        EXPECT_EQ(shown(), -1) << "nothing else changes";
    }
    for (const float fps : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(fps);
        harness_.clearLog();
        tool_->FPS = fps;
        tool_->Foward = true;
        tool_->Rewind();
        EXPECT_EQ(run(10, 0.5f), Frames(10, 0)) << "it never steps";
        EXPECT_EQ(harness_.messagesOf(log::Kind::Warning).size(), 1u) << "warned once";
        EXPECT_TRUE(tool_->IsPlaying);
    }
    tool_->FPS = 15;
    tool_->SpriteFrames.clear();
    renderer_->sprite = own_;
    tool_->Rewind();
    EXPECT_TRUE(tool_->IsPlaying);
    EXPECT_EQ(tool_->currentFrame(), 0);
    run(3, 0.5f);
    tool_->Stop();
    EXPECT_FALSE(tool_->IsPlaying);
    EXPECT_EQ(renderer_->sprite, own_) << "an empty list shows nothing";
    EXPECT_TRUE(harness_.messagesOf(log::Kind::Exception).empty());
}
