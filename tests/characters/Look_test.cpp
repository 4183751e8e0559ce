/*
 * Dresses, animates, turns and hides a pair of roles through the look that holds them, and checks
 * the result on real skeletons. The fixture assigns the two roles by hand, and the look sets
 * itself up on its first use, so a test calls or wakes the look before it reads a role. Animation,
 * speed and facing reach both roles, while dressing reaches only the one in use. A Programmer
 * customer is the exception: only its boy is animated.
 */
#include "characters/Look.h"

#include <gtest/gtest.h>

#include "engine/testing/harness.h"
#include "tests/characters/character_fixture.h"

using namespace tavrin;

namespace {

using skeletal::SkeletonRenderer;
using test::makeCharacter;
using test::shown;

// A scene look: the root holds the look, its children "Boy" and "Girl" the roles.
class LookTest : public ::testing::Test {
protected:
    LookTest() {
        look.boy = &boy;
        look.girl = &girl;
    }
    // Gives an empty string when track 0 holds nothing. It goes through sk, so the role must have
    // found its renderer by the time of the call.
    std::string playing(AnimationRole& role) {
        auto entry = role.sk->state()->current(0);
        return entry ? entry->animation().name : "";
    }
    bool visible(AnimationRole& role) { return role.gameObject().activeSelf(); }

    test::Harness h;
    GameObject& root = h.world().createObject("Guest");
    AnimationRole& boy =
        makeCharacter<AnimationRole, SkeletonRenderer>(h.world(), "Boy", &root.transform());
    AnimationRole& girl =
        makeCharacter<AnimationRole, SkeletonRenderer>(h.world(), "Girl", &root.transform());
    AnimationLook& look = root.addComponent<AnimationLook>();
};

TEST_F(LookTest, FirstUseShowsTheGirlPlayingIdle) {
    EXPECT_EQ(look.current(), &girl);
    EXPECT_EQ(look.gender, 1);
    EXPECT_FALSE(visible(boy));
    EXPECT_TRUE(visible(girl));
    EXPECT_EQ(playing(boy), "PM_idle");
    EXPECT_EQ(playing(girl), "PL_idle");
    EXPECT_EQ(look.animation, "idle");
}

// Shown and in use are checked apart because gender 2 separates them: both roles are hidden, yet
// current() still gives the girl. The last row goes back to 0 after that, so hiding both must not
// be final.
TEST_F(LookTest, GenderChoosesTheRoleShownAndTheRoleInUse) {
    struct Case {
        int gender;
        bool boyShown, girlShown;
        bool boyInUse;
    } cases[] = {{0, true, false, true},
                 {1, false, true, false},
                 {2, false, false, false},
                 {0, true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gender);
        look.setGender(c.gender);
        EXPECT_EQ(visible(boy), c.boyShown);
        EXPECT_EQ(visible(girl), c.girlShown);
        EXPECT_EQ(look.current(), c.boyInUse ? &boy : &girl);
        EXPECT_EQ(look.gender, c.gender);
    }
}

// A gender set before any other use initialises the look first, so the first dressing and
// the first animation reach the role the gender chose, and both roles animate.
TEST_F(LookTest, AGenderSetFirstInitialisesTheLookAndStays) {
    look.setGender(0);
    look.set({"Body_PM_1", "Head_PM_1"});
    look.Play("walk", true);
    look.speed(2);
    EXPECT_EQ(look.current(), &boy);
    EXPECT_TRUE(visible(boy));
    EXPECT_FALSE(visible(girl));
    EXPECT_EQ(shown(*boy.sk, "head"), "Head_PM_1");
    // Dressing went to the boy alone, so the girl still wears the default skin's head.
    EXPECT_EQ(shown(*girl.sk, "head"), "Head_Bald");
    EXPECT_EQ(playing(boy), "PM_walk");
    EXPECT_EQ(playing(girl), "PL_walk");  // hidden, but already animating
    EXPECT_FLOAT_EQ(boy.sk->timeScale, 2);
    EXPECT_FLOAT_EQ(girl.sk->timeScale, 2);
}

TEST_F(LookTest, TheBaseNameLastPlayedStartsOnce) {
    look.Play("walk", true);
    // Entries are kept for comparison because a restarted walk would have the same name but a new
    // entry.
    auto boyWalk = boy.sk->state()->current(0), girlWalk = girl.sk->state()->current(0);
    look.Play("walk", false);
    EXPECT_EQ(boy.sk->state()->current(0), boyWalk);
    EXPECT_EQ(girl.sk->state()->current(0), girlWalk);
    // The repeated call is dropped whole, its loop flag included; a new base name below brings its
    // own flag in.
    EXPECT_TRUE(look.loop);
    look.Play("idle", false);
    EXPECT_EQ(playing(boy), "PM_idle");
    EXPECT_FALSE(look.loop);
}

TEST_F(LookTest, FacingGoesToBothRolesAndDisableHidesBoth) {
    look.face(-1);
    EXPECT_LT(boy.transform().localScale().x, 0);
    EXPECT_LT(girl.transform().localScale().x, 0);
    look.face(1);
    EXPECT_GT(boy.transform().localScale().x, 0);
    // The boy becomes the visible role first, which gives disable() something to hide.
    look.setGender(0);
    look.disable();
    EXPECT_FALSE(visible(boy));
    EXPECT_FALSE(visible(girl));
}

TEST(AnimationLook, AProgrammerStartsAtOnceAnimatesOnlyTheBoyAndKeepsItsDress) {
    test::Harness h;
    GameObject& root = h.world().createObject("Coder");
    // Kept inactive so that the look cannot wake before its roles and customer type are assigned.
    root.setActive(false);
    auto& boy = makeCharacter<AnimationRole, SkeletonRenderer>(h.world(), "Boy", &root.transform());
    auto& girl =
        makeCharacter<AnimationRole, SkeletonRenderer>(h.world(), "Girl", &root.transform());
    auto& look = root.addComponent<AnimationLook>();
    look.boy = &boy;
    look.girl = &girl;
    look.customerType = ECustomerType::Programmer;
    root.setActive(true);  // wakes the look
    EXPECT_EQ(look.animation, "idle");
    EXPECT_EQ(boy.sk->state()->current(0)->animation().name, "PM_idle");
    EXPECT_FALSE(girl.sk->state()->current(0));

    look.setGender(0);
    look.set({"Head_PM_1"});
    // For a Programmer neither this call nor the next touches the dress: the head from set()
    // stays, no part is recorded and the working skin keeps its entries.
    look.replacePart(1, {"Head_PM_2"});
    look.setPure();
    EXPECT_EQ(shown(*boy.sk, "head"), "Head_PM_1");
    EXPECT_TRUE(boy.mypart.empty());
    EXPECT_FALSE(boy.useSkin->entries().empty());
}

TEST(Look, TheUiLookDressesPartByPartAndForwardsEverything) {
    test::Harness h;
    GameObject& root = h.world().createUiObject("Portrait");
    auto& boy =
        makeCharacter<Role, skeletal::UISkeletonRenderer>(h.world(), "Boy", &root.transform());
    auto& girl =
        makeCharacter<Role, skeletal::UISkeletonRenderer>(h.world(), "Girl", &root.transform());
    auto& look = root.addComponent<Look>();
    look.boy = &boy;
    look.girl = &girl;
    look.customerType = ECustomerType::Programmer;  // no effect on the UI look's dressing
    // With the same customer type the scene look ignored replacePart; here the swap goes through,
    // and it lands on the girl because no gender was set.
    look.replacePart(3, {"Head_PM_2"});
    EXPECT_EQ(look.current(), &girl);
    EXPECT_EQ(shown(*girl.sk, "head"), "Head_PM_2");
    EXPECT_FALSE(girl.sk->state()->current(0));  // a Programmer's girl gets no animation
    look.disable();
    EXPECT_FALSE(boy.gameObject().activeSelf());
    EXPECT_FALSE(girl.gameObject().activeSelf());
}

}  // namespace
