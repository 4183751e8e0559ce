#pragma once
// Simple polygons in the plane: signed area, convexity and triangulation by ear clipping.
// An outline is a list of points in order, closed implicitly (the last joins the first).
#include <array>
#include <span>
#include <vector>

#include "engine/base/math.h"

namespace tavrin::polygon {

// The enclosed area: positive when the outline runs counter-clockwise (x right, y up),
// negative when clockwise.
float signedArea(std::span<const Vector2> outline);

// True for an outline of at least three points that turns one way only (collinear points
// allowed) and goes round once.
bool isConvex(std::span<const Vector2> outline);

// Counter-clockwise triangles, as indices into `outline`, that cover a simple polygon of
// either winding. Repeated points are dropped; fewer than three points or no area give no
// triangles. A self-crossing outline gets a best effort.
std::vector<std::array<int, 3>> triangulate(std::span<const Vector2> outline);

}  // namespace tavrin::polygon
