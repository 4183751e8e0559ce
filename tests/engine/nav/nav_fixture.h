#pragma once
// A small walkable layout for the navigation tests, seen from above (x right, y up):
//
//   y=6 +-------------------+        +------+
//       |         |  gap    |        |island|  (x 13..16, y 0..3)
//   4.5 |       wall        |        +------+
//       |         |         |
//   y=0 +-------------------+
//       x=0      x=5       x=10
//
// The wall (0.4 thick) leaves a gap between y 4.5 and 6. Agents have radius 0.3.
#include <cmath>
#include <string>

#include "engine/nav/nav.h"

namespace tavrin::nav::test {

inline const std::string kLayout = R"({
  "agent": {"radius": 0.3, "height": 2, "climb": 0.4},
  "cellSize": 0.1,
  "tileSize": 32,
  "floors": [
    {"center": [5, 3], "size": [10, 6]},
    {"points": [[13, 0], [16, 0], [16, 3], [13, 3]]}
  ],
  "blockers": [
    {"center": [5, 2.25], "size": [0.4, 4.5]}
  ]
})";

constexpr float kWallLeft = 4.8f, kWallRight = 5.2f, kWallTop = 4.5f;
constexpr float kRadius = 0.3f;
// The mesh is built on a grid: its edges lie within a cell of where they are meant to be.
constexpr float kCell = 0.11f;

// Scene point (x, y) on the mesh plane.
inline Vector3 at(float x, float y) {
    return {x, 0, y};
}

// Does the segment from a to b cross the wall, seen from above?
inline bool crossesWall(Vector3 a, Vector3 b) {
    for (int i = 0; i <= 100; ++i) {
        const float t = i / 100.0f;
        const float x = a.x + (b.x - a.x) * t, y = a.z + (b.z - a.z) * t;
        if (x > kWallLeft && x < kWallRight && y < kWallTop) return true;
    }
    return false;
}

}  // namespace tavrin::nav::test
