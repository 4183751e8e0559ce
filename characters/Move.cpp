/*
 * Sends the agent to the world point under the pointer, looking everything up afresh each frame
 * and skipping the frame if the input, a pressed pointer, the main camera or the agent is missing.
 */
#include "characters/Move.h"

#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/scene/game_object.h"
#include "house/NavMeshAgent2D.h"

void Move::update() {
    const tavrin::input::Input* input = tavrin::input::Input::currentOrNull();
    const tavrin::Camera* camera = tavrin::Camera::main();
    auto* agent = gameObject().getComponent<NavMeshAgent2D>();
    if (!input || !input->primaryFinger() || !camera || !agent) return;
    const tavrin::Vector2 screen = input->pointerPosition();
    const tavrin::Vector3 world = camera->screenToWorldPoint({screen.x, screen.y, 0});
    agent->setDestination({world.x, world.y});
}
