/*
 * Runs a Lua script against the registered game API: the script sets effect fields and drives the
 * flip book, then the C++ side checks the resulting material, sprite and error text.
 */
#include "effects/EffectsScriptApi.h"

#include <gtest/gtest.h>

#include "app/assembly/GameAssembly.h"
#include "effects/AnimationTool.h"
#include "effects/SaoGuangEffect.h"
#include "effects/ShaderEffects.h"
#include "engine/script/vm.h"
#include "tests/effects/EffectsFixture.h"

using namespace tavrin;

TEST(EffectsScriptApi, ScriptsSetUpEffectsAndDriveTheFlipBook) {
    test::AppShaders shaders;
    test::Harness harness;
    script::Vm vm;
    registerGameScriptApi(vm.registry());
    GameObject& shown = harness.world().createUiObject("Shown");
    // Inactive until the script has run: the light fills its material when it starts, from the
    // fields as they stand then.
    shown.setActive(false);
    shown.addComponent<Image>();
    auto& light = shown.addComponent<UIFlowLight>();
    GameObject& book = harness.world().createObject("Book");
    auto& renderer = book.addComponent<SpriteRenderer>();
    auto& tool = book.addComponent<AnimationTool>();
    const auto frame = test::spriteOf(test::solidTexture(2, 2, {}), 1);
    vm.setGlobal("light", &light);
    vm.setGlobal("tool", &tool);
    vm.setGlobal("frame", frame);
    vm.run(R"(
        path = tavrin.UIFlowLight.ShaderDefaultPath
        light.Speed = {x = 6, y = 0}
        light.IsAdditive = true
        tool.SpriteFrames = {frame, frame}
        tool.Foward = true
        tool:SetSprite(1)
        ok, err = pcall(function() tool:SetSprite(2) end)
        frames = tool.FrameCount
    )");
    shown.setActive(true);
    harness.step();
    EXPECT_EQ(vm.run<std::string>("return path"), "Unlit/MaskFlowLight");
    ASSERT_TRUE(light.material());
    // The script's 6 is sent as 3 / 6 = 0.5, and the zero component stays 0.
    EXPECT_EQ(light.material()->getVector("_Speed"), (Vector4{0.5f, 0, 0, 0}));
    EXPECT_EQ(light.material()->getFloat("_DstBlend"), 1);
    EXPECT_EQ(renderer.sprite, frame);
    // Two frames make 1 the last valid index, so asking for 2 throws, and pcall hands the script
    // false and the message.
    EXPECT_FALSE(vm.run<bool>("return ok"));
    EXPECT_NE(vm.run<std::string>("return tostring(err)").find("has no frame 2"),
              std::string::npos);
    EXPECT_EQ(vm.run<int>("return frames"), 2);
}
