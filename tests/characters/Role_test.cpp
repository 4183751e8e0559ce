/*
 * Exercises a role's dressing, playback, facing and visibility against a small skeleton whose
 * attachments are looked up by name. Dressing fills the role's own working skin, useSkin, and puts
 * it on the renderer's skeleton; slots that this skin leaves out fall back to the default skin.
 * Alongside it mypart remembers, per part number, the names that replacePart put on, and set()
 * leaves that map alone.
 */
#include "characters/Role.h"

#include <gtest/gtest.h>

#include "engine/testing/harness.h"
#include "tests/characters/character_fixture.h"

using namespace tavrin;

namespace {

using skeletal::SkeletonRenderer;
using skeletal::UISkeletonRenderer;
using test::makeCharacter;
using test::shown;

class RoleTest : public ::testing::Test {
protected:
    test::Harness h;
    AnimationRole& role = makeCharacter<AnimationRole, SkeletonRenderer>(h.world(), "Guest");
    SkeletonRenderer& renderer() { return *role.sk; }
};

TEST_F(RoleTest, InitFindsTheRendererAndLearnsEveryAttachmentByName) {
    role.Init();
    ASSERT_TRUE(role.sk);
    EXPECT_EQ(role.data, renderer().skeletonData);
    // Two attachments come from each of the three skins: default has shadow and Head_Bald, PM_1
    // and PM_2 a body and a head. Slots count from 0 in skeleton order, which makes head 2.
    ASSERT_EQ(role.attachDic.size(), 6u);
    const auto& head = role.attachDic.at("Head_PM_2");
    EXPECT_EQ(head.slot, 2);
    EXPECT_EQ(head.placeholder, "head");
    EXPECT_EQ(head.attachment->name, "Head_PM_2");
}

// The rows share one role, so they also show that the former outfit is gone: row two wears
// Body_PM_2, and row three, which names no body, leaves that slot empty. A name that is not in the
// data is passed over.
TEST_F(RoleTest, SetWearsExactlyTheKnownNamesAndFallsBackToTheDefaultSkin) {
    struct Case {
        std::vector<std::string> names;
        const char* body;
        const char* head;
    } cases[] = {
        {{"Body_PM_1", "Head_PM_1"}, "Body_PM_1", "Head_PM_1"},
        {{"Body_PM_2", "Nonexistent"}, "Body_PM_2", "Head_Bald"},  // default head
        {{"Head_PM_2"}, "", "Head_PM_2"},                          // nothing set for body
        {{}, "", "Head_Bald"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body + std::string("/") + c.head);
        role.set(c.names);
        EXPECT_EQ(shown(renderer(), "body"), c.body);
        EXPECT_EQ(shown(renderer(), "head"), c.head);
        EXPECT_EQ(shown(renderer(), "shadow"), "shadow");
        EXPECT_EQ(renderer().skeleton()->skin(), role.useSkin);
    }
    EXPECT_TRUE(role.mypart.empty());
}

// A part number is only a key for the names put on under it; the slot follows from the
// attachment's name. Heads go under 3 here and under 1 elsewhere.
TEST_F(RoleTest, ReplacePartSwapsOnePartAndRemembersWhatEachPartWore) {
    role.replacePart(3, {"Head_PM_1"});
    role.replacePart(4, {"Body_PM_1"});
    role.replacePart(3, {"Head_PM_2"});
    EXPECT_EQ(shown(renderer(), "head"), "Head_PM_2");
    EXPECT_EQ(shown(renderer(), "body"), "Body_PM_1");  // part 4 untouched

    // set replaces all that is worn; the part map still knows part 4's old names, so a later
    // replacePart of part 4 takes them off first.
    role.set({"Body_PM_2", "Head_PM_1"});
    EXPECT_EQ(role.mypart.at(4), (std::vector<std::string>{"Body_PM_1"}));
    role.replacePart(4, {"Body_PM_1"});
    EXPECT_EQ(shown(renderer(), "body"), "Body_PM_1");
    // An empty list only takes off. The default skin has nothing for body, so that slot goes bare,
    // while the head from set() stays.
    role.replacePart(4, {});
    EXPECT_EQ(shown(renderer(), "body"), "");
    EXPECT_EQ(shown(renderer(), "head"), "Head_PM_1");

    // Removing a part shows the default skin's attachment again.
    role.replacePart(3, {"Head_PM_2"});
    role.replacePart(3, {});
    EXPECT_EQ(shown(renderer(), "head"), "Head_Bald");
}

TEST_F(RoleTest, SetPureEmptiesTheSkinWithoutRedrawingUntilTheNextDressing) {
    role.set({"Body_PM_1", "Head_PM_1"});
    role.replacePart(1, {"Head_PM_2"});
    role.setPure();
    EXPECT_TRUE(role.useSkin->entries().empty());
    EXPECT_EQ(shown(renderer(), "head"), "Head_PM_2");
    EXPECT_EQ(role.mypart.count(1), 1u);
    // Wearing the skin again brings the slots up to date: it now holds Body_PM_2 alone, so the
    // head drops to the default one.
    role.replacePart(2, {"Body_PM_2"});
    EXPECT_EQ(shown(renderer(), "head"), "Head_Bald");
    EXPECT_EQ(shown(renderer(), "body"), "Body_PM_2");
}

TEST_F(RoleTest, PlayStartsOnceUntilTheRoleIsShownOrHiddenAgain) {
    role.Play("PM_walk", true);
    auto first = renderer().state()->current(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->animation().name, "PM_walk");
    role.Play("PM_walk", false);  // a different loop flag alone does not restart it
    EXPECT_EQ(renderer().state()->current(0), first);
    EXPECT_TRUE(first->loop());

    // Hiding and showing makes the role forget what it last played, so the same name now starts a
    // new entry with the new loop flag.
    role.use(false);
    role.use(true);
    role.Play("PM_walk", false);
    EXPECT_NE(renderer().state()->current(0), first);
    EXPECT_FALSE(renderer().state()->current(0)->loop());

    role.Play("PM_dance", true);  // missing: a warning, the walk goes on
    EXPECT_EQ(renderer().state()->current(0)->animation().name, "PM_walk");
    EXPECT_EQ(role.animation, "PM_walk");
    EXPECT_EQ(h.messagesOf(log::Kind::Warning).size(), 1u);
}

TEST_F(RoleTest, UseDeactivatesTheObjectAndSpeedScalesPlayback) {
    role.speed(0.5f);
    EXPECT_FLOAT_EQ(renderer().timeScale, 0.5f);
    role.use(false);
    EXPECT_FALSE(role.gameObject().activeSelf());
    EXPECT_FALSE(renderer().enabled());
    role.use(true);
    EXPECT_TRUE(role.gameObject().activeSelf());
    EXPECT_TRUE(renderer().enabled());
}

TEST_F(RoleTest, FaceMirrorsForAnyValueButOne) {
    role.transform().setLocalScale({2, 3, 4});
    // The scale's size is kept and only the sign of x is set: -1 twice in a row stays at -2
    // instead of flipping back.
    for (auto [facing, x] : {std::pair{0, -2.0f}, {1, 2.0f}, {-1, -2.0f}, {-1, -2.0f}, {1, 2.0f}}) {
        SCOPED_TRACE(facing);
        role.face(facing);
        EXPECT_EQ(role.transform().localScale(), (Vector3{x, 3, 4}));
    }
}

TEST_F(RoleTest, SetSkinWearsADataSkinAndKeepsTheSkinForAnUnknownName) {
    role.SetSkin("PM_2");
    EXPECT_EQ(shown(renderer(), "head"), "Head_PM_2");
    EXPECT_EQ(renderer().skeleton()->skin()->name(), "PM_2");
    role.SetSkin("PM_9");
    EXPECT_EQ(renderer().skeleton()->skin()->name(), "PM_2");
    ASSERT_EQ(h.messagesOf(log::Kind::Warning).size(), 1u);
    EXPECT_NE(h.messagesOf(log::Kind::Warning)[0].condition.find("\"PM_9\""), std::string::npos);
}

TEST_F(RoleTest, EachRoleOwnsItsWorkingSkin) {
    AnimationRole& other = makeCharacter<AnimationRole, SkeletonRenderer>(h.world(), "Other");
    role.set({"Head_PM_1"});
    other.set({"Head_PM_2"});
    EXPECT_NE(role.useSkin, other.useSkin);
    EXPECT_EQ(shown(renderer(), "head"), "Head_PM_1");
    EXPECT_EQ(shown(*other.sk, "head"), "Head_PM_2");
}

TEST(Role, ShownByScaleItKeepsTheFacingSetWhileHidden) {
    test::Harness h;
    Role& role = makeCharacter<Role, UISkeletonRenderer>(h.world(), "Hero");
    role.onlyUseScale = true;
    role.face(-1);
    role.use(false);
    EXPECT_EQ(role.transform().localScale(), (Vector3{0, 0, 0}));
    EXPECT_TRUE(role.gameObject().activeSelf());
    role.use(true);
    EXPECT_EQ(role.transform().localScale(), (Vector3{-1, 1, 1}));
    role.use(false);
    // A zero scale has no sign to turn, so the facing must be kept apart and applied when the role
    // is shown: 1 set while hidden gives x = 1, though it was -1 before.
    role.face(1);
    role.use(true);
    EXPECT_EQ(role.transform().localScale(), (Vector3{1, 1, 1}));
}

TEST(Role, DressedWhileItsSkeletonSleepsItKeepsTheDressWhenShown) {
    test::Harness h;
    GameObject& root = h.world().createObject("Sleeper");
    GameObject& body = h.world().createObject("Skeleton");
    body.transform().setParent(&root.transform(), false);
    body.setActive(false);  // the renderer has not woken
    auto& renderer = body.addComponent<SkeletonRenderer>();
    renderer.skeletonData = test::customerData();
    auto& role = root.addComponent<AnimationRole>();
    // Unlike in the fixture, initialize() has not been called on this renderer, so the role has to
    // dress and play on a skeleton still asleep; waking it below must not undo either.
    role.set({"Head_PM_1"});
    role.Play("PM_walk", true);
    body.setActive(true);
    h.step(1);
    EXPECT_EQ(shown(renderer, "head"), "Head_PM_1");
    EXPECT_EQ(renderer.state()->current(0)->animation().name, "PM_walk");
}

// The object has no skeleton child, so the seven calls on the role must pass without an exception
// and share a single warning.
TEST(Role, WithoutARendererEveryOperationDoesNothing) {
    test::Harness h;
    auto& role = h.world().createObject("Empty").addComponent<AnimationRole>();
    role.set({"Head_PM_1"});
    role.replacePart(1, {"Head_PM_1"});
    role.Play("PM_idle", true);
    role.SetSkin("PM_1");
    role.speed(2);
    role.use(false);
    role.use(true);
    EXPECT_FALSE(role.sk);
    EXPECT_TRUE(role.attachDic.empty());
    EXPECT_EQ(h.messagesOf(log::Kind::Warning).size(), 1u);  // said once
    EXPECT_TRUE(h.messagesOf(log::Kind::Exception).empty());
}

}  // namespace
