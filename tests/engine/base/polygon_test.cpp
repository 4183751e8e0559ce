#include "engine/base/polygon.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavrin;

namespace {

const std::vector<Vector2> kSquare{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const std::vector<Vector2> kL{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};

}  // namespace

TEST(Polygon, SignedAreaFollowsTheWinding) {
    EXPECT_FLOAT_EQ(polygon::signedArea(kSquare), 1.0f);
    const std::vector<Vector2> clockwise(kL.rbegin(), kL.rend());
    EXPECT_FLOAT_EQ(polygon::signedArea(clockwise), -3.0f);
}

TEST(Polygon, Convexity) {
    struct Case {
        const char* name;
        std::vector<Vector2> outline;
        bool convex;
    };
    const Case cases[] = {
        {"square", kSquare, true},
        {"clockwise square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, true},
        {"point on an edge", {{0, 0}, {0.5f, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
        {"L", kL, false},
        {"pentagram",
         {{0, 1}, {0.59f, -0.81f}, {-0.95f, 0.31f}, {0.95f, 0.31f}, {-0.59f, -0.81f}},
         false},
        {"two points", {{0, 0}, {1, 0}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(polygon::isConvex(c.outline), c.convex);
    }
}

TEST(Polygon, TrianglesCoverTheOutlineExactly) {
    struct Case {
        const char* name;
        std::vector<Vector2> outline;
        int triangles;  // -1: any number that covers the outline
    };
    const Case cases[] = {
        {"square", kSquare, 2},
        {"L", kL, 4},
        {"clockwise L", std::vector<Vector2>(kL.rbegin(), kL.rend()), 4},
        {"U", {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}, 6},
        {"repeated and collinear points",
         {{0, 0}, {0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}},
         -1},
        {"a line", {{0, 0}, {1, 1}, {2, 2}}, 0},
        {"two points", {{0, 0}, {1, 0}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto triangles = polygon::triangulate(c.outline);
        if (c.triangles >= 0) ASSERT_EQ(triangles.size(), std::size_t(c.triangles));
        if (c.triangles != 0) ASSERT_FALSE(triangles.empty());
        float area = 0;
        for (const auto& t : triangles) {
            const std::vector<Vector2> tri{c.outline[t[0]], c.outline[t[1]], c.outline[t[2]]};
            const float a = polygon::signedArea(tri);
            EXPECT_GT(a, 0.0f);  // counter-clockwise, never degenerate
            area += a;
            const Vector2 centroid = (tri[0] + tri[1] + tri[2]) / 3.0f;
            EXPECT_TRUE(polygon::contains(c.outline, centroid));
        }
        EXPECT_NEAR(area, std::fabs(polygon::signedArea(c.outline)), 1e-5f);
    }
}

TEST(Polygon, ContainsPointsInsideConcaveOutlinesOfEitherWinding) {
    const std::vector<Vector2> clockwiseL(kL.rbegin(), kL.rend());
    struct Case {
        const char* name;
        Vector2 point;
        bool inside;
    };
    const Case cases[] = {
        {"in the L's foot", {1.5f, 0.5f}, true},
        {"in the L's notch", {1.5f, 1.5f}, false},
        {"in the L's upright", {0.5f, 1.5f}, true},
        {"far outside", {-3, 0.5f}, false},
        {"on the bottom edge", {0.5f, 0}, true},
        {"on the left edge", {0, 0.5f}, true},
        {"on the right edge", {2, 0.5f}, false},
        {"on the top edge", {0.5f, 2}, false},
        {"level with a vertex, outside", {-1, 1}, false},
        {"level with a vertex, inside", {0.5f, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(polygon::contains(kL, c.point), c.inside);
        EXPECT_EQ(polygon::contains(clockwiseL, c.point), c.inside);
    }
    EXPECT_FALSE(polygon::contains({}, {0, 0}));
    EXPECT_FALSE(polygon::contains(std::vector<Vector2>{{0, 0}, {1, 1}}, {0.5f, 0.5f}));
}
