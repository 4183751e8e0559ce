/*
 * Steps NavMeshAgent components over small baked meshes and checks where they go, how fast, and
 * what state their paths are in. The fixture supplies a world and a mesh, agent() places an agent,
 * and stepUntil() advances frames until a condition holds. A destination is first only a request:
 * the path stays pending until a step plans it, so tests look at the state both before and after
 * stepping. at(x, y) puts the layout's y on the world's z axis, which is why distances are
 * measured in x and z.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/scene/registry.h"
#include "engine/testing/harness.h"
#include "tests/engine/nav/nav_fixture.h"

using namespace tavrin;
using namespace tavrin::nav;
using namespace tavrin::nav::test;

namespace {

constexpr float kFrame = 1.0f / 60;

class NavMeshAgentTest : public ::testing::Test {
protected:
    tavrin::test::Harness h;
    // Built from h.loop(), so it has to be declared after h. Members are destroyed in reverse
    // order, which lets the mesh go before the loop it was given.
    NavMesh mesh{h.loop()};
    void SetUp() override { mesh.build(kLayout); }

    NavMeshAgent& agent(const std::string& name, Vector3 at) {
        GameObject& o = h.world().createObject(name);
        // Placed before the component is added, so that the agent already stands there when a test
        // asks isOnNavMesh() without having stepped.
        o.transform().setPosition(at);
        auto& a = o.addComponent<NavMeshAgent>();
        a.radius = kRadius;
        return a;
    }
    // Frames until `done`, or -1 after the limit.
    template <class F>
    int stepUntil(F done, int limit = 1200) {
        // The condition is tested after each step, not before the first, so it can also gather
        // data once per frame. The default limit of 1200 frames is 20 seconds at kFrame.
        for (int i = 1; i <= limit; ++i) {
            h.step(1, kFrame);
            if (done()) return i;
        }
        return -1;
    }
};

// Leaves out height, so a small difference in y between the mesh surface and the requested point
// does not count.
float flatDistance(Vector3 a, Vector3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

}  // namespace

TEST_F(NavMeshAgentTest, WalksItsPathRoundTheWallAndArrives) {
    NavMeshAgent& a = agent("Walker", at(2, 1));
    ASSERT_TRUE(a.isOnNavMesh());
    ASSERT_TRUE(a.setDestination(at(8, 1)));
    EXPECT_TRUE(a.pathPending());
    // Infinity while the path is pending keeps a check such as remainingDistance() < 0.05f from
    // reporting arrival before anything is planned.
    EXPECT_EQ(a.remainingDistance(), std::numeric_limits<float>::infinity());

    h.step(1, kFrame);
    EXPECT_FALSE(a.pathPending());
    EXPECT_TRUE(a.hasPath());
    EXPECT_EQ(a.pathStatus(), PathStatus::Complete);
    const NavMeshPath path = a.path();
    // At least the start, a turn at either side of the wall's top, and the end.
    ASSERT_GE(path.corners.size(), 4u);
    EXPECT_LT(flatDistance(path.corners.front(), a.nextPosition()), 1e-3f);
    EXPECT_LT(flatDistance(path.corners.back(), at(8, 1)), 1e-3f);
    const float planned = a.remainingDistance();
    // Climbing from y 1 to the wall's top at 4.5 and coming down again is 2 * 3.5 = 7. The
    // straight line through the wall is just 6, so it would fail here.
    EXPECT_GT(planned, 2 * (kWallTop - 1));

    Vector3 previous = a.transform().position();
    const int frames = stepUntil([&] {
        const Vector3 now = a.transform().position();
        // The transform follows the agent, which keeps off the wall and to its speed.
        EXPECT_EQ(now, a.nextPosition());
        EXPECT_FALSE(now.x > kWallLeft && now.x < kWallRight && now.z < kWallTop) << now.x;
        // No frame may cover more than the speed allows; the extra one percent absorbs rounding.
        EXPECT_LE(flatDistance(now, previous), a.speed * kFrame * 1.01f);
        previous = now;
        return a.remainingDistance() < 0.05f;
    });
    ASSERT_GT(frames, 0);
    // Not much longer than the path at full speed: it slows for the narrow gap and the end.
    EXPECT_LT(frames * kFrame, 2 * planned / a.speed);
    EXPECT_LT(flatDistance(a.transform().position(), at(8, 1)), 0.1f);
}

TEST_F(NavMeshAgentTest, StopsShortAtTheStoppingDistanceOrWhenStopped) {
    NavMeshAgent& a = agent("Walker", at(1, 1));
    a.stoppingDistance = 1.5f;
    ASSERT_TRUE(a.setDestination(at(4, 1)));
    // Two seconds for a trip of 3 units, of which about 1.5 are to be walked.
    h.step(120, kFrame);
    EXPECT_LT(a.velocity().magnitude(), 0.01f);
    EXPECT_LE(a.remainingDistance(), 1.5f);
    // The lower bound shows that the stopping distance halted it, rather than its having walked on
    // to the end.
    EXPECT_GT(a.remainingDistance(), 0.5f);
    EXPECT_TRUE(a.hasPath());

    // Stopped, it holds still with its path kept; let go, it walks on.
    a.stoppingDistance = 0;
    // With the stopping distance already back at 0, the stop flag is what has to hold the agent in
    // place.
    a.setStopped(true);
    const Vector3 held = a.nextPosition();
    h.step(60, kFrame);
    EXPECT_LT(flatDistance(a.nextPosition(), held), 1e-3f);
    EXPECT_TRUE(a.hasPath());
    a.setStopped(false);
    EXPECT_GT(stepUntil([&] { return a.remainingDistance() < 0.05f; }), 0);
}

TEST_F(NavMeshAgentTest, WithoutAutoBrakingItKeepsItsSpeedToTheEnd) {
    // Replaces the fixture's layout with one open floor. The two agents walk parallel lanes 3
    // apart, well clear of each other, so the braking setting is what separates their speeds.
    mesh.build(R"({"agent": {"radius": 0.3}, "floors": [{"center": [15, 3], "size": [30, 6]}]})");
    NavMeshAgent& braking = agent("Braking", at(2, 1.5f));
    NavMeshAgent& running = agent("Running", at(2, 4.5f));
    running.autoBraking = false;
    ASSERT_TRUE(braking.setDestination(at(12, 1.5f)));
    ASSERT_TRUE(running.setDestination(at(12, 4.5f)));
    // Their speeds as they first come within 0.2 of the end.
    float brakingSpeed = -1, runningSpeed = -1;
    // A magnitude is never negative, so -1 can mark a speed not yet taken. Each speed is stored
    // once, in the first frame within reach of the end, and later frames leave it alone.
    stepUntil([&] {
        if (brakingSpeed < 0 && braking.remainingDistance() < 0.2f)
            brakingSpeed = braking.velocity().magnitude();
        if (runningSpeed < 0 && running.remainingDistance() < 0.2f)
            runningSpeed = running.velocity().magnitude();
        return brakingSpeed >= 0 && runningSpeed >= 0;
    });
    EXPECT_GT(runningSpeed, 0.95f * running.speed);
    // Fails if the loop ran into its limit with the speed still at -1, which the upper bound below
    // would let through.
    EXPECT_GE(brakingSpeed, 0.0f);
    EXPECT_LT(brakingSpeed, 0.8f * braking.speed);
}

TEST_F(NavMeshAgentTest, TransformStaysWhenItDoesNotFollow) {
    NavMeshAgent& a = agent("Planner", at(1, 1));
    a.updatePosition = false;
    a.updateRotation = false;
    ASSERT_TRUE(a.setDestination(at(4, 1)));
    h.step(60, kFrame);
    EXPECT_EQ(a.transform().position(), at(1, 1));
    EXPECT_EQ(a.transform().rotation(), Quaternion::identity());
    // The agent itself has walked on from x = 1 although the transform has stayed behind.
    EXPECT_GT(a.nextPosition().x, 2.0f);
    // Moved by hand meanwhile, then set to follow: it jumps to the agent.
    a.transform().setPosition(at(1, 3));
    a.updatePosition = true;
    h.step(1, kFrame);
    // While updatePosition was off, the hand-made move to (1, 3) did not carry the agent along;
    // now its own position wins.
    EXPECT_EQ(a.transform().position(), a.nextPosition());
    EXPECT_GT(a.transform().position().x, 2.0f);

    // Following again, it turns to face its way (+x) at no more than its angular speed.
    NavMeshAgent& b = agent("Turner", at(1, 3));
    b.angularSpeed = 90;
    ASSERT_TRUE(b.setDestination(at(4, 3)));
    h.step(30, kFrame);  // half a second: 45 degrees of the 90 it needs
    const Vector3 forward = b.transform().rotation() * Vector3{0, 0, 1};
    // atan2(x, z) measures the turn from +z towards +x. At 90 degrees a second a frame turns 1.5
    // degrees, so 30 frames allow 45 at most; the check centres on 43.5, one frame's turn less.
    EXPECT_NEAR(std::atan2(forward.x, forward.z) * kRad2Deg, 45 - 1.5f, 2.0f);
}

TEST_F(NavMeshAgentTest, WarpPlacesOnTheMeshOrRefuses) {
    NavMeshAgent& a = agent("Lost", at(40, 40));
    EXPECT_FALSE(a.isOnNavMesh());
    EXPECT_FALSE(a.setDestination(at(2, 2)));
    EXPECT_FALSE(a.hasPath());

    ASSERT_TRUE(a.warp(at(2, 2)));
    EXPECT_TRUE(a.isOnNavMesh());
    EXPECT_LT(flatDistance(a.transform().position(), at(2, 2)), 1e-4f);
    // Just off the floor it is pulled onto the nearest walkable point.
    ASSERT_TRUE(a.warp(at(-0.5f, 2)));
    // Walkable ground starts one agent radius inside the floor's edge at x = 0, so a point at -0.5
    // ends up near x = 0.3.
    EXPECT_NEAR(a.transform().position().x, kRadius, kCell);

    ASSERT_TRUE(a.setDestination(at(3, 2)));
    // A refused warp must leave the position and the pending request as they were, unlike the
    // successful one below, which clears the request.
    EXPECT_FALSE(a.warp(at(40, 40)));
    EXPECT_NEAR(a.transform().position().x, kRadius, kCell);  // nothing moved
    EXPECT_TRUE(a.pathPending());
    ASSERT_TRUE(a.warp(at(2, 3)));
    EXPECT_FALSE(a.hasPath());  // a warp drops the path
    EXPECT_FALSE(a.pathPending());

    // Moving the transform moves the agent, still bound for its destination.
    ASSERT_TRUE(a.setDestination(at(2, 5)));
    h.step(1, kFrame);
    a.transform().setPosition(at(1, 0.5f));
    h.step(1, kFrame);
    EXPECT_LT(flatDistance(a.nextPosition(), at(1, 0.5f)), 0.1f);
    EXPECT_LT(flatDistance(a.destination(), at(2, 5)), 1e-3f);
    // Either state is accepted: the new path from the moved position may be ready already or still
    // be waiting for a step.
    EXPECT_TRUE(a.hasPath() || a.pathPending());
}

TEST_F(NavMeshAgentTest, AgentsJoinALaterMeshAndOutliveIt) {
    auto late = std::make_unique<NavMesh>(h.loop());
    NavMeshAgent& a = agent("Early", at(2, 2));
    // The fixture's mesh already covers (2, 2), yet the agent counts as off the mesh until the
    // newer one is built. After late is gone it does not fall back to the fixture's mesh either.
    EXPECT_FALSE(a.isOnNavMesh());
    late->build(kLayout);
    EXPECT_TRUE(a.isOnNavMesh());
    EXPECT_TRUE(a.setDestination(at(3, 2)));
    late.reset();
    EXPECT_FALSE(a.isOnNavMesh());
    EXPECT_FALSE(a.setDestination(at(3, 2)));
    // Updating and destroying the agent happen with its mesh already destroyed, so neither may
    // rely on it.
    h.step(5, kFrame);
    a.gameObject().destroy();
    h.step(1, kFrame);
}

TEST_F(NavMeshAgentTest, ATakenPathIsFollowedAsPlanned) {
    NavMeshAgent& a = agent("Walker", at(2, 1));
    NavMeshPath planned;
    ASSERT_TRUE(a.calculatePath(at(8, 1), planned));
    EXPECT_FALSE(a.hasPath());  // planning alone does not move it
    ASSERT_TRUE(a.setPath(planned));
    // The path starts where the agent stands, so it is taken over at once with no planning step.
    EXPECT_FALSE(a.pathPending());
    EXPECT_TRUE(a.hasPath());
    const NavMeshPath taken = a.path();
    // Must hold before the loop, which indexes both lists by the same i.
    ASSERT_EQ(taken.corners.size(), planned.corners.size());
    for (std::size_t i = 0; i < taken.corners.size(); ++i)
        EXPECT_LT(flatDistance(taken.corners[i], planned.corners[i]), 1e-3f);
    EXPECT_GT(stepUntil([&] { return a.remainingDistance() < 0.05f; }), 0);

    // A path planned from elsewhere is planned again from where the agent stands.
    NavMeshPath elsewhere;
    // This path begins at (1, 5), while the agent has just arrived near (8, 1).
    ASSERT_TRUE(mesh.calculatePath(at(1, 5), at(2, 1), kAllAreas, elsewhere));
    ASSERT_TRUE(a.setPath(elsewhere));
    EXPECT_TRUE(a.pathPending());
    EXPECT_FALSE(a.setPath(NavMeshPath{}));
}

TEST_F(NavMeshAgentTest, TwoAgentsPassEachOtherWithoutOverlapping) {
    // The floor runs from y 0.5 to 3.5, which leaves a walkable strip 2.4 deep. Both agents start
    // on its middle line and head straight for each other, so at least one must give way.
    mesh.build(R"({"agent": {"radius": 0.3}, "floors": [{"center": [6, 2], "size": [12, 3]}]})");
    NavMeshAgent& east = agent("East", at(1, 2));
    NavMeshAgent& west = agent("West", at(11, 2));
    ASSERT_TRUE(east.setDestination(at(11, 2)));
    ASSERT_TRUE(west.setDestination(at(1, 2)));
    float closest = INFINITY;
    const int frames = stepUntil([&] {
        closest = std::min(closest, flatDistance(east.nextPosition(), west.nextPosition()));
        return east.remainingDistance() < 0.1f && west.remainingDistance() < 0.1f;
    });
    ASSERT_GT(frames, 0);
    // Two radii make 0.6, and 5 percent of overlap is tolerated, so the centres may come no closer
    // than 0.57.
    EXPECT_GE(closest, 2 * kRadius * 0.95f);
    EXPECT_LT(closest, 2 * kRadius + 0.5f);  // they did meet on the way
}

TEST_F(NavMeshAgentTest, ACarvedHoleOnThePathMakesItPlanAgainOrDropIt) {
    for (bool autoRepath : {true, false}) {
        SCOPED_TRACE(autoRepath ? "plans again" : "drops the path");
        // Each pass gets its own world and mesh, so the first pass's hole and path cannot affect
        // the second.
        tavrin::test::Harness local;
        NavMesh localMesh(local.loop());
        localMesh.build(kLayout);
        GameObject& o = local.world().createObject("Walker");
        o.transform().setPosition(at(2, 1));
        auto& a = o.addComponent<NavMeshAgent>();
        a.radius = kRadius;
        a.autoRepath = autoRepath;
        ASSERT_TRUE(a.setDestination(at(8, 1)));
        local.step(2, kFrame);
        ASSERT_EQ(a.pathStatus(), PathStatus::Complete);

        GameObject& block = local.world().createObject("Block");
        // A depth of 1.5 centred on y 5.25 covers 4.5 to 6, exactly the gap above the wall.
        block.transform().setPosition(at(5, 5.25f));
        auto& obstacle = block.addComponent<NavMeshObstacle>();
        obstacle.size = {0.4f, 1, 1.5f};
        obstacle.carving = true;
        local.step(1, kFrame);
        if (autoRepath) {
            // The repath needs further frames after the carving, whereas the dropped path below is
            // visible after the single step.
            local.step(30, kFrame);
            EXPECT_FALSE(a.isPathStale());
            EXPECT_EQ(a.pathStatus(), PathStatus::Partial);  // the gap is closed
        } else {
            EXPECT_TRUE(a.isPathStale());
            EXPECT_FALSE(a.hasPath());
            // The new goal is on the agent's own side of the wall. Accepting it clears the stale
            // mark at once, before any step.
            ASSERT_TRUE(a.setDestination(at(3, 1)));
            EXPECT_FALSE(a.isPathStale());
        }
    }
}

TEST(NavTypes, TemplatesCarryTheSettings) {
    ComponentRegistry registry;
    // The types must be registered before instantiate() meets their names in the templates.
    registerNavTypes(registry);
    tavrin::test::Harness h(&registry);
    NavMesh mesh(h.loop());
    mesh.build(kLayout);
    GameObject& walker = h.world().instantiate(nlohmann::json::parse(R"({
        "name": "Walker", "transform": {"position": [2, 0, 1]},
        "components": [{"type": "NavMeshAgent", "fields": {
            "speed": 2, "radius": 0.25, "quality": 0, "priority": 10, "areaMask": 1,
            "updatePosition": false}}]})"));
    GameObject& block = h.world().instantiate(nlohmann::json::parse(R"({
        "name": "Block", "transform": {"position": [5, 0, 5.25]},
        "components": [{"type": "NavMeshObstacle", "fields": {
            "size": [0.4, 1, 1.5], "carving": true}}]})"));
    auto* agent = walker.getComponent<NavMeshAgent>();
    ASSERT_TRUE(agent);
    EXPECT_EQ(agent->speed, 2);
    EXPECT_EQ(agent->quality, AvoidanceQuality::None);
    EXPECT_EQ(agent->priority, 10);
    EXPECT_TRUE(agent->isOnNavMesh());
    // The hole is cut during this step, so the path requested afterwards is planned with the gap
    // already closed.
    h.step(1, kFrame);
    EXPECT_TRUE(block.getComponent<NavMeshObstacle>()->isCarving());
    ASSERT_TRUE(agent->setDestination(at(8, 1)));
    h.step(1, kFrame);
    EXPECT_EQ(agent->pathStatus(), PathStatus::Partial);  // the block closes the gap
    // updatePosition is false in the template, so the transform stays put even though the agent
    // has a path.
    EXPECT_EQ(walker.transform().position(), (Vector3{2, 0, 1}));
}
