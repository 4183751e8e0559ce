/*
 * Puts a CheckRoleCollider in a small physics world and checks its two jobs: passing contacts on
 * to listeners by the other object's name, and turning interface units into body movement. Physics
 * advances only when the harness is stepped, so results are read after steps of Loop::kFixedDelta.
 */
#include "characters/CheckRoleCollider.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/GameConst.h"
#include "engine/testing/harness.h"

using namespace tavrin;
using namespace tavrin::physics2d;

namespace {

class CheckRoleColliderTest : public ::testing::Test {
protected:
    test::Harness h;
    // Built from h's loop, so it must stay declared after h; it is also destroyed first.
    Physics2D physics{h.loop()};
    std::vector<std::string> heard;

    GameObject& box(const std::string& name, Vector2 at, Vector2 size) {
        GameObject& o = h.world().createObject(name);
        o.transform().setPosition({at.x, at.y, 0});
        o.addComponent<BoxCollider2D>().size = size;
        return o;
    }
    // Builds a hero of 1 by 1 at the origin whose listeners write to heard, with a prefix that
    // tells the three events apart.
    CheckRoleCollider& role(BodyType type) {
        GameObject& o = h.world().createObject("Hero");
        auto& body = o.addComponent<Rigidbody2D>();
        body.bodyType = type;
        o.addComponent<BoxCollider2D>().size = {1, 1};
        auto& r = o.addComponent<CheckRoleCollider>();
        r.onCollisionEnter.addListener(
            [this](const std::string& n) { heard.push_back("enter " + n); });
        r.onCollisionExit.addListener(
            [this](const std::string& n) { heard.push_back("exit " + n); });
        r.onTriggerEnter.addListener(
            [this](const std::string& n) { heard.push_back("trigger " + n); });
        return r;
    }
};

TEST_F(CheckRoleColliderTest, ContactsReachTheScriptsByTheOtherObjectsName) {
    physics.setGravity({0, 0});
    CheckRoleCollider& r = role(BodyType::Dynamic);
    // Nothing here assigns rigidbody; the component has to find the body on its own object.
    ASSERT_TRUE(r.rigidbody);
    // The wall's left edge is at 0.45 and the hero's right edge at 0.5, so they overlap from the
    // start. The coin ends at -1.25, clear of the hero's left edge at -0.5.
    box("Wall", {0.95f, 0}, {1, 3});
    box("Coin", {-1.5f, 0}, {0.5f, 0.5f}).getComponent<BoxCollider2D>()->isTrigger = true;
    h.step(3, Loop::kFixedDelta);
    EXPECT_EQ(heard, std::vector<std::string>{"enter Wall"});

    r.rigidbody->movePosition({-1.5f, 0});  // away from the wall, onto the coin
    h.step(3, Loop::kFixedDelta);
    // Leaving the wall and reaching the coin come from one move, so their order is left open.
    EXPECT_THAT(heard, ::testing::UnorderedElementsAre("enter Wall", "exit Wall", "trigger Coin"));

    r.clear();
    // Back into the wall, which would add an entry if a listener had survived clear().
    r.rigidbody->movePosition({1, 0});
    h.step(3, Loop::kFixedDelta);
    EXPECT_EQ(heard.size(), 3u);
    EXPECT_EQ(r.onCollisionEnter.listenerCount() + r.onCollisionExit.listenerCount() +
                  r.onTriggerEnter.listenerCount(),
              0u);
}

TEST_F(CheckRoleColliderTest, MovesTheBodyByInterfaceUnitsAndAddsMovesBetweenSteps) {
    GameConst::Reset();
    struct Case {
        const char* name;
        std::vector<Vector2> moves;
        Vector2 moved;
    };
    const Case cases[] = {
        {"75 interface units are 1.6 world units", {{75, 0}}, {1.6f, 0}},
        {"two moves before a step add up", {{37.5f, 0}, {37.5f, 75}}, {1.6f, 1.6f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckRoleCollider& r = role(BodyType::Kinematic);
        r.gameObject().transform().setPosition({0, 10, 0});
        // Lets the body take up its new place before the moves, which are measured from (0, 10).
        h.step(1, Loop::kFixedDelta);
        for (Vector2 m : c.moves) r.move(m.x, m.y);
        h.step(1, Loop::kFixedDelta);
        EXPECT_NEAR(r.rigidbody->position().x, c.moved.x, 1e-4f);
        EXPECT_NEAR(r.rigidbody->position().y, 10 + c.moved.y, 1e-4f);
        r.gameObject().destroy();
    }
}

}  // namespace
