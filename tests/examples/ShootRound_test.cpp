// The example's shooting round played frame by frame from scripted touches: a tap puts the
// crosshair there and shoots through the UI raycast behind the touch surface; a target under
// it (or half a unit off) is counted and hides a moment; the targets travel in their
// directions and turn at the field's edges; the round ends at its time with one result.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/EventManager.h"
#include "minigames/ShootGame.h"
#include "tests/examples/RoundFixture.h"

using namespace tavrin;

namespace {

constexpr double kRoundSeconds = 10;
constexpr float kSpeed = 200;  // design pixels a second, one design pixel a screen pixel
constexpr float kFieldHalf[2] = {330, 450};
constexpr float kTargetHalf = 55;

class ShootRoundTest : public examples::RoundTest {
protected:
    ShootRoundTest() {
        EventManager::on(GameEvent::EnemyShoot, Listener([this](const EventPayload& p) {
                             shotEvents.push_back(p.number() ? int(*p.number()) : -100);
                         }));
    }

    void openRound(const std::string& how = "open") {
        open("minigames.ShootRound", how);
        opened = now();
        logMark = t.h.consoleLines().size();
    }
    GameObject& target(int id) { return *find("Field/Target" + std::to_string(id)); }
    Vector2 at(int id) { return target(id).rectTransform()->anchoredPosition(); }
    // The screen pixel of a world point, seen by the main camera.
    Vector2 screenOf(Vector3 world) {
        const Vector3 p = Camera::main()->worldToScreenPoint(world);
        return {p.x, p.y};
    }
    // A tap at the next frame on the screen point of `world`.
    void tapAt(Vector3 world) {
        const Vector2 p = screenOf(world);
        touch("0:" + std::to_string(p.x) + "," + std::to_string(p.y));
    }
    // The lines the hit test wrote since `logMark` ("击中" and the name of the object under
    // each aim point).
    std::vector<std::string> shotLines() {
        std::vector<std::string> lines;
        const auto& all = t.h.consoleLines();
        for (std::size_t i = logMark; i < all.size(); ++i)
            if (all[i].starts_with("击中")) lines.push_back(all[i]);
        return lines;
    }
    std::string hitsShown() { return find("Hits")->getComponent<Text>()->text; }
    int shots() { return t.run<int>("return Round.current.shots"); }

    std::vector<int> shotEvents;
    double opened = 0;
    std::size_t logMark = 0;
};

using NoShootRoundYet = ShootRoundTest;

// Taps at growing distances to the right of a target (world units; the target is 1.1 wide,
// its eye 0.44): the aim points half a unit around the crosshair forgive a near miss.
TEST_F(NoShootRoundYet, ATapCountsATargetUnderTheCrosshairOrHalfAUnitOff) {
    const std::vector<std::string> fieldNine(9, "击中Field");
    struct Case {
        const char* what;
        float dx;
        bool hit;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"on its eye, a child of the target", 0, true, {"击中Eye"}},
        {"on its body", 0.4f, true, {"击中Target1"}},
        {"past its edge, found half a unit back",
         0.9f,
         true,
         {"击中Field", "击中Field", "击中Target1"}},
        {"too far: every aim point finds the field", 1.7f, false, fieldNine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openRound();
        shotEvents.clear();
        step(2);
        // Target 1 travels up: an offset across its way stays on its row.
        const Vector3 centre = target(1).transform().position();
        const Vector3 aim = centre + Vector3{c.dx, 0, 0};
        tapAt(aim);
        step(2);
        EXPECT_EQ(shots(), 1);
        EXPECT_EQ(shotLines(), c.lines);
        const Vector3 cross = find("Cross")->transform().position();
        EXPECT_NEAR(cross.x, aim.x, 0.02) << "the crosshair goes where the tap was";
        EXPECT_NEAR(cross.y, aim.y, 0.02);
        EXPECT_EQ(score(), c.hit ? 1 : 0);
        EXPECT_EQ(hitsShown(), c.hit ? "击中 1" : "击中 0");
        EXPECT_EQ(target(1).activeSelf(), !c.hit) << "a hit target hides";
        EXPECT_EQ(shotEvents, c.hit ? std::vector<int>{1} : std::vector<int>{});
        for (int id = 2; id <= 4; ++id) EXPECT_TRUE(target(id).activeSelf());
        t.run("Round.close()");
    }
    EXPECT_TRUE(t.h.messagesOf(log::Kind::Exception).empty());
}

// While hidden a target takes no shots; it comes back where it started 0.8 s after the hit.
TEST_F(ShootRoundTest, AHitTargetHidesAMomentAndComesBackWhereItStarted) {
    openRound();
    const Vector2 start = at(1);
    step(2);
    const Vector3 place = target(1).transform().position();
    tapAt(place);
    step();
    ASSERT_FALSE(target(1).activeSelf());
    const double hit = now();
    step(10);
    tapAt(place);  // where it was
    step(2);
    EXPECT_EQ(score(), 1);
    EXPECT_EQ(shots(), 2);
    while (!target(1).activeSelf() && now() < hit + 2) step();
    EXPECT_NEAR(now() - hit, 0.8, 1.5 / 60);
    EXPECT_NEAR(at(1).x, start.x, 1e-3);
    EXPECT_NEAR(at(1).y, start.y, kSpeed / 60 + 1e-3) << "at most one frame on";
    tapAt(target(1).transform().position());
    step(2);
    EXPECT_EQ(score(), 2) << "back in play";
    EXPECT_EQ(hitsShown(), "击中 2");
    EXPECT_EQ(shotEvents, (std::vector<int>{1, 1}));
    EXPECT_TRUE(t.h.messagesOf(log::Kind::Exception).empty());
}

// The whole round frame by frame: each target keeps to its line, inside the field, turning
// back at the edge; at its time the round stops, shows its result once and hands it on when
// the panel's close button is tapped.
TEST_F(ShootRoundTest, TargetsTurnAtTheEdgesAndTheRoundEndsAtItsTime) {
    openRound();
    EXPECT_EQ(find("Clock")->getComponent<Text>()->text, "剩余 10 秒");
    struct Track {
        int id;
        int axis;  // 0 x, 1 y: the one it travels along
        int startDir;
        int turnedDir;
        bool turned = false;
        Vector2 last;
    };
    using D = Direction;
    std::vector<Track> tracks = {
        {1, 1, int(D::Up), int(D::Down)},
        {2, 0, int(D::Right), int(D::Left)},
        {3, 0, int(D::Left), int(D::Right)},
        {4, 1, int(D::Down), int(D::Up)},
    };
    for (Track& k : tracks) k.last = at(k.id);
    while (state() == "playing" && now() < opened + kRoundSeconds + 1) {
        step();
        for (Track& k : tracks) {
            SCOPED_TRACE(k.id);
            SCOPED_TRACE(now() - opened);
            const Vector2 p = at(k.id);
            const float along[2] = {p.x - k.last.x, p.y - k.last.y};
            EXPECT_EQ(along[1 - k.axis], 0) << "off its line";
            EXPECT_LE(std::abs(along[k.axis]), kSpeed / 60 + 0.01f);
            EXPECT_LE(std::abs(p.x), kFieldHalf[0] - kTargetHalf + 1e-3);
            EXPECT_LE(std::abs(p.y), kFieldHalf[1] - kTargetHalf + 1e-3);
            const int dir = target(k.id).getComponent<Enemy>()->direction();
            ASSERT_TRUE(dir == k.startDir || dir == k.turnedDir);
            k.turned = k.turned || dir == k.turnedDir;
            k.last = p;
        }
    }
    for (const Track& k : tracks) EXPECT_TRUE(k.turned) << "target " << k.id;
    ASSERT_EQ(state(), "over");
    EXPECT_NEAR(now() - opened, kRoundSeconds, 2.0 / 60);
    EXPECT_EQ(find("Clock")->getComponent<Text>()->text, "剩余 0 秒");
    ASSERT_TRUE(find("Dim", "panel")->activeInHierarchy());
    EXPECT_EQ(find("Dim/Dialog/Score", "panel")->getComponent<Text>()->text, "击中 0");

    // Over: the targets stand, a tap on one is no shot.
    const Vector2 stood = at(2);
    tapAt(target(2).transform().position());
    step(30);
    EXPECT_EQ(at(2), stood);
    EXPECT_EQ(shots(), 0);
    EXPECT_TRUE(shotLines().empty());
    EXPECT_EQ(results(), 0) << "the result goes out when the round is closed";

    touch(tap(*find("Dim/Dialog/CloseButton", "panel"), 0.5));  // once the panel is open
    step(60);
    ASSERT_EQ(results(), 1);
    EXPECT_EQ(t.run<std::string>("return Results[1].game"), "shoot");
    EXPECT_EQ(t.run<int>("return Results[1].score"), 0);
    EXPECT_EQ(world().findObjectOfType<ShootGame>(), nullptr);
    const std::string log = t.logText();
    const auto line = log.find("minigame shoot hits 0");
    ASSERT_NE(line, std::string::npos);
    EXPECT_EQ(log.find("minigame shoot hits", line + 1), std::string::npos) << "logged once";
    EXPECT_TRUE(t.h.messagesOf(log::Kind::Exception).empty());
}

// Autoplay shoots at the targets in turn and at the bare ground every fourth shot, and
// closes itself: twice the same shots at the same frames and places, the same hits.
TEST_F(NoShootRoundYet, AutoplayShootsTheSameRoundEveryTime) {
    std::vector<std::string> shotsOf[2];  // frame, crosshair and hits at each shot
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        openRound("autoplay");
        std::vector<std::string>& trace = shotsOf[run - 1];
        int frame = 0, shotsSeen = 0;
        const double end = now() + kRoundSeconds + 5;
        while (results() < run && now() < end) {
            step();
            ++frame;
            if (state() != "playing" || shots() == shotsSeen) continue;
            shotsSeen = shots();
            const Vector3 cross = find("Cross")->transform().position();
            char line[96];
            std::snprintf(line, sizeof line, "frame %d at %.3f,%.3f hits %d", frame, cross.x,
                          cross.y, score());
            trace.push_back(line);
        }
        ASSERT_EQ(results(), run) << "closed by itself";
        EXPECT_EQ(world().findObjectOfType<ShootGame>(), nullptr);
    }
    const int hits = t.run<int>("return Results[1].score");
    EXPECT_EQ(t.run<int>("return Results[2].score"), hits);
    EXPECT_EQ(t.run<std::string>("return Results[2].game"), "shoot");
    EXPECT_GT(hits, 0);
    EXPECT_LT(hits, static_cast<int>(shotsOf[0].size())) << "some shots miss";
    EXPECT_EQ(shotsOf[0], shotsOf[1]);
    EXPECT_EQ(static_cast<int>(shotEvents.size()), 2 * hits);
    const std::string log = t.logText();
    const std::string wanted = "minigame shoot hits " + std::to_string(hits);
    const auto first = log.find(wanted);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find(wanted, first + 1), std::string::npos);
    EXPECT_TRUE(t.h.messagesOf(log::Kind::Exception).empty());
}

// Closing while a hit target is hidden, or before the round has even loaded: its timers go,
// its objects go, a late tap reaches nothing, and the result goes out once.
TEST_F(NoShootRoundYet, ClosingMidRoundLeavesNothingRunning) {
    step(5);  // the index's own start-up timer is done
    const std::size_t before = Timer::ScheduledCount();
    openRound();
    step(2);
    const Vector3 place = target(1).transform().position();
    tapAt(place);
    step(2);
    ASSERT_EQ(score(), 1);
    ASSERT_FALSE(target(1).activeSelf()) << "its return is pending";
    EXPECT_GT(Timer::ScheduledCount(), before);
    t.run("Round.close() Round.close()");
    EXPECT_EQ(results(), 1) << "once, however often it is closed";
    EXPECT_EQ(t.run<int>("return Results[1].score"), 1);
    EXPECT_EQ(Timer::ScheduledCount(), before);
    logMark = t.h.consoleLines().size();
    tapAt(place);
    step(120);  // past the hidden target's return
    EXPECT_EQ(world().findObjectOfType<ShootGame>(), nullptr);
    EXPECT_EQ(world().findObjectOfType<Enemy>(), nullptr);
    EXPECT_TRUE(shotLines().empty());
    EXPECT_EQ(results(), 1);

    // Closed while its templates are still loading: they are put away as they arrive.
    t.run("Round.open(function(r) Results[#Results + 1] = r end) Round.close()");
    EXPECT_EQ(results(), 2);
    step(30);
    EXPECT_EQ(world().findObjectOfType<ShootGame>(), nullptr);
    EXPECT_EQ(world().findObjectOfType<Text>(), nullptr) << "nor the result panel";
    EXPECT_EQ(Timer::ScheduledCount(), before);
    EXPECT_EQ(results(), 2);
    EXPECT_TRUE(t.h.messagesOf(log::Kind::Exception).empty());
}

}  // namespace
