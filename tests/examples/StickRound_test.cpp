// The example's stick-bridge round played frame by frame from scripted touches: a hold grows
// the bridge, the release tips it, a bridge that reaches carries the hero over, one that falls
// short drops the hero with one revive, and the result comes out once when the round closes.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "minigames/StickHeroView.h"
#include "tests/examples/RoundFixture.h"

using namespace tavrin;

namespace {

// Anywhere on the screen: the touch surface covers it.
constexpr const char* kHoldAt = "375,700";

class StickRoundTest : public examples::RoundTest {
protected:
    StickRoundTest() { open("minigames.StickRound"); }

    // A press of `seconds` on the touch surface, starting at the next frame.
    void hold(double seconds) {
        touch("0:" + std::string(kHoldAt) + ">" + kHoldAt + "@" + std::to_string(seconds));
    }
    // Steps until the round is in `wanted` (at most `seconds` of game time).
    void stepUntilState(const std::string& wanted, double seconds = 5) {
        const double end = now() + seconds;
        while (state() != wanted && now() < end) step();
        ASSERT_EQ(state(), wanted);
    }
    Transform& bridge(int i) { return find("Set/Bridge" + std::to_string(i))->transform(); }
    Material& bridgeMaterial(int i) {
        return *bridge(i).child(0)->gameObject().getComponent<MeshRenderer>()->material;
    }
    StickHeroView& view() { return *find("Rig")->getComponent<StickHeroView>(); }
    // The hero's place as an offset from where it started.
    Vector3 hero() { return view().skHero->position() - view().skOffsetVec; }
    float stand(int pillar) {
        return t.run<float>("return Round.current:stand(" + std::to_string(pillar) + ").z");
    }
};

// Before any round is open.
using NoStickRoundYet = examples::RoundTest;

TEST_F(StickRoundTest, ABridgeThatReachesGrowsWhileHeldAndCarriesTheHeroOver) {
    step(10);    // the view has started
    hold(0.75);  // 2.4 units at 3.2 a second: the middle of the next pillar
    step(2);
    ASSERT_EQ(state(), "growing");
    float last = 0;
    for (int frame = 0; state() == "growing" && frame < 60; ++frame) {
        SCOPED_TRACE(frame);
        const float length = bridge(1).localScale().z;
        EXPECT_GE(length, last);
        EXPECT_FLOAT_EQ(bridgeMaterial(1).getFloat("_Scale"), length) << "the tiling follows";
        last = length;
        step();
    }
    EXPECT_NEAR(last, 2.4f, 0.1f);
    stepUntilState("ready");
    // Tipped flat along the way the hero walks, reaching into the next pillar.
    const Vector3 tip = bridge(1).transformPoint({0, 0, 1});
    EXPECT_NEAR(tip.y, bridge(1).position().y, 1e-3);
    EXPECT_GT(tip.z, bridge(1).position().z + 2);
    EXPECT_NEAR(hero().z, stand(2), 1e-3);
    EXPECT_NEAR(hero().y, 0, 1e-3);
    EXPECT_EQ(score(), 1);
    EXPECT_EQ(find("UI/Score")->getComponent<Text>()->text, "1");
    EXPECT_EQ(bridgeMaterial(1).getColor("_Color"), Color::white()) << "no failure tint";
    step(60);
    EXPECT_FALSE(view().isMoveCamera) << "the camera has come to rest";
    const Vector3 framed = view().offsetVec + Vector3{0, 0, (stand(2) + stand(3)) / 2};
    EXPECT_EQ(view().transform().position(), framed) << "over the landing and the next pillar";
    EXPECT_TRUE(t.h.messagesOf(log::Kind::Exception).empty());
}

TEST_F(StickRoundTest, AShortBridgeDropsTheHeroOnceRevivedThenEndsTheRound) {
    step(10);
    hold(0.3);  // about 1 unit of a 1.95-unit gap
    stepUntilState("revive");
    EXPECT_LT(hero().y, -4) << "the hero has fallen";
    EXPECT_EQ(bridgeMaterial(1).getColor("_Color"), view().redColor);
    ASSERT_TRUE(find("UI/Revive")->activeSelf());
    EXPECT_EQ(score(), 0);

    touch(tap(*find("UI/Revive/ReviveButton")));
    stepUntilState("ready");
    EXPECT_FALSE(find("UI/Revive")->activeSelf());
    EXPECT_NEAR(hero().z, stand(1), 1e-3);
    EXPECT_NEAR(hero().y, 0, 1e-3);
    EXPECT_EQ(bridgeMaterial(1).getColor("_Color"), view().commonColor);
    EXPECT_FALSE(bridge(1).gameObject().activeSelf()) << "the fallen bridge is put away";

    // The second fall has no revive: the result shows, and closing hands it on once.
    hold(0.3);
    stepUntilState("over");
    EXPECT_FALSE(find("UI/Revive")->activeSelf());
    GameObject& close = *find("Dim/Dialog/CloseButton", "panel");
    ASSERT_TRUE(find("Dim", "panel")->activeInHierarchy());
    EXPECT_EQ(find("Dim/Dialog/Score", "panel")->getComponent<Text>()->text, "得分 0");
    EXPECT_NE(t.logText().find("minigame stick score 0"), std::string::npos);
    EXPECT_EQ(results(), 0) << "the result goes out when the round is closed";
    touch(tap(close, 0.5));  // once the panel has popped open
    step(60);
    EXPECT_EQ(results(), 1);
    EXPECT_EQ(t.run<std::string>("return Results[1].game"), "stick");
    EXPECT_EQ(t.run<int>("return Results[1].score"), 0);
    EXPECT_TRUE(t.h.messagesOf(log::Kind::Exception).empty());
}

// Closing while the bridge grows: the round's timers go, its objects go, a late release
// reaches nothing, and the result goes out once.
TEST_F(NoStickRoundYet, ClosingMidRoundLeavesNothingRunning) {
    step(5);  // the index's own start-up timer is done
    const std::size_t before = Timer::ScheduledCount();
    open("minigames.StickRound");
    step(10);
    touch("0:375,700>375,700@0.75");
    step(20);
    ASSERT_EQ(state(), "growing");
    EXPECT_GT(Timer::ScheduledCount(), before);
    t.run("Round.close() Round.close()");
    EXPECT_EQ(results(), 1) << "once, however often it is closed";
    EXPECT_EQ(t.run<int>("return Results[1].score"), 0);
    EXPECT_EQ(Timer::ScheduledCount(), before);
    step(120);
    EXPECT_EQ(world().findObjectOfType<StickHeroView>(), nullptr);
    EXPECT_EQ(results(), 1);
    EXPECT_TRUE(t.h.messagesOf(log::Kind::Exception).empty());
}

// Autoplay crosses every gap, falling once on the second and reviving; twice the same.
TEST_F(NoStickRoundYet, PlaysTheSameRoundEveryTimeAndClosesItself) {
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        open("minigames.StickRound", "autoplay");
        const double end = now() + 60;
        while (results() < run && now() < end) step();
        ASSERT_EQ(results(), run) << "closed by itself";
        EXPECT_TRUE(t.run<bool>("return Round.current.revived"));
        EXPECT_EQ(t.run<int>("return Results[" + std::to_string(run) + "].score"), 5);
        EXPECT_EQ(world().findObjectOfType<StickHeroView>(), nullptr);
    }
    const std::string log = t.logText();
    const auto first = log.find("minigame stick score 5");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find("minigame stick score 5", first + 1), std::string::npos);
    EXPECT_TRUE(t.h.messagesOf(log::Kind::Exception).empty());
}

}  // namespace
