/*
 * Resolves a shot by projecting points around the crosshair to the screen, raycasting each through
 * the event system and returning the id of the first Enemy found. Nothing is stored between shots.
 */
#include "minigames/ShootGame.h"

#include <array>
#include <string>
#include <vector>

#include "engine/log/log.h"
#include "engine/render/camera.h"
#include "engine/scene/game_object.h"
#include "engine/ui/event_system.h"

using namespace tavrin;

namespace {

// The aim points around the crosshair, in the order they are tried (world units).
constexpr std::array<Vector2, 9> kAimOffsets{{{0, 0},
                                              {0.5f, 0},
                                              {-0.5f, 0},
                                              {0, 0.5f},
                                              {0, -0.5f},
                                              {0.5f, 0.5f},
                                              {-0.5f, -0.5f},
                                              {-0.5f, 0.5f},
                                              {0.5f, -0.5f}}};

// The Enemy on `object` or the nearest of its parents, or nullptr.
const Enemy* enemyOf(GameObject& object) {
    // The walk starts at the object itself, so a hit on a child part of a target still counts as
    // the target.
    for (Transform* t = &object.transform(); t; t = t->parent())
        if (const Enemy* enemy = t->gameObject().getComponent<Enemy>()) return enemy;
    return nullptr;
}

}  // namespace

int ShootGame::shoot(int index) const {
    if (index < 0) {
        log::message(log::Kind::Warning,
                     "ShootGame.shoot: negative index " + std::to_string(index));
        return -1;
    }
    Camera* camera = Camera::main();
    EventSystem* events = EventSystem::current();
    if (!cross || !camera || !events) return -1;

    const Vector3 centre = cross->position();
    std::vector<RaycastResult> hits;
    for (const Vector2& offset : kAimOffsets) {
        // Offsets are added before projection, so their reach in pixels changes with the camera's
        // view.
        const Vector3 aim{centre.x + offset.x, centre.y + offset.y, centre.z};
        const Vector3 screen = camera->worldToScreenPoint(aim);
        hits.clear();
        events->raycastAll({screen.x, screen.y}, hits);
        // An index of 1 needs at least two hits; a shorter stack moves on to the next aim point.
        if (hits.size() < static_cast<std::size_t>(index) + 1) continue;
        GameObject* hit = hits[static_cast<std::size_t>(index)].gameObject.get();
        if (!hit) continue;
        log::console("击中" + hit->name());
        // A hit without an Enemy does not end the search.
        if (const Enemy* enemy = enemyOf(*hit)) return enemy->id;
    }
    return -1;
}
