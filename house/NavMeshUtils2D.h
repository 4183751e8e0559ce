#pragma once
// The axis mapping between the 2D scene plane and the navigation mesh: a scene point (x, y)
// stands on the mesh at (x, 0, y).
#include "engine/base/math.h"

class NavMeshUtils2D {
public:
    static tavrin::Vector3 ProjectTo3D(tavrin::Vector2 v) { return {v.x, 0, v.y}; }
    static tavrin::Vector2 ProjectTo2D(tavrin::Vector3 v) { return {v.x, v.z}; }
    // A turn in the scene plane (about z) is a turn about the mesh's vertical, the other way.
    static tavrin::Vector3 RotationTo3D(tavrin::Vector3 euler) { return {0, -euler.z, 0}; }
    static tavrin::Vector3 ScaleTo3D(tavrin::Vector3 scale) { return {scale.x, 1, scale.y}; }
};
