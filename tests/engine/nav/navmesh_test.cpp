/*
 * Queries a navigation mesh directly, with no agents: paths, nearest walkable points, area masks
 * and costs, holes cut by obstacles, and baked bytes loaded back. Path and sample queries answer
 * at once, while obstacles change the mesh during a step, so the obstacle tests step the harness
 * before asking again. Expected positions come from the layout's edges moved by the agent radius,
 * with kCell as slack for the grid. SetUp builds the walled layout, and tests that need other
 * ground build over it.
 */
#include <gtest/gtest.h>

#include "engine/testing/harness.h"
#include "tests/engine/nav/nav_fixture.h"

using namespace tavrin;
using namespace tavrin::nav;
using namespace tavrin::nav::test;

namespace {

class NavMeshTest : public ::testing::Test {
protected:
    tavrin::test::Harness h;
    NavMesh mesh{h.loop()};
    void SetUp() override { mesh.build(kLayout); }
};

// Adds up the straight pieces between corners. Starting at 1 gives 0 for an empty path or a single
// corner, without subtracting from an unsigned size.
float length(const NavMeshPath& path) {
    float d = 0;
    for (std::size_t i = 1; i < path.corners.size(); ++i)
        d += (path.corners[i] - path.corners[i - 1]).magnitude();
    return d;
}

}  // namespace

TEST_F(NavMeshTest, PathGoesRoundTheWallThroughItsCorners) {
    NavMeshPath path;
    ASSERT_TRUE(mesh.calculatePath(at(2, 1), at(8, 1), kAllAreas, path));
    EXPECT_EQ(path.status, PathStatus::Complete);
    ASSERT_GE(path.corners.size(), 4u);
    EXPECT_NEAR(path.corners.front().x, 2, 1e-3f);
    EXPECT_NEAR(path.corners.back().x, 8, 1e-3f);
    for (std::size_t i = 1; i < path.corners.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(crossesWall(path.corners[i - 1], path.corners[i]));
    }
    // It turns round the wall's top, kept off its corners by the agent radius.
    bool left = false, right = false;
    // Skips the start and the end, which are not turns. Writing i + 1 < size avoids the
    // wrap-around that size - 1 would have on an empty list.
    for (std::size_t i = 1; i + 1 < path.corners.size(); ++i) {
        SCOPED_TRACE(i);
        const Vector3 c = path.corners[i];
        const float offLeft = std::hypot(c.x - kWallLeft, c.z - kWallTop);
        const float offRight = std::hypot(c.x - kWallRight, c.z - kWallTop);
        // Each turn must lie about 0.3 from the nearer of the wall's two top corners; the flags
        // below record which one it went round.
        EXPECT_NEAR(std::min(offLeft, offRight), kRadius, kCell);
        (offLeft < offRight ? left : right) = true;
        EXPECT_NEAR(c.y, 0, 1e-4f);
    }
    EXPECT_TRUE(left && right);
    // The shortest conceivable way is two straight legs meeting above the wall's middle at (5,
    // 4.8). Each is 3 across and 3.8 up, about 4.84 long, so the path must measure at least 9.68.
    EXPECT_GE(length(path), 2 * std::hypot(3.0f, kWallTop + kRadius - 1));
}

TEST_F(NavMeshTest, UnreachableGoalsGivePartialOrNoPaths) {
    NavMeshPath path;
    // The island is on the mesh but not joined to the floor: the path ends at the floor's
    // edge nearest to it.
    ASSERT_TRUE(mesh.calculatePath(at(2, 1.5f), at(14.5f, 1.5f), kAllAreas, path));
    EXPECT_EQ(path.status, PathStatus::Partial);
    const Vector3 end = path.corners.back();
    // The floor ends at x = 10, and its walkable part one radius earlier, at 9.7.
    EXPECT_NEAR(end.x, 10 - kRadius, 2 * kCell);
    EXPECT_NEAR(end.z, 1.5f, 0.5f);

    // Far from any mesh, or with every area masked out: no path at all.
    EXPECT_FALSE(mesh.calculatePath(at(2, 1.5f), at(40, 40), kAllAreas, path));
    // The path still held the partial result from above, so this also shows that a failed query
    // clears what was there.
    EXPECT_EQ(path.status, PathStatus::Invalid);
    EXPECT_TRUE(path.corners.empty());
    EXPECT_FALSE(mesh.calculatePath(at(2, 1.5f), at(3, 1.5f), 0, path));
}

TEST_F(NavMeshTest, SamplingFindsTheNearestPointWithinReach) {
    struct Case {
        const char* name;
        Vector3 point;
        float maxDistance;
        int mask;
        bool found;
        float x, distance;  // of the point found
    };
    // From (4.9, 2) the nearest walkable ground is at 4.8 - 0.3 = 4.5, a distance of 0.4. From (5,
    // 2) it is 0.5 away, out of reach at 0.2. From x = -2 it is 2.3 away, beyond the reach of 1.
    const Case cases[] = {
        {"on the floor", at(2, 2), 0.2f, kAllAreas, true, 2, 0},
        {"inside the wall, too near", at(5, 2), 0.2f, kAllAreas, false, 0, 0},
        {"inside the wall, in reach", at(4.9f, 2), 1, kAllAreas, true, kWallLeft - kRadius, 0.4f},
        {"beyond the floor's edge", at(-2, 3), 1, kAllAreas, false, 0, 0},
        {"just off the edge", at(-0.2f, 3), 1, kAllAreas, true, kRadius, 0.5f},
        {"area 0 masked out", at(2, 2), 0.2f, ~1, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto hit = mesh.samplePosition(c.point, c.maxDistance, c.mask);
        ASSERT_EQ(hit.has_value(), c.found);
        // Where nothing is to be found, the case's x and distance are placeholders and must not be
        // compared.
        if (!hit) continue;
        EXPECT_NEAR(hit->position.x, c.x, kCell);
        EXPECT_NEAR(hit->distance, c.distance, kCell);
        EXPECT_LE(hit->distance, c.maxDistance);
        // The mask has the bit of the area that was hit, and area 0 is bit 0, hence 1.
        EXPECT_EQ(hit->mask, 1);
    }
}

TEST_F(NavMeshTest, PaintedAreasAreMaskedAndCosted) {
    // A strip of area 3 across the middle of an open floor.
    mesh.build(R"({"agent": {"radius": 0.3}, "floors": [
        {"center": [5, 3], "size": [10, 6]},
        {"center": [5, 3], "size": [1, 6], "area": 3}]})");
    // The strip overlaps the big floor and is listed after it, and its area is the one that counts
    // here.
    const auto strip = mesh.samplePosition(at(5, 3), 0.2f, kAllAreas);
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->mask, 1 << 3);
    // Mask 1 admits area 0 alone, and the nearest such ground is about 0.5 away, at the strip's
    // side, beyond the reach of 0.2.
    EXPECT_FALSE(mesh.samplePosition(at(5, 3), 0.2f, 1));

    NavMeshPath path;
    EXPECT_TRUE(mesh.calculatePath(at(2, 3), at(8, 3), 1, path));
    EXPECT_EQ(path.status, PathStatus::Partial);  // area 3 cannot be crossed
    ASSERT_TRUE(mesh.calculatePath(at(2, 5), at(8, 5), kAllAreas, path));
    EXPECT_EQ(path.corners.size(), 2u);  // straight across
    EXPECT_EQ(mesh.areaCost(3), 1.0f);
    mesh.setAreaCost(3, 1000);
    NavMeshPath costly;
    ASSERT_TRUE(mesh.calculatePath(at(2, 5), at(8, 5), kAllAreas, costly));
    EXPECT_EQ(costly.status, PathStatus::Complete);
    // The length is measured in distance, not cost, so a strip a thousand times dearer leaves it
    // unchanged when it has to be crossed anyway.
    EXPECT_NEAR(length(costly), length(path), 1e-3f);  // no way round: the strip spans the floor
    EXPECT_THROW(mesh.setAreaCost(16, 2), std::out_of_range);
}

TEST_F(NavMeshTest, ObstacleCarvesWhenItStandsStillAndReopensWhenRemoved) {
    const Vector3 from = at(2, 1), to = at(8, 1);
    NavMeshPath path;
    GameObject& block = h.world().createObject("Block");
    block.transform().setPosition(at(5, 5.25f));
    auto& obstacle = block.addComponent<NavMeshObstacle>();
    // Reaches 0.75 to either side of y 5.25, from 4.5 to 6, and so fills the gap completely.
    obstacle.size = {0.4f, 1, 1.5f};
    obstacle.carving = true;
    h.step();
    // Standing in the gap, it closes the only way across.
    EXPECT_TRUE(obstacle.isCarving());
    ASSERT_TRUE(mesh.calculatePath(from, to, kAllAreas, path));
    EXPECT_EQ(path.status, PathStatus::Partial);

    // Moving, it opens the way; it closes it again once it has stood still for the time.
    obstacle.carvingTimeToStationary = 0.5f;
    for (int frame = 0; frame < 10; ++frame) {
        // Alternates between y 5.85 and 5.55, so every step sees a new position and the time spent
        // standing still never builds up.
        block.transform().setPosition(at(5, 5.55f + (frame % 2 ? 0 : 0.3f)));
        h.step();
        EXPECT_FALSE(obstacle.isCarving());
    }
    ASSERT_TRUE(mesh.calculatePath(from, to, kAllAreas, path));
    EXPECT_EQ(path.status, PathStatus::Complete);
    block.transform().setPosition(at(5, 5.25f));
    int framesToCarve = 0;
    // Steps of 0.125 add up exactly in binary, four of them to 0.5, so rounding cannot shift the
    // count. The cap of 100 keeps the loop from running for ever if carving never comes.
    while (!obstacle.isCarving() && framesToCarve < 100) {
        h.step(1, 0.125f);
        ++framesToCarve;
    }
    EXPECT_EQ(framesToCarve, 5);  // the frame it moved back, then 0.5 s still
    ASSERT_TRUE(mesh.calculatePath(from, to, kAllAreas, path));
    EXPECT_EQ(path.status, PathStatus::Partial);

    block.destroy();
    h.step();
    ASSERT_TRUE(mesh.calculatePath(from, to, kAllAreas, path));
    EXPECT_EQ(path.status, PathStatus::Complete);
}

TEST_F(NavMeshTest, TheHoleIsWidenedByTheAgentRadius) {
    GameObject& block = h.world().createObject("Block");
    block.transform().setPosition(at(2, 2));
    auto& obstacle = block.addComponent<NavMeshObstacle>();
    obstacle.size = {1, 1, 1};
    obstacle.carving = true;
    h.step();
    // Off the box itself but within an agent radius of it: no longer walkable.
    EXPECT_FALSE(mesh.samplePosition(at(2.6f, 2), 0.05f, kAllAreas));
    // The box ends at 2.5 and the widened hole at 2.8, so 2.6 is inside it even with the reach of
    // 0.05. This probe stands at 2.96, past the hole by a cell and the reach.
    EXPECT_TRUE(mesh.samplePosition(at(2 + 0.5f + kRadius + kCell + 0.05f, 2), 0.05f, kAllAreas));
    // Disabled, it gives the ground back.
    obstacle.setEnabled(false);
    // Disabling takes effect on the mesh during the next step, as carving did.
    h.step();
    EXPECT_TRUE(mesh.samplePosition(at(2.6f, 2), 0.05f, kAllAreas));
}

TEST_F(NavMeshTest, BakedBytesLoadToTheSamePaths) {
    const std::string baked = bakeNavMesh(kLayout);
    EXPECT_EQ(bakeNavMesh(kLayout), baked);  // baking is deterministic
    NavMesh loaded(h.loop());
    loaded.load(baked);
    EXPECT_FLOAT_EQ(loaded.agentRadius(), kRadius);
    // The third trip ends on the island, which no path reaches, so the statuses are compared with
    // each other instead of being expected to be Complete.
    const std::pair<Vector3, Vector3> trips[] = {{at(2, 1), at(8, 1)},
                                                 {at(9, 5.5f), at(0.5f, 0.5f)},
                                                 {at(1, 3), at(14, 2)},
                                                 {at(4.5f, 0.4f), at(5.5f, 0.4f)}};
    for (const auto& [from, to] : trips) {
        NavMeshPath a, b;
        ASSERT_TRUE(mesh.calculatePath(from, to, kAllAreas, a));
        ASSERT_TRUE(loaded.calculatePath(from, to, kAllAreas, b));
        EXPECT_EQ(a.status, b.status);
        ASSERT_EQ(a.corners.size(), b.corners.size());
        // Compared exactly, without tolerance: loaded bytes must give the very same corners as a
        // mesh built from the description.
        for (std::size_t i = 0; i < a.corners.size(); ++i) EXPECT_EQ(a.corners[i], b.corners[i]);
    }
}

TEST_F(NavMeshTest, BadBytesAreRefusedAndTheMeshStays) {
    const std::string baked = bakeNavMesh(kLayout);
    auto flipped = [&](std::size_t at) {
        std::string b = baked;
        // XOR with 0x40 flips a single bit, so the byte is certain to differ from the one it
        // replaces.
        b[at] = static_cast<char>(b[at] ^ 0x40);
        return b;
    };
    // The flip in the middle keeps the length, so it has to be found from the contents, whereas
    // ten bytes fewer and one byte more are both reported by the length message.
    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"empty", "", "not a baked navigation mesh"},
        {"a description, not baked", kLayout, "not a baked navigation mesh"},
        {"newer version", flipped(4), "version"},
        {"truncated", baked.substr(0, baked.size() - 10), "truncated"},
        {"a byte changed", flipped(baked.size() / 2), "corrupt"},
        {"a byte added", baked + "x", "truncated"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            mesh.load(c.bytes);
            ADD_FAILURE() << "loaded";
        } catch (const NavMeshError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // Asked again after each refusal: the mesh from SetUp must still find its way round the
        // wall, so a failed load may not disturb what is already there.
        NavMeshPath path;
        EXPECT_TRUE(mesh.calculatePath(at(2, 1), at(8, 1), kAllAreas, path));
        EXPECT_EQ(path.status, PathStatus::Complete);
    }
}

TEST_F(NavMeshTest, ATurnedObstacleCutsAlongItsTurn) {
    mesh.build(R"({"agent": {"radius": 0.1}, "floors": [{"center": [5, 5], "size": [10, 10]}]})");
    GameObject& bar = h.world().createObject("Bar");
    bar.transform().setPosition(at(5, 5));
    bar.transform().setEulerAngles({0, 45, 0});  // its x axis now runs along (1, -1)
    auto& obstacle = bar.addComponent<NavMeshObstacle>();
    obstacle.size = {6, 1, 0.2f};
    obstacle.carving = true;
    h.step();
    // 0.7071 is the cosine of 45 degrees, so the first probe lies k units along the bar, within
    // its half length of 3, and the second k units straight off it. The hole reaches only 0.1 +
    // 0.1 = 0.2 to the side. A turn the wrong way would swap the two results; k = 0 is left out
    // because both probes would meet at the centre.
    for (float k : {-2.0f, -1.0f, 1.0f, 2.0f}) {
        SCOPED_TRACE(k);
        const float d = k * 0.7071f;
        EXPECT_FALSE(mesh.samplePosition(at(5 + d, 5 - d), 0.05f, kAllAreas));
        EXPECT_TRUE(mesh.samplePosition(at(5 + d, 5 + d), 0.05f, kAllAreas));
    }
}
