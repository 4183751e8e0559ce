#include <gtest/gtest.h>

#include "engine/scene/world.h"
#include "engine/skeletal/animation_state.h"
#include "engine/skeletal/skeleton.h"
#include "engine/testing/harness.h"
#include "tests/engine/skeletal/skeletal_fixture.h"

namespace tavrin::skeletal {
namespace {

std::string describe(const AnimationEvent& event) {
    const std::string& animation = event.entry->animation().name;
    switch (event.type) {
        case EventType::Start:
            return "start " + animation;
        case EventType::End:
            return "end " + animation;
        case EventType::Complete:
            return "complete " + animation;
        case EventType::Event:
            return event.event->name + " " + std::to_string(event.event->intValue);
    }
    return "?";
}

class AnimationStateTest : public ::testing::Test {
protected:
    AnimationStateTest() : data_(test::chainData()), skeleton_(data_), state_(data_) {
        state_.addListener(
            [this](const AnimationEvent& event) { heard_.push_back(describe(event)); });
    }

    // Advances and poses; returns what the listeners heard meanwhile.
    std::vector<std::string> step(float delta) {
        heard_.clear();
        state_.update(delta);
        state_.apply(skeleton_);
        return heard_;
    }
    float rotation(const char* bone) { return skeleton_.findBone(bone)->pose.rotation; }

    using Heard = std::vector<std::string>;
    std::shared_ptr<SkeletonData> data_;
    Skeleton skeleton_;
    AnimationState state_;
    Heard heard_;
};

TEST_F(AnimationStateTest, SamplesLinearSteppedAndBezierKeys) {
    // lower's setup rotation is 30; "curves" adds 0 -> 30 (linear), holds 30 (stepped), then
    // goes 60 -> 0 along y = p^3.
    struct Case {
        float time, added;
    };
    const Case cases[] = {{0.25f, 7.5f}, {0.5f, 15}, {1, 30},       {1.5f, 30},
                          {1.99f, 30},   {2, 60},    {2.5f, 52.5f}, {2.75f, 60 - 60 * 0.421875f},
                          {3, 0},        {5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        state_.setAnimation(0, "curves", false);
        step(c.time);
        EXPECT_NEAR(rotation("lower"), 30 + c.added, 1e-3);
    }
}

TEST_F(AnimationStateTest, CompletesAtEveryLoopEndFrameByFrame) {
    state_.setAnimation(0, "idle", true);
    const Heard expected[] = {
        {"start idle"}, {"blink 0"}, {}, {"complete idle"}, {}, {"blink 0"}, {}, {"complete idle"}};
    for (const Heard& frame : expected) EXPECT_EQ(step(0.25f), frame);
    // One long frame passes two loop ends, in order.
    EXPECT_EQ(step(2.5f),
              (Heard{"blink 0", "complete idle", "blink 0", "complete idle", "blink 0"}));
    EXPECT_FLOAT_EQ(state_.current(0)->animationTime(), 0.5f);

    // Not looping: one completion, then it holds its end.
    state_.setAnimation(0, "walk", false);
    EXPECT_EQ(step(0.5f), (Heard{"end idle", "start walk", "footstep 1"}));
    EXPECT_EQ(step(0.5f), (Heard{"footstep 2", "complete walk"}));
    EXPECT_EQ(step(5), Heard{});
    EXPECT_FLOAT_EQ(state_.current(0)->animationTime(), 1);
}

TEST_F(AnimationStateTest, NamedEventsCarryTheirValues) {
    std::vector<EventKey> keys;
    state_.addListener([&](const AnimationEvent& event) {
        if (event.type == EventType::Event) keys.push_back(*event.event);
    });
    state_.setAnimation(0, "walk", true);
    step(1);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1].name, "footstep");
    EXPECT_EQ(keys[1].intValue, 2);
    EXPECT_EQ(keys[1].floatValue, 0.5f);
    EXPECT_EQ(keys[1].stringValue, "left");
}

TEST_F(AnimationStateTest, MixesFromIdleIntoWalk) {
    state_.setMix("idle", "walk", 0.5f);
    state_.setAnimation(0, "idle", true);
    step(0.1f);
    EXPECT_FLOAT_EQ(rotation("lower"), 30 + 10);
    EXPECT_FLOAT_EQ(rotation("upper"), -90 + 20);
    auto walk = state_.setAnimation(0, "walk", true);
    EXPECT_FLOAT_EQ(walk->mixDuration(), 0.5f);

    // Half way: lower (keyed by both) half way from 10 to 50; upper (idle only) half way back
    // to its setup; root's offset (walk only) half way in.
    EXPECT_EQ(step(0.25f), (Heard{"start walk", "footstep 1"}));
    EXPECT_NEAR(rotation("lower"), 30 + 30, 1e-4);
    EXPECT_NEAR(rotation("upper"), -90 + 10, 1e-4);
    EXPECT_NEAR(skeleton_.findBone("root")->pose.x, 10 + 2, 1e-4);

    EXPECT_EQ(step(0.25f), (Heard{"end idle"}));  // the mix is over
    EXPECT_FLOAT_EQ(rotation("lower"), 30 + 50);
    EXPECT_FLOAT_EQ(rotation("upper"), -90);
    EXPECT_FLOAT_EQ(skeleton_.findBone("root")->pose.x, 14);

    // Without a mix the old entry ends at once and what it keyed is set up again.
    state_.setAnimation(0, "idle", true);
    EXPECT_EQ(step(0.1f), (Heard{"end walk", "start idle"}));
    EXPECT_FLOAT_EQ(rotation("lower"), 40);
    EXPECT_FLOAT_EQ(skeleton_.findBone("root")->pose.x, 10);

    // Pairs without a mix of their own take the default; an entry's own duration rules.
    state_.setDefaultMix(0.4f);
    EXPECT_FLOAT_EQ(state_.setAnimation(0, "curves", true)->mixDuration(), 0.4f);
    step(0.1f);
    state_.setAnimation(0, "walk", true)->setMixDuration(0.2f);
    step(0.1f);
    // Walk half in; the other half shared by curves (at 0.2 s: 6) and idle (10), each half way
    // through its own mix.
    EXPECT_NEAR(rotation("lower"), 30 + 0.5f * 50 + 0.25f * 6 + 0.25f * 10, 1e-3);
    EXPECT_EQ(step(0.1f), (Heard{"end curves", "end idle"}));
    EXPECT_FLOAT_EQ(rotation("lower"), 30 + 50);
}

TEST_F(AnimationStateTest, AQueuedEntryStartsAtTheNextCompletionWithTheTimeLeftOver) {
    state_.setAnimation(0, "idle", true);
    step(0.75f);
    auto walk = state_.addAnimation(0, "walk", false);
    EXPECT_EQ(state_.current(0)->animation().name, "idle");
    EXPECT_EQ(step(0.5f), (Heard{"complete idle", "end idle", "start walk", "footstep 1"}));
    EXPECT_EQ(state_.current(0), walk);
    EXPECT_FLOAT_EQ(walk->trackTime(), 0.25f);
    EXPECT_FLOAT_EQ(rotation("lower"), 30 + 50);

    // Behind a finished entry that does not loop, a queued one starts at once.
    step(2);
    state_.addAnimation(0, "idle", true);
    EXPECT_EQ(step(0.1f), (Heard{"end walk", "start idle"}));
    // setAnimation drops what was queued; it never starts.
    state_.addAnimation(0, "walk", true);
    state_.setAnimation(0, "curves", true);
    EXPECT_EQ(step(1.5f), (Heard{"end idle", "start curves", "halfway 0"}));
    EXPECT_EQ(step(3), (Heard{"complete curves", "halfway 0"}));
}

TEST_F(AnimationStateTest, AttachmentsColoursAndDrawOrderFollowTheirKeysAndAreSetUpAfter) {
    skeleton_.setSkin("A");
    skeleton_.setSlotsToSetupPose();
    state_.setAnimation(0, "walk", true);
    step(0.25f);
    EXPECT_EQ(skeleton_.slots()[2].attachment()->name, "Head_A");
    EXPECT_EQ(skeleton_.drawOrder(), (std::vector<int>{0, 1, 2}));
    EXPECT_NEAR(skeleton_.slots()[1].color.a, 0.75f, 1e-5);
    step(0.25f);
    EXPECT_EQ(skeleton_.slots()[2].attachment(), nullptr);
    EXPECT_EQ(skeleton_.slots()[2].attachmentName(), "");
    EXPECT_EQ(skeleton_.drawOrder(), (std::vector<int>{2, 1, 0}));
    EXPECT_NEAR(skeleton_.slots()[1].color.r, 0.5f, 1e-5);

    state_.setAnimation(0, "idle", true);
    step(0.1f);
    EXPECT_EQ(skeleton_.slots()[2].attachment()->name, "Head_A");
    EXPECT_EQ(skeleton_.drawOrder(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(skeleton_.slots()[1].color, (Color{1, 0.5f, 0.5f, 1}));
}

TEST_F(AnimationStateTest, HigherTracksOverrideWhatTheyKey) {
    state_.setAnimation(0, "idle", true);
    state_.setAnimation(1, "walk", true);
    step(0.1f);
    EXPECT_FLOAT_EQ(rotation("lower"), 30 + 50);   // both key it: the higher track wins
    EXPECT_FLOAT_EQ(rotation("upper"), -90 + 20);  // only the lower track keys it
    state_.clearTrack(1);
    EXPECT_EQ(step(0.1f), (Heard{"end walk"}));
    EXPECT_FLOAT_EQ(rotation("lower"), 30 + 10);
    EXPECT_FLOAT_EQ(skeleton_.findBone("root")->pose.x, 10);  // what only walk keyed is set up
    EXPECT_EQ(state_.current(1), nullptr);
}

TEST_F(AnimationStateTest, TimeScaleAndTrackTime) {
    auto entry = state_.setAnimation(0, "curves", true);
    state_.setTimeScale(2);
    step(0.25f);
    EXPECT_FLOAT_EQ(entry->trackTime(), 0.5f);
    entry->setTrackTime(3.5f);  // jumps without the events in between
    EXPECT_EQ(step(0), Heard{});
    EXPECT_FLOAT_EQ(entry->animationTime(), 0.5f);
    state_.setTimeScale(0);
    step(10);
    EXPECT_FLOAT_EQ(entry->trackTime(), 3.5f);
}

TEST_F(AnimationStateTest, RefusesUnknownAnimationsAndTracks) {
    EXPECT_THROW(state_.setAnimation(0, "fly", true), SkeletalError);
    EXPECT_THROW(state_.addAnimation(0, "fly", true), SkeletalError);
    EXPECT_THROW(state_.setAnimation(-1, "idle", true), SkeletalError);
    EXPECT_THROW(state_.setAnimation(AnimationState::kMaxTracks, "idle", true), SkeletalError);
    EXPECT_THROW(state_.setMix("idle", "fly", 1), SkeletalError);
    EXPECT_EQ(state_.current(0), nullptr);
    EXPECT_EQ(state_.current(1000), nullptr);
}

TEST_F(AnimationStateTest, ListenersMayChangeTheStateAndTheirErrorsAreContained) {
    test::Harness harness;  // records the log
    int thrown = 0;
    state_.addListener([&](const AnimationEvent& event) {
        if (event.type != EventType::Complete) return;
        ++thrown;
        throw std::runtime_error("listener failed");
    });
    // On a completion, switch to the other animation (from inside the dispatch), once.
    AnimationState::ListenerId switcher = 0;
    switcher = state_.addListener([&](const AnimationEvent& event) {
        if (event.type != EventType::Complete) return;
        state_.setAnimation(0, event.entry->animation().name == "idle" ? "walk" : "idle", true);
        state_.removeListener(switcher);  // itself, while it runs
    });
    state_.setAnimation(0, "idle", true);
    EXPECT_EQ(step(1.25f),
              (Heard{"start idle", "blink 0", "complete idle", "end idle", "start walk"}));
    EXPECT_EQ(thrown, 1);
    ASSERT_EQ(harness.messagesOf(log::Kind::Exception).size(), 1u);
    EXPECT_NE(harness.messagesOf(log::Kind::Exception)[0].condition.find("listener failed"),
              std::string::npos);
    EXPECT_EQ(state_.current(0)->animation().name, "walk");
    step(1);  // walk completes; the switcher is gone
    EXPECT_EQ(state_.current(0)->animation().name, "walk");
    EXPECT_EQ(thrown, 2);
}

TEST_F(AnimationStateTest, AListenerGoesWithItsOwner) {
    World world;
    GameObject& owner = world.createObject("Owner");
    auto token = std::make_shared<int>(0);
    state_.addListener([token](const AnimationEvent&) { ++*token; }, &owner);
    state_.setAnimation(0, "idle", true);
    step(0.1f);
    EXPECT_EQ(*token, 1);
    owner.destroy();
    step(1);
    EXPECT_EQ(*token, 1);
    EXPECT_EQ(token.use_count(), 1);  // released, not only skipped
}

}  // namespace
}  // namespace tavrin::skeletal
