#pragma once
// The shooting mini-game's hit test: the targets carry an Enemy with their identifier, and
// ShootGame.shoot looks around the crosshair for the target under it.
#include "engine/scene/component.h"
#include "engine/scene/transform.h"

// A target's direction of travel, as the scripts number it.
enum class Direction { Up = 0, Down = 1, Right = 2, Left = 3 };

class Enemy : public tavrin::Component {
public:
    int id = 0;
    Direction moveDir = Direction::Up;

    int direction() const { return static_cast<int>(moveDir); }
};

class ShootGame : public tavrin::Component {
public:
    // The crosshair; its world position is the aim point.
    tavrin::Handle<tavrin::Transform> cross;

    // The `id` of the target at stack position `index` (0 the front-most) under the aim
    // point or one of the eight points half a world unit around it, tried in a fixed order;
    // -1 when none is found, when `index` is negative, or when there is no crosshair, main
    // camera or event system.
    int shoot(int index) const;
};
