/*
 * Tests the polygon helpers for signed area, convexity and triangulation on small outlines in both
 * windings. Triangulation is judged by its result: the triangles must be counter-clockwise, have
 * their centroids inside the outline and add up to its area, with `inside` as an independent
 * check.
 */
#include "engine/base/polygon.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavrin;

namespace {

// Even-odd test against the outline.
bool inside(const std::vector<Vector2>& outline, Vector2 p) {
    bool in = false;
    for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        const Vector2 a = outline[i], b = outline[j];
        // An edge counts when its ends lie on different sides of the height p.y and it crosses
        // that height to the right of p. Horizontal edges fail the first test, so b.y - a.y is
        // never 0 in the division.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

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
    // In the pentagram every turn goes the same way, but the outline goes round twice and crosses
    // itself, so checking the turn directions alone would accept it.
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
    // A simple outline of n corners splits into n - 2 triangles: the 6 corners of the L give 4,
    // the 8 of the U give 6.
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
            EXPECT_TRUE(inside(c.outline, centroid));
        }
        // The triangles have positive areas, while the clockwise L has a signed area of -3, hence
        // the absolute value.
        EXPECT_NEAR(area, std::fabs(polygon::signedArea(c.outline)), 1e-5f);
    }
}
