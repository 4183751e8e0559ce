/*
 * Polygon tests and ear clipping built on the sign of one cross product, which tells a left turn
 * from a right turn or a straight line. isConvex follows the turns round the outline; triangulate
 * tidies the outline, uses signedArea to make it counter-clockwise and then cuts off one corner at
 * a time. Turns are compared with exactly zero, so a nearly straight corner still counts as a
 * turn.
 */
#include "engine/base/polygon.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavrin::polygon {
namespace {

// Twice the signed area of triangle o, a, b: positive when b lies left of the line from o to a.
// For (0,0), (1,0), (0,1) it is 1.
float cross(Vector2 o, Vector2 a, Vector2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Inside or on the border of the counter-clockwise triangle abc.
bool inTriangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c) {
    return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
}

}  // namespace

float signedArea(std::span<const Vector2> outline) {
    // Summed in double because the products of far-off coordinates nearly cancel. The unit square
    // adds 0 + 1 + 1 + 0 = 2, halved to 1; an empty outline gives 0.
    double twice = 0;
    for (std::size_t i = 0, n = outline.size(); i < n; ++i) {
        const Vector2 a = outline[i], b = outline[(i + 1) % n];
        twice += double(a.x) * b.y - double(b.x) * a.y;
    }
    return static_cast<float>(twice * 0.5);
}

bool isConvex(std::span<const Vector2> outline) {
    const std::size_t n = outline.size();
    if (n < 3) return false;
    int sign = 0;
    double turning = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Vector2 a = outline[i], b = outline[(i + 1) % n], c = outline[(i + 2) % n];
        const float turn = cross(a, b, c);
        if (turn != 0) {
            const int s = turn > 0 ? 1 : -1;
            if (sign != 0 && s != sign) return false;
            sign = s;
        }
        const double inAngle = std::atan2(b.y - a.y, b.x - a.x);
        const double outAngle = std::atan2(c.y - b.y, c.x - b.x);
        // Headings jump at 180 degrees: going from 170 to -170 reads as -340, which the loops
        // bring back to a turn of +20.
        double delta = outAngle - inAngle;
        while (delta > std::numbers::pi) delta -= 2 * std::numbers::pi;
        while (delta < -std::numbers::pi) delta += 2 * std::numbers::pi;
        turning += delta;
    }
    // A star drawn in one stroke turns one way too, but goes round more than once.
    return sign != 0 && std::fabs(std::fabs(turning) - 2 * std::numbers::pi) < 1e-3;
}

std::vector<std::array<int, 3>> triangulate(std::span<const Vector2> outline) {
    std::vector<std::array<int, 3>> triangles;
    std::vector<int> ring;
    ring.reserve(outline.size());
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const int index = static_cast<int>(i);
        // The ring holds indices into `outline`, not points, so dropping repeats leaves the
        // caller's numbering intact in the result.
        if (!ring.empty() && outline[ring.back()] == outline[i]) continue;
        ring.push_back(index);
    }
    while (ring.size() > 1 && outline[ring.front()] == outline[ring.back()]) ring.pop_back();
    if (ring.size() < 3) return triangles;

    std::vector<Vector2> points;
    for (int i : ring) points.push_back(outline[i]);
    if (signedArea(points) == 0) return triangles;
    if (signedArea(points) < 0) std::reverse(ring.begin(), ring.end());

    auto at = [&](std::size_t k) { return outline[ring[k % ring.size()]]; };
    auto isEar = [&](std::size_t k) {
        const std::size_t n = ring.size();
        // k + n - 1 stands for k - 1, which would wrap round as an unsigned value at k = 0.
        const Vector2 a = at(k + n - 1), b = at(k), c = at(k + 1);
        if (cross(a, b, c) <= 0) return false;
        for (std::size_t j = 0; j < n; ++j) {
            if (j == k || j == (k + n - 1) % n || j == (k + 1) % n) continue;
            const Vector2 p = at(j);
            // A vertex lying exactly on a corner does not block the ear, so outlines that touch
            // themselves at a point can still be cut.
            if (p == a || p == b || p == c) continue;
            if (inTriangle(p, a, b, c)) return false;
        }
        return true;
    };

    triangles.reserve(ring.size() - 2);
    while (ring.size() > 3) {
        const std::size_t n = ring.size();
        // n means that nothing has been found yet, and it also keeps the search loops running.
        std::size_t clip = n;
        bool emit = true;
        for (std::size_t k = 0; k < n && clip == n; ++k)
            if (isEar(k)) clip = k;
        if (clip == n) {
            // No clean ear: drop a vertex that adds no area, else cut any convex corner.
            emit = false;
            for (std::size_t k = 0; k < n && clip == n; ++k)
                if (cross(at(k + n - 1), at(k), at(k + 1)) == 0) clip = k;
            for (std::size_t k = 0; k < n && clip == n; ++k)
                if (cross(at(k + n - 1), at(k), at(k + 1)) > 0) clip = k, emit = true;
            // No corner can be cut, so the triangles found so far are returned.
            if (clip == n) return triangles;
        }
        if (emit) triangles.push_back({ring[(clip + n - 1) % n], ring[clip], ring[(clip + 1) % n]});
        // One vertex goes in each round, with or without a triangle, which guarantees that the
        // loop ends.
        ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(clip));
    }
    if (cross(at(0), at(1), at(2)) > 0) triangles.push_back({ring[0], ring[1], ring[2]});
    return triangles;
}

}  // namespace tavrin::polygon
