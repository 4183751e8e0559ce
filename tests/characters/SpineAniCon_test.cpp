/*
 * Plays a skeleton's animations by number and checks which entry ends up on track 0. The player
 * finds the skeleton among its children and lists the animation names within the first frame; an
 * index then picks from that list.
 */
#include "characters/SpineAniCon.h"

#include <gtest/gtest.h>

#include "engine/testing/harness.h"
#include "tests/engine/skeletal/skeletal_fixture.h"

using namespace tavrin;

namespace {

TEST(SpineAniCon, PlaysAnimationsByTheirIndexInTheData) {
    test::Harness h;
    GameObject& root = h.world().createUiObject("Dancer");
    GameObject& body = h.world().createUiObject("Body");
    body.transform().setParent(&root.transform(), false);
    auto& skeleton = body.addComponent<skeletal::UISkeletonRenderer>();
    skeleton.skeletonData = test::chainData();
    skeleton.initialize();
    auto& player = root.addComponent<SpineAniCon>();
    // With three animations 3 lies past the last index, 2, yet State still takes it over.
    player.StartState = 3;
    player.IsLoop = true;
    h.step(1);
    EXPECT_EQ(player.State, 3);
    EXPECT_EQ(player.SpineAni, &skeleton);  // found among the children
    EXPECT_EQ(player.AllAnimationName, (std::vector<std::string>{"curves", "idle", "walk"}));

    player.PlayAnim(2);
    auto entry = skeleton.state()->current(0);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->animation().name, "walk");
    EXPECT_TRUE(entry->loop());
    // One past the end and one below the start: both leave the running entry in place.
    for (int index : {3, -1}) {
        SCOPED_TRACE(index);
        player.PlayAnim(index);
        EXPECT_EQ(skeleton.state()->current(0), entry);
    }
    player.IsLoop = false;
    // The changed flag is picked up by the next PlayAnim, without any new set-up.
    player.PlayAnim(0);
    EXPECT_EQ(skeleton.state()->current(0)->animation().name, "curves");
    EXPECT_FALSE(skeleton.state()->current(0)->loop());
}

TEST(SpineAniCon, WithoutASkeletonItDoesNothing) {
    test::Harness h;
    auto& player = h.world().createUiObject("Empty").addComponent<SpineAniCon>();
    h.step(1);
    EXPECT_TRUE(player.AllAnimationName.empty());
    player.PlayAnim(0);
    EXPECT_TRUE(h.messagesOf(log::Kind::Exception).empty());
}

}  // namespace
