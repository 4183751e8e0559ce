/*
 * Reads a small scene from a JSON template and lets a Lua script call the mini-game components in
 * it. The template links objects by name, so the camera and hero references must be resolved
 * before the script uses the view. The script passes plain tables as vectors and Lua functions as
 * callbacks, and the results are checked on both the Lua and the native side.
 */
#include "minigames/MinigamesScriptApi.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/scene/serialization.h"
#include "minigames/ShootGame.h"
#include "minigames/StickHeroView.h"
#include "tests/lua/LuaHostFixture.h"

using namespace tavrin;
using luatest::framework;
using luatest::LuaHost;

namespace {

// The mini-games as a template names them: the view on its camera rig, the hero beside it, a
// shooting game aiming with a crosshair, and a target moving left.
const nlohmann::json kTemplate = {
    {"name", "MiniGames"},
    {"children",
     {{{"name", "Rig"},
       {"components",
        {{{"type", "StickHeroView"},
          {"fields",
           {{"moveCam", {{"ref", "Rig"}, {"component", "Camera"}}},
            {"skHero", {{"ref", "Hero"}, {"component", "Transform"}}},
            {"redColor", {1, 0, 0, 1}}}}},
         {{"type", "Camera"}, {"fields", {{"orthographic", true}}}}}}},
      {{"name", "Hero"}},
      {{"name", "Shooter"},
       {"components",
        {{{"type", "ShootGame"},
          {"fields", {{"cross", {{"ref", "Cross"}, {"component", "Transform"}}}}}}}}},
      {{"name", "Cross"}},
      {{"name", "Target"},
       {"components", {{{"type", "Enemy"}, {"fields", {{"id", 7}, {"moveDir", 3}}}}}}}}}};

TEST(MinigamesScriptApi, ScriptsDriveTheMiniGamesBuiltFromATemplate) {
    LuaHost t({{framework("index.lua"), ""}});
    GameObject& root = readObject(t.h.world(), kTemplate, nullptr);
    auto* view = root.transform().find("Rig")->gameObject().getComponent<StickHeroView>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->redColor, (Color{1, 0, 0, 1}));
    // One frame lets the components start before a script calls them.
    t.h.step();
    t.vm().setGlobal("view", view);
    t.vm().setGlobal("shooter",
                     root.transform().find("Shooter")->gameObject().getComponent<ShootGame>());
    t.vm().setGlobal("enemy", root.transform().find("Target")->gameObject().getComponent<Enemy>());

    // The walk covers 1 unit at 10 units per second, so it takes 0.1 s, the same as the bridge.
    // Six frames of 1/60 s finish both and run both callbacks.
    t.run(R"(
        view:getCameraOffset({x = 0, y = 0}, {x = 2, y = 0})
        view:bridgeFall(view.skHero, 90, function() fell = true end, 0.1, 2)
        view:heroMove(1, 0, 0, 10, {x = 3, y = 0}, 0, 0, 0, function() walked = true end)
    )");
    t.h.step(6, 1.0f / 60);
    EXPECT_TRUE(t.run<bool>("return fell and walked"));
    EXPECT_FLOAT_EQ(view->moveTime, 0.1f);
    EXPECT_EQ(view->skHero->position(), (Vector3{1, 0, 0}));
    // The template's moveDir of 3 appears in Lua as direction, with the same number as
    // Direction.Left.
    EXPECT_EQ(t.run<int>("return enemy.direction"), 3);
    EXPECT_EQ(t.run<int>("return tavrin.Direction.Left"), 3);
    // No main camera in this world: nothing is hit.
    EXPECT_EQ(t.run<int>("return shooter:shoot(0)"), -1);
}

}  // namespace
