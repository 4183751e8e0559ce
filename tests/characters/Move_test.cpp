/*
 * Steers a navigation agent by simulated pointer events: the test turns scene points into screen
 * positions, feeds them in as input and expects the agent's destination at the same scene points.
 */
#include "characters/Move.h"

#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/testing/harness.h"
#include "house/NavMeshAgent2D.h"
#include "tests/engine/nav/nav_fixture.h"

using namespace tavrin;

namespace {

TEST(MoveDriver, HeadsForThePointerWhileItIsDown) {
    test::Harness h;
    nav::NavMesh mesh{h.loop()};
    mesh.build(nav::test::kLayout);
    input::Input touches{h.loop()};
    GameObject& eye = h.world().createObject("Main Camera");
    eye.setTag("MainCamera");
    eye.transform().setPosition({5, 3, -10});
    auto& camera = eye.addComponent<Camera>();
    camera.orthographic = true;

    GameObject& guest = h.world().createObject("Guest");
    guest.transform().setPosition({2, 1, 0});
    auto& agent = guest.addComponent<NavMeshAgent2D>();
    guest.addComponent<Move>();
    // Nothing has been pressed yet, so idle frames must leave the agent without a path.
    h.step(2);
    EXPECT_FALSE(agent.hasPath() || agent.pathPending());

    // The pointer down over the scene point (7, 2): the agent is sent there.
    const Vector3 screen = camera.worldToScreenPoint({7, 2, 0});
    touches.pointer(0, input::PointerPhase::Down, screen.x, screen.y);
    h.step(1);
    // The path may still be in the making after one frame, so a pending one counts too.
    EXPECT_TRUE(agent.hasPath() || agent.pathPending());
    EXPECT_NEAR(agent.destination().x, 7, 1e-3f);
    EXPECT_NEAR(agent.destination().y, 2, 1e-3f);

    // Dragged on, it follows; let go, it keeps its last destination.
    const Vector3 later = camera.worldToScreenPoint({8, 3, 0});
    touches.pointer(0, input::PointerPhase::Move, later.x, later.y);
    h.step(1);
    EXPECT_NEAR(agent.destination().x, 8, 1e-3f);
    touches.pointer(0, input::PointerPhase::Up, later.x, later.y);
    h.step(2);
    // A pointer that moves over (3, 2) after the release is no longer down, so the destination
    // must stay at x = 8.
    const Vector3 elsewhere = camera.worldToScreenPoint({3, 2, 0});
    touches.pointer(0, input::PointerPhase::Move, elsewhere.x, elsewhere.y);
    h.step(1);
    EXPECT_NEAR(agent.destination().x, 8, 1e-3f);
}

}  // namespace
