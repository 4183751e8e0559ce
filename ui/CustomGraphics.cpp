/*
 * Draws a polygon as a cached triangle fan. Changing the points or enabling the graphic only sets
 * dirty_; the next populateMesh() rebuilds the cache and appends it to the caller's mesh.
 */
#include "ui/CustomGraphics.h"

#include <algorithm>
#include <stdexcept>

#include "engine/log/log.h"
#include "engine/physics2d/physics2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

using namespace tavrin;

void CustomGraphics::show() {
    gameObject().setActive(true);
}

void CustomGraphics::hide() {
    gameObject().setActive(false);
}

void CustomGraphics::setPoints(std::vector<Vector3> newPoints) {
    points = std::move(newPoints);
    // A change of the outline must set the flag, or the cached mesh stays in use.
    dirty_ = true;
}

void CustomGraphics::addPoint(Vector3 point) {
    points.push_back(point);
    dirty_ = true;
}

void CustomGraphics::awake() {
    dirty_ = true;
    for (const Transform* t = &transform(); t; t = t->parent()) {
        if (const auto* collider = t->gameObject().getComponent<physics2d::PolygonCollider2D>()) {
            // Appended, so points already in the list stay in front of the collider's.
            for (const Vector2 p : collider->points) points.push_back({p.x, p.y, 0});
            return;
        }
    }
    throw std::runtime_error("CustomGraphics on " + gameObject().name() +
                             " has no polygon collider on its object or above it");
}

void CustomGraphics::onEnable() {
    dirty_ = true;
    Graphic::onEnable();
}

void CustomGraphics::rebuild() const {
    mesh_.clear();
    // Cleared before the empty check, so an empty outline isn't rebuilt on every call.
    dirty_ = false;
    if (points.empty()) return;
    log::console("绘制");
    constexpr Color32 kGreen{0, 255, 0, 255};
    // A mesh indexes its vertices in 16 bits: an outline longer than that is cut there.
    const std::size_t count = std::min<std::size_t>(points.size(), 65536);
    for (std::size_t i = 0; i < count; ++i) mesh_.vertices.push_back({points[i], {0, 0}, kGreen});
    // Five points give the triangles 0-1-2, 0-2-3 and 0-3-4; fewer than three give none.
    for (std::size_t i = 2; i < count; ++i)
        mesh_.indices.insert(mesh_.indices.end(),
                             {0, static_cast<std::uint16_t>(i - 1), static_cast<std::uint16_t>(i)});
}

void CustomGraphics::populateMesh(Mesh& mesh, Color32) const {
    if (dirty_) rebuild();
    // The caller's mesh may already hold vertices, so the fan's indices are shifted past them:
    // with 4 present, 0-1-2 becomes 4-5-6.
    const auto base = static_cast<std::uint16_t>(mesh.vertices.size());
    mesh.vertices.insert(mesh.vertices.end(), mesh_.vertices.begin(), mesh_.vertices.end());
    for (const std::uint16_t i : mesh_.indices) mesh.indices.push_back(base + i);
}
