#include "characters/MySpineControllerThing.h"

#include <gtest/gtest.h>

#include "engine/testing/harness.h"
#include "tests/engine/skeletal/skeletal_fixture.h"

using namespace tavrin;

namespace {

class MySpineControllerThingTest : public ::testing::Test {
protected:
    test::Harness h;
    GameObject& character = h.world().createUiObject("Customer");

    skeletal::UISkeletonRenderer& skeleton() {
        auto& s = character.addComponent<skeletal::UISkeletonRenderer>();
        s.skeletonData = test::chainData();
        s.animationName = "idle";  // 1 s, looping
        s.initialize();
        return s;
    }
};

TEST_F(MySpineControllerThingTest, EachCallbackRunsAtEveryCompletionUntilTheComponentGoes) {
    skeleton();
    auto& hooks = character.addComponent<MySpineControllerThing>();
    EXPECT_EQ(hooks.footstepEventName, "footstep");
    ASSERT_TRUE(hooks.skeletonGraphic);
    EXPECT_FALSE(hooks.skeletonAnimation);
    int runs = 0;
    const auto count = [&runs] { ++runs; };
    hooks.CompleteEvent(count);
    hooks.CompleteEvent(count);  // the same callback again: twice per completion

    // Frame by frame at 0.25 s: the loop completes at 1 s and again at 2 s.
    const int expected[] = {0, 0, 0, 2, 2, 2, 2, 4};
    for (int frame = 0; frame < 8; ++frame) {
        h.step(1, 0.25f);
        SCOPED_TRACE(frame);
        EXPECT_EQ(runs, expected[frame]);
    }
    hooks.destroy();
    h.step(4, 0.25f);
    EXPECT_EQ(runs, 4);
    EXPECT_TRUE(h.messagesOf(log::Kind::Exception).empty());
}

TEST_F(MySpineControllerThingTest, WithoutAUiSkeletonNothingIsRegistered) {
    auto& hooks = character.addComponent<MySpineControllerThing>();
    int runs = 0;
    hooks.CompleteEvent([&runs] { ++runs; });
    skeleton();  // too late: it was looked for when the component woke
    h.step(8, 0.25f);
    EXPECT_EQ(runs, 0);
}

}  // namespace
