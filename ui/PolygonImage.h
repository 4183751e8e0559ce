#pragma once
// A UI image that is touched only inside the shape of the polygon collider on its object:
// where the touch meets the object's plane (through the canvas's event camera, or straight
// into the screen for an overlay canvas) must lie inside the collider's outline, a plain
// point-in-polygon test in the object's own space. The image's rectangle and its pixels'
// alpha play no part.
//
// Without a collider the image is hit over its rectangle like any image. A disabled collider
// covers nothing.
#include "engine/physics2d/physics2d.h"
#include "engine/scene/object.h"
#include "engine/ui/widgets.h"

class PolygonImage : public tavrin::Image {
public:
    // The polygon collider on the same object, found on first use and kept; nullptr for none.
    tavrin::physics2d::PolygonCollider2D* Polygon();

    bool raycastLocationValid(tavrin::Vector2 screenPoint,
                              const tavrin::Camera* eventCamera) override;

private:
    tavrin::Handle<tavrin::physics2d::PolygonCollider2D> areaPolygon_;
};
