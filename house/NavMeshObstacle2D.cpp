/*
 * Mirrors a scene obstacle as a separate hidden object and passes this component's enabling,
 * disabling and destruction on to it. `awake` must run first, because it creates the hidden object
 * and fills the handle the other methods go through. Each of them checks that handle and does
 * nothing when it is null.
 */
#include "house/NavMeshObstacle2D.h"

#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "house/NavMeshUtils2D.h"

using tavrin::Vector2;
using tavrin::Vector3;

void NavMeshObstacle2D::awake() {
    tavrin::GameObject& body = world().createObject(gameObject().name() + "_OBSTACLE");
    auto& hidden = body.addComponent<tavrin::nav::NavMeshObstacle>();
    // Enabled with this component, once its fields are in place.
    hidden.setEnabled(false);
    place(hidden);
    obstacle = &hidden;
}

void NavMeshObstacle2D::place(tavrin::nav::NavMeshObstacle& hidden) const {
    tavrin::Transform& t = hidden.transform();
    const Vector3 at = transform().position();
    t.setPosition(NavMeshUtils2D::ProjectTo3D({at.x, at.y}));
    t.setEulerAngles(NavMeshUtils2D::RotationTo3D(transform().eulerAngles()));
    t.setLocalScale(NavMeshUtils2D::ScaleTo3D(transform().localScale()));
    hidden.carving = carve;
    hidden.center = NavMeshUtils2D::ProjectTo3D(center);
    // A scene size of (2, 3) becomes (2, 1, 3): scene y runs along the mesh's z, and the height
    // stays 1.
    hidden.size = {size.x, 1, size.y};
}

void NavMeshObstacle2D::onEnable() {
    if (auto* hidden = obstacle.get()) {
        place(*hidden);
        hidden->setEnabled(true);
    }
}

void NavMeshObstacle2D::onDisable() {
    if (auto* hidden = obstacle.get()) hidden->setEnabled(false);
}

void NavMeshObstacle2D::onDestroy() {
    // The hidden object is created on its own through the world, so it is destroyed explicitly
    // here.
    if (auto* hidden = obstacle.get()) hidden->gameObject().destroy();
}

Vector2 NavMeshObstacle2D::velocity() const {
    const auto* hidden = obstacle.get();
    return hidden ? NavMeshUtils2D::ProjectTo2D(hidden->velocity()) : Vector2{};
}
