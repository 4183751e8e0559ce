#pragma once
// A box obstacle of the 2D house scene: a hidden 3D obstacle under it that can cut a hole
// into the navigation mesh. Obstacles are static: the hidden one is placed each time the
// component is enabled, and not followed afterwards.
#include "engine/base/math.h"
#include "engine/nav/nav.h"
#include "engine/scene/component.h"

class NavMeshObstacle2D : public tavrin::Component {
public:
    // The only shape there is (the values are the ones scripts use).
    enum class Shape { Box = 1 };
    static constexpr Shape shape = Shape::Box;

    tavrin::Vector2 center{};
    tavrin::Vector2 size{1, 1};
    bool carve = false;  // cut a hole into the mesh
    tavrin::Handle<tavrin::nav::NavMeshObstacle> obstacle;

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    tavrin::Vector2 velocity() const;

private:
    // The hidden obstacle's pose and box from this object's.
    void place(tavrin::nav::NavMeshObstacle& hidden) const;
};
