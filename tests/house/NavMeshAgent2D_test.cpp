#include "house/NavMeshAgent2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/render/camera.h"
#include "engine/testing/harness.h"
#include "house/NavMeshObstacle2D.h"
#include "tests/engine/nav/nav_fixture.h"

using namespace tavrin;
using tavrin::nav::test::kCell;
using tavrin::nav::test::kLayout;

namespace {

constexpr float kFrame = 1.0f / 60;

class NavMeshAgent2DTest : public ::testing::Test {
protected:
    test::Harness h;
    nav::NavMesh mesh{h.loop()};
    physics2d::Physics2D physics{h.loop()};
    void SetUp() override { mesh.build(kLayout); }

    GameObject& character(const std::string& name, Vector2 at) {
        GameObject& o = h.world().createObject(name);
        o.transform().setPosition({at.x, at.y, 0});
        return o;
    }
    NavMeshAgent2D& walker(const std::string& name, Vector2 at) {
        auto& a = character(name, at).addComponent<NavMeshAgent2D>();
        a.radius = nav::test::kRadius;
        return a;
    }
    // An orthographic main camera over the scene point: 5 units up and down, 2.31 to each
    // side on the default 1080 x 2340 screen.
    Camera& camera(Vector2 over) {
        GameObject& o = h.world().createObject("Main Camera");
        o.setTag("MainCamera");
        o.transform().setPosition({over.x, over.y, -10});
        auto& c = o.addComponent<Camera>();
        c.orthographic = true;
        c.orthographicSize = 5;
        return c;
    }
    std::size_t linesSaying(const std::string& text) const {
        std::size_t n = 0;
        for (const auto& m : h.messages()) n += m.condition.find(text) != std::string::npos;
        return n;
    }
    std::size_t errors() const { return h.messagesOf(log::Kind::Exception).size(); }
};

Vector2 flat(Vector3 v) {
    return {v.x, v.z};
}
float distance(Vector2 a, Vector2 b) {
    return (a - b).magnitude();
}

TEST_F(NavMeshAgent2DTest, CreatesAHiddenAgentBelowTheCharacterAndNamesItAfterASecond) {
    NavMeshAgent2D& a = walker("Guest", {2, 1});
    ASSERT_TRUE(a.agent);
    GameObject& body = a.agent->gameObject();
    EXPECT_EQ(body.transform().position(), (Vector3{2, NavMeshAgent2D::kAgentDepth, 1}));
    EXPECT_TRUE(a.isOnNavMesh());
    EXPECT_FALSE(a.agent->updatePosition);
    EXPECT_FALSE(a.agent->updateRotation);
    EXPECT_TRUE(a.cachePath.corners.empty());

    h.step(59, kFrame);
    EXPECT_EQ(body.name(), "Cylinder");
    h.step(1, kFrame);  // one second after it was made
    EXPECT_EQ(body.name(), "Guest-agent");

    // Destroyed with its character; a naming still to come ends with the component.
    NavMeshAgent2D& b = walker("Cook", {3, 1});
    Handle<GameObject> hidden = &b.agent->gameObject();
    h.step(10, kFrame);
    b.gameObject().destroy();
    EXPECT_FALSE(hidden);
    h.step(90, kFrame);
    EXPECT_EQ(errors(), 0u);
}

TEST_F(NavMeshAgent2DTest, SettingsReachTheAgentEveryFrameAndItsTransformStaysPut) {
    NavMeshAgent2D& a = walker("Guest", {1, 1});
    a.speed = 2;
    a.stoppingDistance = 0.25f;
    a.quality = nav::AvoidanceQuality::Low;
    a.autoBraking = false;
    h.step(1, kFrame);
    EXPECT_EQ(a.agent->speed, 2);
    EXPECT_EQ(a.agent->stoppingDistance, 0.25f);
    EXPECT_EQ(a.agent->quality, nav::AvoidanceQuality::Low);
    EXPECT_FALSE(a.agent->autoBraking);

    a.setDest(4, 1);
    EXPECT_EQ(a.dest, (Vector2{4, 1}));
    EXPECT_LT(distance(a.destination(), {4, 1}), 1e-3f);
    const Vector3 before = a.agent->transform().position();
    h.step(30, kFrame);
    // It plans and steers, but only the scripts move the character and the agent's transform.
    EXPECT_GT(a.agent->nextPosition().x, 1.5f);
    EXPECT_GT(a.velocity().x, 0.5f);
    EXPECT_EQ(a.agent->transform().position(), before);
    EXPECT_EQ(a.truePosition(), (Vector2{1, 1}));
    EXPECT_EQ(a.transform().position(), (Vector3{1, 1, 0}));
}

TEST_F(NavMeshAgent2DTest, TheStuckThresholdComesFromTheEnabledCollider) {
    struct Case {
        const char* name;
        bool collider, enabled;
        float threshold;
    };
    const Case cases[] = {
        {"no collider", false, false, 2},
        {"collider of extents (0.3, 0.8)", true, true, 1.6f},
        {"disabled collider", true, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& o = character(c.name, {2, 1});
        if (c.collider) {
            auto& box = o.addComponent<physics2d::BoxCollider2D>();
            box.size = {0.6f, 1.6f};
            box.setEnabled(c.enabled);
        }
        auto& a = o.addComponent<NavMeshAgent2D>();
        EXPECT_NEAR(a.stuckThreshold(), c.threshold, 0.02f);  // Box2D's skin included

        // Just inside the threshold nothing happens; just past it the agent drops its path
        // and comes back under the character, with one line in the debug log.
        a.setDest(3, 1);
        h.clearLog();
        const float threshold = a.stuckThreshold();
        o.transform().setPosition({2 + threshold - 0.01f, 1, 0});
        h.step(1, kFrame);
        EXPECT_EQ(linesSaying(NavMeshAgent2D::kStuckMessage), 0u);
        EXPECT_TRUE(a.hasPath() || a.pathPending());
        o.transform().setPosition({2 + threshold + 0.01f, 1, 0});
        h.step(1, kFrame);
        EXPECT_EQ(linesSaying(NavMeshAgent2D::kStuckMessage), 1u);
        EXPECT_FALSE(a.hasPath());
        EXPECT_EQ(a.agent->transform().position(), (Vector3{2 + threshold + 0.01f, 0, 1}));
        EXPECT_LT(distance(flat(a.agent->nextPosition()), {2 + threshold + 0.01f, 1}), 1e-3f);
        h.step(1, kFrame);
        EXPECT_EQ(linesSaying(NavMeshAgent2D::kStuckMessage), 1u);
        o.destroy();
    }
}

TEST_F(NavMeshAgent2DTest, ACharacterPushedAwayFromItsAgentIsResynchronised) {
    physics.setGravity({0, 0});
    GameObject& o = character("Guest", {3, 2});
    auto& body = o.addComponent<physics2d::Rigidbody2D>();
    body.freezeRotation = true;
    o.addComponent<physics2d::BoxCollider2D>().size = {0.6f, 1.6f};
    auto& a = o.addComponent<NavMeshAgent2D>();
    a.setDest(3, 5);

    // A door swinging shut shoves the guest aside faster than its body can follow the agent.
    GameObject& door = character("Door", {1.5f, 2});
    auto& doorBody = door.addComponent<physics2d::Rigidbody2D>();
    doorBody.bodyType = physics2d::BodyType::Kinematic;
    door.addComponent<physics2d::BoxCollider2D>().size = {0.4f, 3};
    doorBody.setVelocity({4, 0});

    int frame = 0;
    while (linesSaying(NavMeshAgent2D::kStuckMessage) == 0 && frame < 120) {
        h.step(1, kFrame);
        ++frame;
        // Until then the body keeps trying to get back to the agent.
        if (linesSaying(NavMeshAgent2D::kStuckMessage) == 0) {
            EXPECT_TRUE(a.hasPath() || a.pathPending());
        }
    }
    ASSERT_LT(frame, 120);
    const Vector3 at = o.transform().position();
    EXPECT_GT(at.x, 3 + 1.6f);
    EXPECT_FALSE(a.hasPath());
    EXPECT_LT(distance(a.truePosition(), {at.x, at.y}), 1e-4f);
}

TEST_F(NavMeshAgent2DTest, WarpsMoveTheCharacterToDepthZeroOrNothingAtAll) {
    NavMeshAgent2D& a = walker("Guest", {2, 1});
    a.transform().setPosition({2, 1, 5});
    a.LuaWarp(3, 2);
    EXPECT_EQ(a.dest, (Vector2{3, 2}));
    EXPECT_EQ(a.transform().position(), (Vector3{3, 2, 0}));
    EXPECT_LT(distance(a.truePosition(), {3, 2}), 1e-4f);

    a.Warp({40, 40});  // no mesh there: refused
    EXPECT_EQ(a.transform().position(), (Vector3{3, 2, 0}));
    EXPECT_LT(distance(a.truePosition(), {3, 2}), 1e-4f);
}

TEST_F(NavMeshAgent2DTest, CanReachComparesTheSquaredDistanceOfThePathsEnd) {
    NavMeshAgent2D& a = walker("Guest", {2, 3});
    // The walkable floor ends a radius short of x = 10: find where a path to the edge ends.
    ASSERT_TRUE(a.canReach(10, 3, 100));
    const float edge = a.cachePath.corners.back().x;
    EXPECT_NEAR(edge, 10 - nav::test::kRadius, kCell);

    struct Case {
        float beyond, tolerance;
        bool reached;
    };
    const Case cases[] = {{0.4f, 0.25f, true}, {0.6f, 0.25f, false}, {0.6f, 0.4f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beyond);
        EXPECT_EQ(a.canReach(edge + c.beyond, 3, c.tolerance), c.reached);
        EXPECT_EQ(a.dest, (Vector2{edge + c.beyond, 3}));
        EXPECT_FALSE(a.cachePath.corners.empty());
    }

    // It warps the agent under the character first, even when the answer is no; the island
    // beyond the gap is out of reach.
    a.transform().setPosition({3, 2, 0});
    EXPECT_FALSE(a.canReach(14, 1, 0.25f));
    EXPECT_LT(distance(a.truePosition(), {3, 2}), 1e-4f);
    EXPECT_LT(distance(flat(a.cachePath.corners.front()), {3, 2}), 1e-3f);

    // A character off the mesh reaches nothing, and its cache is emptied.
    a.transform().setPosition({30, 30, 0});
    EXPECT_FALSE(a.canReach(3, 2, 100));
    EXPECT_TRUE(a.cachePath.corners.empty());
}

TEST_F(NavMeshAgent2DTest, TheCachedPathIsFollowedAndArrivalNeedsAStoppingDistance) {
    NavMeshAgent2D& a = walker("Guest", {2, 1});
    ASSERT_TRUE(a.canReach(8, 1, 0.01f));
    a.useCache();
    EXPECT_TRUE(a.hasPath());
    const NavMeshPath2D path = a.path();
    ASSERT_GE(path.corners.size(), 3u);  // round the wall
    EXPECT_LT(distance(path.corners.back(), {8, 1}), 1e-3f);
    EXPECT_EQ(path.status, nav::PathStatus::Complete);

    // With the default stopping distance of 0 it never reports arrival.
    h.step(600, kFrame);
    EXPECT_LT(a.remainingDistance(), 0.05f);
    EXPECT_FALSE(a.hasReach());
    a.stoppingDistance = 0.1f;
    EXPECT_TRUE(a.hasReach());

    // While a path is being planned it has not arrived.
    a.setDest(2, 1);
    EXPECT_TRUE(a.pathPending());
    EXPECT_FALSE(a.hasReach());
}

TEST_F(NavMeshAgent2DTest, CalculatePathFillsTheGivenPathOnlyWhenPlanningSucceeds) {
    NavMeshAgent2D& a = walker("Guest", {2, 1});
    NavMeshPath2D path;
    ASSERT_TRUE(a.CalculatePath({8, 1}, path));
    EXPECT_LT(distance(path.corners.front(), {2, 1}), 1e-3f);
    EXPECT_LT(distance(path.corners.back(), {8, 1}), 1e-3f);
    EXPECT_EQ(path.status, nav::PathStatus::Complete);
    EXPECT_FALSE(a.hasPath());  // planned, not followed

    const NavMeshPath2D kept = path;
    EXPECT_FALSE(a.CalculatePath({40, 40}, path));
    EXPECT_EQ(path.corners, kept.corners);
}

TEST_F(NavMeshAgent2DTest, SamplingFindsTheWalkablePointBelowOrFallsBack) {
    // On the floor: the point itself, on the mesh plane.
    NavMeshAgent2D& a = walker("Guest", {2, 1});
    const Vector3 here = a.sample();
    EXPECT_LT(distance(flat(here), {2, 1}), 1e-3f);
    EXPECT_NEAR(here.y, 0, 1e-3f);

    // Above the island (y 0..3, walkable to 2.7): found a few tries lower.
    const Vector3 island = sampleNavMeshBelow(14, 4);
    EXPECT_EQ(island.x, 14);
    EXPECT_LE(island.z, 3 - nav::test::kRadius + kCell);
    EXPECT_GE(island.z, 3 - nav::test::kRadius - 0.15f - kCell);

    // Nothing within 2.85 below: the marker for the scripts, and the agent's own position for
    // an agent.
    const Vector3 none = sampleNavMeshBelow(14, 6);
    EXPECT_EQ(none.x, 10001);
    EXPECT_EQ(none.y, -0.5f);
    EXPECT_NEAR(none.z, 3, 1e-4f);
    NavMeshAgent2D& lost = walker("Lost", {30, 30});
    EXPECT_EQ(lost.sample(), lost.agent->transform().position());
}

TEST_F(NavMeshAgent2DTest, AnAgentOffTheMeshIgnoresCallsWithOneWarningEach) {
    NavMeshAgent2D& a = walker("Lost", {30, 30});
    ASSERT_FALSE(a.isOnNavMesh());
    struct Case {
        const char* operation;
        void (*call)(NavMeshAgent2D&);
    };
    const Case cases[] = {
        {"destination", [](NavMeshAgent2D& a) { a.setDest(2, 2); }},
        {"velocity",
         [](NavMeshAgent2D& a) {
             a.setVelocity({1, 0});
         }},
        {"isStopped", [](NavMeshAgent2D& a) { a.setIsStopped(true); }},
        {"ResetPath", [](NavMeshAgent2D& a) { a.ResetPath(); }},
        {"useCache", [](NavMeshAgent2D& a) { a.useCache(); }},
        {"CalculatePath",
         [](NavMeshAgent2D& a) {
             NavMeshPath2D p;
             EXPECT_FALSE(a.CalculatePath({2, 2}, p));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        h.clearLog();
        c.call(a);
        const auto warnings = h.messagesOf(log::Kind::Warning);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].condition,
                  std::string("Lost: ") + c.operation + " needs its agent on the navigation mesh");
    }
    EXPECT_FALSE(a.hasPath());
    EXPECT_FALSE(a.isStopped());
    EXPECT_EQ(a.velocity(), (Vector2{}));
    EXPECT_EQ(errors(), 0u);
}

TEST_F(NavMeshAgent2DTest, ViewTestsUseTheMainCameraInclusively) {
    NavMeshAgent2D& a = walker("Guest", {2, 1});
    EXPECT_FALSE(a.CurrentInView());  // no camera, no view
    camera({0, 0});
    const float halfWidth = 5.0f * 1080 / 2340;
    EXPECT_TRUE(a.CurrentInView());
    EXPECT_TRUE(a.worldInSight({0, 5, 0}));            // on the top border
    EXPECT_TRUE(a.worldInSight({-halfWidth, -5, 0}));  // the bottom-left corner
    EXPECT_FALSE(a.worldInSight({0, 5.01f, 0}));
    a.transform().setPosition({halfWidth + 0.01f, 0, 0});
    EXPECT_FALSE(a.CurrentInView());
}

TEST_F(NavMeshAgent2DTest, SampleScreenFindsWhereAPathComesIntoView) {
    Camera& view = camera({0, 0});
    const float halfWidth = 5.0f * 1080 / 2340;
    NavMeshAgent2D& a = walker("Guest", {-6, 0});
    // Corners are mesh points: (x, 0, y).
    struct Case {
        const char* name;
        Vector2 own;
        std::vector<Vector3> corners;
        int index;
        Vector2 entry;
    };
    const Case cases[] = {
        {"from the left, the last corner out of view as the start",
         {-8, 0},
         {{-6, 0, 1}, {-4, 0, 0}, {1, 0, 0}, {2, 0, 0}},
         2,
         {-halfWidth, 0}},
        {"from the right", {6, 2}, {{1, 0, 2}}, 0, {halfWidth, 2}},
        {"from above", {0, 9}, {{0, 0, 7}, {0, 0, 1}}, 1, {0, 5}},
        {"from below", {1, -8}, {{1, 0, 2}}, 0, {1, -5}},
        {"no corner in view: towards the origin", {-9, 0}, {{-7, 0, 0}}, 1, {-halfWidth, 0}},
        {"starting in view: its own position", {0.5f, 0.5f}, {{1, 0, 1}}, 0, {0.5f, 0.5f}},
        {"starting on the left border in view", {-halfWidth, 1}, {{1, 0, 1}}, 0, {-halfWidth, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        a.transform().setPosition({c.own.x, c.own.y, 0});
        int index = -1;
        const Vector2 entry = a.SampleScreen(c.corners, index);
        EXPECT_EQ(index, c.index);
        EXPECT_NEAR(entry.x, c.entry.x, 1e-4f);
        EXPECT_NEAR(entry.y, c.entry.y, 1e-4f);
        if (c.own.x != entry.x || c.own.y != entry.y) {
            EXPECT_EQ(a.tempVec2, entry);
        }
    }

    // Nothing in view and the origin straight above the start, both left of the view: the
    // left border is never reached, and the whole way (to the origin) is taken.
    view.transform().setPosition({10, 0, -10});
    a.transform().setPosition({0, 20, 0});
    int index = -1;
    const Vector2 entry = a.SampleScreen({{0, 0, 30}}, index);
    EXPECT_EQ(index, 1);
    EXPECT_NEAR(entry.x, 0, 1e-4f);
    EXPECT_NEAR(entry.y, 0, 1e-4f);
}

TEST_F(NavMeshAgent2DTest, SampleScreenPositionWalksTheCachedPath) {
    camera({8, 3});
    // The view spans x 5.69 .. 10.31: a path from x = 2 round the wall enters on the left.
    NavMeshAgent2D& a = walker("Guest", {2, 1});
    ASSERT_TRUE(a.canReach(8, 1, 0.01f));
    int index = -1;
    const Vector2 entry = a.SampleScreenPosition(index);
    ASSERT_GT(index, 0);
    ASSERT_LT(index, static_cast<int>(a.cachePath.corners.size()));
    EXPECT_NEAR(entry.x, 8 - 5.0f * 1080 / 2340, 1e-3f);
    // On the segment from the last corner out of view to the first one in it.
    const Vector3 from = a.cachePath.corners[index - 1], to = a.cachePath.corners[index];
    const float t = (entry.x - from.x) / (to.x - from.x);
    EXPECT_NEAR(entry.y, from.z + (to.z - from.z) * t, 1e-3f);
}

TEST_F(NavMeshAgent2DTest, ObstaclesCutTheMeshWhileEnabledAndGoWithTheirComponent) {
    GameObject& o = character("Crate", {2, 3});
    o.transform().setEulerAngles({0, 0, 90});
    o.transform().setLocalScale({2, 1, 1});
    auto& crate = o.addComponent<NavMeshObstacle2D>();
    crate.size = {1, 3};
    ASSERT_TRUE(crate.obstacle);
    GameObject& hidden = crate.obstacle->gameObject();
    const Handle<GameObject> hiddenHandle = &hidden;
    EXPECT_EQ(hidden.name(), "Crate_OBSTACLE");
    EXPECT_EQ(hidden.transform().position(), (Vector3{2, 0, 3}));
    EXPECT_EQ(hidden.transform().localScale(), (Vector3{2, 1, 1}));
    const Vector3 forward = hidden.transform().rotation() * Vector3{0, 0, 1};
    EXPECT_NEAR(std::atan2(forward.x, forward.z) * kRad2Deg, -90, 1e-3f);
    EXPECT_FALSE(crate.obstacle->carving);
    EXPECT_EQ(crate.obstacle->size, (Vector3{1, 1, 1}));

    // Carving is taken when the component is enabled.
    crate.carve = true;
    crate.center = {0.5f, 0};
    crate.setEnabled(false);
    crate.setEnabled(true);
    EXPECT_TRUE(crate.obstacle->carving);
    EXPECT_EQ(crate.obstacle->center, (Vector3{0.5f, 0, 0}));
    EXPECT_EQ(crate.obstacle->size, (Vector3{1, 1, 3}));
    h.step(1, kFrame);
    EXPECT_TRUE(crate.obstacle->isCarving());
    EXPECT_FALSE(mesh.samplePosition({2, 0, 3}, 0.01f, nav::kAllAreas));
    EXPECT_EQ(crate.velocity(), (Vector2{}));

    crate.setEnabled(false);
    h.step(1, kFrame);
    EXPECT_FALSE(crate.obstacle->isCarving());
    o.destroy();
    EXPECT_FALSE(hiddenHandle);
}

}  // namespace
