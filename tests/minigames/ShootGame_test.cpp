/*
 * Places small UI boxes around a crosshair and checks which target a shot finds, and what it logs
 * on the way. The fixture sets up a main camera, a shooter and a crosshair; build turns a list of
 * boxes into UI objects, and shoot then probes a series of points around the crosshair. A target
 * is an object with an Enemy component, and its id is the result, with -1 for no target.
 */
#include "minigames/ShootGame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/ui/ui_fixture.h"

using namespace tavrin;
using Lines = std::vector<std::string>;

namespace {

// The 750 x 1334 screen seen by an orthographic main camera of 100 pixels per world unit,
// centred on the origin: the crosshair at the origin aims at pixel (375, 667), and the aim
// points half a unit off lie 50 pixels away.
class ShootGameTest : public test::UiTest {
protected:
    ShootGameTest() {
        GameObject& cam = world().createObject("Main Camera");
        cam.setTag("MainCamera");
        cam.transform().setPosition({0, 0, -10});
        camera = &cam.addComponent<Camera>();
        camera->orthographic = true;
        // Half the visible height in world units: 13.34 units over 1334 pixels gives the 100
        // pixels per unit that the offsets rely on.
        camera->orthographicSize = 6.67f;
        GameObject& game = world().createObject("ShootGame");
        shooter = &game.addComponent<ShootGame>();
        shooter->cross = &world().createObject("Cross").transform();
    }

    struct Box {
        const char* name;
        Vector2 offset;  // from the aim centre, in pixels
        int enemyId;     // -1: not a target
        const char* parent = nullptr;
    };
    // Small boxes around the aim centre, drawn in order (the last is the front-most).
    std::vector<GameObject*> build(const std::vector<Box>& boxes) {
        std::vector<GameObject*> made;
        for (const Box& b : boxes) {
            Transform* parent = nullptr;
            Vector2 centre = Vector2{375, 667} + b.offset;
            // The parent is looked up among the boxes made so far, so it must be listed before its
            // children.
            for (GameObject* m : made)
                if (b.parent && m->name() == b.parent) {
                    parent = &m->transform();
                    centre = Vector2{10, 10} + b.offset;  // inside the parent's corner
                }
            RectTransform& r = box(b.name, centre, {20, 20}, parent);
            if (b.enemyId >= 0) r.gameObject().addComponent<Enemy>().id = b.enemyId;
            made.push_back(&r.gameObject());
        }
        // The frame brings the new boxes into the world, and clearing the log afterwards leaves
        // only the lines that shoot itself writes.
        step();
        harness->clearLog();
        return made;
    }

    Camera* camera = nullptr;
    ShootGame* shooter = nullptr;
};

TEST_F(ShootGameTest, FindsTheTargetAroundTheCrosshair) {
    struct Case {
        const char* name;
        std::vector<Box> boxes;
        int index;
        int expected;
        Lines logged;
    };
    // An offset of 50 pixels is half a world unit. The boxes are 20 pixels wide, so one at offset
    // 50 covers 40 to 60 and cannot be hit from the centre; this lets the cases tell the points
    // apart.
    const Case cases[] = {
        {"the centre is tried before any offset point",
         {{"Right", {50, 0}, 2}, {"Centre", {0, 0}, 1}},
         0,
         1,
         {"击中Centre"}},
        {"a target only up and to the left is found at the eighth point",
         {{"UpLeft", {-50, 50}, 8}},
         0,
         8,
         {"击中UpLeft"}},
        {"a hit on a child returns its target's id",
         {{"Target", {0, 0}, 5}, {"Wing", {0, 0}, -1, "Target"}},
         0,
         5,
         {"击中Wing"}},
        {"a non-target is logged and the search moves to the next point",
         {{"Target", {50, 0}, 3}, {"Cloud", {0, 0}, -1}},
         0,
         3,
         {"击中Cloud", "击中Target"}},
        {"index 1 examines the one behind the front-most",
         {{"Behind", {0, 0}, 4}, {"Front", {0, 0}, 9}},
         1,
         4,
         {"击中Behind"}},
        {"the hits behind a non-target at a point are not examined",
         {{"Hidden", {0, 0}, 6}, {"Cloud", {0, 0}, -1}},
         0,
         -1,
         {"击中Cloud"}},
        {"fewer hits than index + 1 everywhere: nothing found, nothing logged",
         {{"Back", {0, 0}, 1}, {"Front", {0, 0}, 2}},
         2,
         -1,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GameObject*> made = build(c.boxes);
        EXPECT_EQ(shooter->shoot(c.index), c.expected);
        EXPECT_EQ(harness->consoleLines(), c.logged);
        // Nested boxes such as Wing are left to go with their parent. The step after the loop
        // completes the removal before the next case builds its boxes.
        for (GameObject* m : made)
            if (!m->transform().parent() || m->transform().parent() == &canvas->transform())
                m->destroy();
        step();
    }
}

TEST_F(ShootGameTest, AimPointsFollowTheCrosshairInWorldUnits) {
    // The aim pixel becomes (375 + 100, 667 - 200) = (475, 467). The box is centred at (525, 417),
    // 50 pixels right of it and 50 below.
    shooter->cross->setPosition({1, -2, 0});  // 100 pixels right, 200 down
    build({{"Moved", {100 + 50, -200 - 50}, 7}});
    EXPECT_EQ(shooter->shoot(0), 7);  // found at the ninth point, (cx + 0.5, cy - 0.5)
    EXPECT_EQ(harness->consoleLines(), Lines{"击中Moved"});
}

TEST_F(ShootGameTest, MissingPiecesAndANegativeIndexGiveNoHit) {
    build({{"Target", {0, 0}, 1}});
    // A negative index is refused with one warning that contains the value, although a target sits
    // right at the aim centre.
    EXPECT_EQ(shooter->shoot(-1), -1);
    ASSERT_EQ(harness->messagesOf(log::Kind::Warning).size(), 1u);
    EXPECT_NE(harness->messagesOf(log::Kind::Warning)[0].condition.find("-1"), std::string::npos);
    harness->clearLog();

    // One piece is switched off at a time and switched back on, so each miss has a single cause.
    // The crosshair comes last because its destruction cannot be undone, and none of these misses
    // logs a hit.
    camera->setEnabled(false);
    EXPECT_EQ(shooter->shoot(0), -1);
    camera->setEnabled(true);
    events->setEnabled(false);
    EXPECT_EQ(shooter->shoot(0), -1);
    events->setEnabled(true);
    shooter->cross->gameObject().destroy();
    step();
    EXPECT_EQ(shooter->shoot(0), -1);
    EXPECT_TRUE(harness->consoleLines().empty());
}

}  // namespace
