/*
 * Feeds JSON descriptions to the baker and checks both outcomes: a NavMeshError that tells what is
 * wrong, or ground of the described shape. The refusals run from a table of inputs with a fragment
 * of the expected message. The shape test builds a NavMesh from a concave floor with a blocker,
 * probes points inside and outside it, then walks along a path to see that it stays on the floor.
 */
#include <gtest/gtest.h>

#include "engine/testing/harness.h"
#include "tests/engine/nav/nav_fixture.h"

using namespace tavrin;
using namespace tavrin::nav;

TEST(BakeNavMesh, BadDescriptionsAreRefusedWithTheReason) {
    // Twenty properly closed arrays are valid JSON, so the depth is what gets them refused, not
    // the syntax.
    const std::string deep = std::string(20, '[') + std::string(20, ']');
    std::string manyPoints = R"({"floors": [{"points": [)";
    // 1100 points exceed the limit of 1024. The comma goes in front of each point but the first,
    // which keeps the list valid.
    for (int i = 0; i < 1100; ++i) manyPoints += (i ? "," : "") + std::string("[0, 0]");
    manyPoints += "]}]}";
    // Each message is a fragment searched for within the error text. For the grid case, 500 units
    // at a cell size of 0.01 make 50000 cells, far over 8192 a side.
    const struct {
        const char* name;
        std::string json;
        const char* message;
    } cases[] = {
        {"not JSON", "{floors: []}", "not valid JSON"},
        {"nested too deep", deep, "nested deeper"},
        {"an array", "[]", "must be an object"},
        {"no floors", R"({"floors": []})", "has no floors"},
        {"a misspelt key", R"({"floor": []})", "unknown key \"floor\""},
        {"a key a blocker has not",
         R"({"floors": [{"center": [0, 0], "size": [4, 4]}],
             "blockers": [{"center": [0, 0], "size": [1, 1], "area": 2}]})",
         "blockers[0] has an unknown key \"area\""},
        {"points and a box", R"({"floors": [{"points": [[0,0],[1,0],[1,1]], "size": [1, 1]}]})",
         "both points and a box"},
        {"two points", R"({"floors": [{"points": [[0, 0], [1, 0]]}]})", "3 to 1024 points"},
        {"too many points", manyPoints, "3 to 1024 points"},
        {"a flat outline", R"({"floors": [{"points": [[0, 0], [1, 1], [2, 2]]}]})",
         "encloses no area"},
        {"a point not a pair", R"({"floors": [{"points": [[0, 0], [1], [1, 1]]}]})",
         "floors[0].points[1] must be [x, y]"},
        {"a coordinate out of range", R"({"floors": [{"center": [1e9, 0], "size": [1, 1]}]})",
         "floors[0].center must lie between"},
        {"an empty box", R"({"floors": [{"center": [0, 0], "size": [0, 1]}]})",
         "size must be positive"},
        {"an area out of range", R"({"floors": [{"center": [0, 0], "size": [4, 4], "area": 16}]})",
         "area must lie between"},
        {"a fractional area", R"({"floors": [{"center": [0, 0], "size": [4, 4], "area": 1.5}]})",
         "whole number"},
        {"floors too large for the grid",
         R"({"agent": {"radius": 0.1}, "cellSize": 0.01,
             "floors": [{"center": [0, 0], "size": [500, 10]}]})",
         "more than 8192 a side"},
        {"too many tiles",
         R"({"tileSize": 16, "floors": [{"center": [0, 0], "size": [600, 600]}]})",
         "tiles, more than 1024"},
        {"too thin to walk", R"({"floors": [{"center": [0, 0], "size": [0.5, 10]}]})",
         "no walkable ground"},
        {"a huge agent",
         R"({"agent": {"radius": 9}, "floors": [{"center": [0, 0], "size": [4, 4]}]})",
         "more than 48 cells"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // The result is dropped because returning at all is the failure. An exception of
            // another type is not caught here and fails the test too.
            bakeNavMesh(c.json);
            ADD_FAILURE() << "baked";
        } catch (const NavMeshError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(BakeNavMesh, ConcaveFloorsAndBlockersTakeTheirShape) {
    // An L of floor (the square 0..6 without its top right quarter), and a triangle blocker
    // in the middle of its bottom arm.
    tavrin::test::Harness h;
    NavMesh mesh(h.loop());
    mesh.build(R"({"agent": {"radius": 0.2}, "floors": [
        {"points": [[0, 0], [6, 0], [6, 3], [3, 3], [3, 6], [0, 6]]}],
        "blockers": [{"points": [[4, 0.5], [5, 0.5], [4.5, 2.5]]}]})");
    // (5, 5) and (3.5, 3.5) lie in the missing quarter, and (4.5, 1) inside the triangle. (4.5,
    // 2.8) sits between the triangle's tip at 2.5 and the floor's edge at 3; after taking off the
    // radius of 0.2 on both sides, the strip from 2.7 to 2.8 remains.
    const struct {
        float x, y;
        bool walkable;
    } spots[] = {{1, 1, true},     {5, 5, false},      {1, 5, true},       {5.5f, 1, true},
                 {4.5f, 1, false}, {4.5f, 2.8f, true}, {3.5f, 3.5f, false}};
    for (const auto& s : spots) {
        SCOPED_TRACE(testing::Message() << s.x << ", " << s.y);
        EXPECT_EQ(mesh.samplePosition(nav::test::at(s.x, s.y), 0.05f, kAllAreas).has_value(),
                  s.walkable);
    }
    // From the top arm to the end of the bottom one, round the inner corner.
    NavMeshPath path;
    ASSERT_TRUE(mesh.calculatePath(nav::test::at(1, 5), nav::test::at(5.5f, 1), kAllAreas, path));
    EXPECT_EQ(path.status, PathStatus::Complete);
    for (std::size_t i = 1; i < path.corners.size(); ++i) {
        const Vector3 a = path.corners[i - 1], b = path.corners[i];
        // Both corners of a segment can be on the floor while the line between them leaves it, so
        // 51 points along it are tested.
        for (int k = 0; k <= 50; ++k) {
            const Vector3 p = a + (b - a) * (k / 50.0f);
            EXPECT_FALSE(p.x > 3.05f && p.z > 3.05f) << "cuts the missing quarter";
        }
    }
}
