/*
 * Drives the house components from Lua to check that scripts can reach their objects, properties
 * and operations. The fixture builds a nav mesh, gives a guest an agent and publishes both as Lua
 * globals, which later chunks in the same VM can use. Scripts join their results into one string,
 * so a single comparison covers many values. Patches go in through tavrin.hotfix: a function takes
 * the place of an operation, and nil takes it out again.
 */
#include "house/HouseScriptApi.h"

#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "house/HouseView.h"
#include "house/NavMeshAgent2D.h"
#include "house/RoomTool.h"
#include "tests/engine/nav/nav_fixture.h"
#include "tests/lua/LuaHostFixture.h"
#include "ui/PageView.h"

namespace {

using luatest::framework;
using luatest::LuaHost;

class HouseScriptApiTest : public ::testing::Test {
protected:
    // t comes first because the mesh and the guest are built from its loop and its world.
    LuaHost t{{{framework("index.lua"), ""}}};
    tavrin::nav::NavMesh mesh{t.h.loop()};
    tavrin::GameObject& guest = t.h.world().createObject("Guest");

    // The mesh is built and the guest placed before the agent is added, so the agent finds both
    // ready. Init comes before the first chunk is run. `agent` is assigned without `local`, which
    // makes it a global that the tests can use.
    void SetUp() override {
        mesh.build(tavrin::nav::test::kLayout);
        guest.transform().setPosition({2, 1, 0});
        guest.addComponent<NavMeshAgent2D>().radius = tavrin::nav::test::kRadius;
        t.host().Init();
        t.vm().setGlobal("guest", &guest);
        t.run("agent = guest:GetComponent('NavMeshAgent2D')");
    }
};

TEST_F(HouseScriptApiTest, ScriptsPlanWalksAndReadThePathsBack) {
    // canReach runs first because it fills cachePath, from which the corners are read. Path
    // corners are 3D with the map's y in z, hence last.z for a target y of 1. The corners are
    // fetched before LuaWarp moves the guest, the position after it. With nothing in view
    // SampleScreen returns the corner count as its index, which the script turns into 'none'.
    // Booleans go through tostring because table.concat takes only strings and numbers.
    EXPECT_EQ(t.run<std::string>(R"(
        local reached = agent:canReach(8, 1, 0.01)
        local corners = agent.cachePath.corners
        local last = corners[#corners]
        local path = agent.path
        local planned = agent:CalculatePath({x = 8, y = 1}, path)
        local _, index = agent:SampleScreen(corners, 0)  -- no camera: nothing is in view
        local marker = tavrin.Utils.sample(14, 6)
        agent:LuaWarp(3, 2)
        local at = guest.transform.position
        return table.concat({tostring(reached), #corners > 2 and 'round the wall' or 'straight',
            string.format('%.2f %.2f', last.x, last.z), tostring(planned),
            string.format('%.2f', path.corners[#path.corners].x), index == #corners and 'none' or index,
            marker.x, string.format('%.2f %.2f %.2f', at.x, at.y, agent.truePosition.x),
            tostring(agent.isOnNavMesh), tavrin.NavMeshUtils2D.ProjectTo3D({x = 1, y = 2}).z}, ' ')
    )"),
              "true round the wall 8.00 1.00 true 8.00 none 10001.0 3.00 2.00 3.00 true 2.0");
}

TEST_F(HouseScriptApiTest, EveryOperationOfTheAgentHasAPatchSlot) {
    NavMeshAgent2D& agent = *guest.getComponent<NavMeshAgent2D>();
    // A property is patched through its accessor, named get_ or set_ plus the property. `asked`
    // and `updates` are globals so that later chunks can read what the replacements left there.
    t.run(R"(
        tavrin.hotfix('NavMeshAgent2D', 'canReach', function(self, x, y, tolerance)
            asked = x .. ' ' .. y .. ' ' .. tolerance
            return x > 5
        end)
        tavrin.hotfix('NavMeshAgent2D', 'get_truePosition', function(self) return {x = 7, y = 9} end)
        tavrin.hotfix('NavMeshAgent2D', 'Update', function(self) updates = (updates or 0) + 1 end)
    )");
    EXPECT_TRUE(agent.canReach(8, 1, 0.5f));
    EXPECT_FALSE(agent.canReach(1, 1, 0.5f));
    // The second call has overwritten the text of the first. Its whole numbers read 1.0 because
    // they reach Lua as floats.
    EXPECT_EQ(t.run<std::string>("return asked"), "1.0 1.0 0.5");
    EXPECT_EQ(agent.truePosition(), (tavrin::Vector2{7, 9}));
    // Three frames must call the replaced Update three times, once per frame.
    t.h.step(3);
    EXPECT_EQ(t.run<int>("return updates"), 3);
    EXPECT_TRUE(agent.cachePath.corners.empty());  // the native body never ran

    // With the patch gone the native body runs again, and the filled cachePath shows it.
    t.run("tavrin.hotfix('NavMeshAgent2D', 'canReach', nil)");
    EXPECT_TRUE(agent.canReach(8, 1, 0.01f));
    EXPECT_FALSE(agent.cachePath.corners.empty());
    // Passing nil installs nothing, so this loop checks that the names are accepted without
    // changing what the agent does. The three operations patched above are not repeated in it.
    for (const char* operation : {".ctor",
                                  "Awake",
                                  "FixedUpdate",
                                  "OnEnable",
                                  "OnDisable",
                                  "OnDestroy",
                                  "set_destination",
                                  "get_destination",
                                  "SetDestination",
                                  "setDest",
                                  "Warp",
                                  "LuaWarp",
                                  "get_velocity",
                                  "set_velocity",
                                  "get_path",
                                  "CalculatePath",
                                  "useCache",
                                  "hasReach",
                                  "sample",
                                  "CurrentInView",
                                  "worldInSight",
                                  "SampleScreen",
                                  "SampleScreenPosition",
                                  "get_hasPath",
                                  "get_isOnNavMesh",
                                  "get_isPathStale",
                                  "get_pathPending",
                                  "get_pathStatus",
                                  "get_remainingDistance",
                                  "get_isStopped",
                                  "set_isStopped",
                                  "ResetPath",
                                  "IsStuck",
                                  "inSight",
                                  "onSegment",
                                  "change"}) {
        SCOPED_TRACE(operation);
        EXPECT_NO_THROW(
            t.run(std::string("tavrin.hotfix('NavMeshAgent2D', '") + operation + "', nil)"));
    }
}

TEST_F(HouseScriptApiTest, TheHiddenAgentAndTheMarkersAreScriptObjectsToo) {
    auto& tool = t.h.world().createObject("Rooms").addComponent<RoomTool>();
    t.vm().setGlobal("tool", &tool);
    // The hidden agent works in 3D, so the map point (8, 1) is passed with 1 as z. `filled or
    // path` accepts a path handed back as a second result as well as one filled in place. The enum
    // values arrive as plain numbers, which table.concat can join.
    EXPECT_EQ(t.run<std::string>(R"(
        local hidden = agent.agent
        local path = hidden.path
        local planned, filled = hidden:CalculatePath({x = 8, y = 0, z = 1}, path)
        tool:Reset()
        return table.concat({tostring(planned), #(filled or path).corners > 2 and 'planned' or
            'empty', tostring(hidden.updatePosition), tostring(agent.rigidbody2D == nil),
            tavrin.WayType.Pie, tavrin.NavMeshPathStatus.PathPartial, #tool.rooms}, ' ')
    )"),
              "true planned false true 2 1 0");
}

TEST_F(HouseScriptApiTest, ScriptsFlyTheHouseCameraAndPatchItsPageHook) {
    tavrin::GameObject& camObject = t.h.world().createObject("Main Camera");
    camObject.setTag("MainCamera");
    camObject.addComponent<tavrin::Camera>().orthographic = true;
    auto& view = camObject.addComponent<HouseView>();
    view.size = {48, 30};
    // Both anchors are in the list before the first step, so the view has its pages when it
    // starts.
    for (float x : {8.0f, 40.0f}) {
        tavrin::GameObject& anchor = t.h.world().createObject("Page");
        anchor.transform().setPosition({x, 0, 0});
        view.scenePoint.emplace_back(&anchor.transform());
    }
    camObject.addComponent<PageView>();
    t.h.step();
    t.vm().setGlobal("camObject", &camObject);
    // The hook is in place before the move begins. It stores the page it sees in the global
    // `changed`, which must read 0 once the move is over.
    t.run(R"(
        view = camObject:GetComponent('HouseView')
        page = camObject:GetComponent('PageView')
        tavrin.hotfix('HouseView', 'OnChangePage', function(self) changed = self.Page end)
        view:moveToPage(0)
        view:LockLayer('UI')
        view.IsCanMove = false
    )");
    // The tween has to end within these frames: the next chunk expects it to be nil and the camera
    // to stand at 8, the x of page 0.
    t.h.step(60);
    EXPECT_EQ(t.run<std::string>(R"(
        view:move(-100, 0)
        return table.concat({changed, view.CameraX, tostring(view.tween == nil),
            tostring(view.IsCanMove), view.minX, #view.scenePoint,
            tostring(page:check())}, ' ')
    )"),
              "0 8.0 true false 8.0 2 false");
    // UI is layer 5, so locking it clears bit 5 and leaves the other layers visible.
    EXPECT_EQ(camObject.getComponent<tavrin::Camera>()->cullingMask, ~(1u << 5));
    t.run("tavrin.hotfix('HouseView', 'OnChangePage', nil)");
    for (const char* operation : {".ctor", "set_CameraScale", "set_CamScale", "PlaceToScene",
                                  "onTweenComplete", "MyFunc", "get_totalHeight"}) {
        SCOPED_TRACE(operation);
        EXPECT_NO_THROW(t.run(std::string("tavrin.hotfix('HouseView', '") + operation + "', nil)"));
    }
    EXPECT_NO_THROW(t.run("tavrin.hotfix('PageView', 'OnDrag', nil)"));
}

}  // namespace
