/*
 * Checks that SetLight moves a sprite's alpha between 0.01 and 1 when its material's name contains
 * SpriteGlow, and leaves the colour alone with another material or none. Each table row gets a
 * fresh object, which is switched off and then on.
 */
#include "effects/SpriteGlow.h"

#include <gtest/gtest.h>

#include "engine/render/material.h"
#include "engine/scene/game_object.h"
#include "engine/testing/harness.h"
#include "tests/engine/render/render_fixture.h"

using namespace tavrin;

TEST(SpriteGlow, SwitchesTheAlphaOnlyOfSpritesDrawnWithTheGlowMaterial) {
    test::AppShaders shaders;
    test::Harness harness;
    // The material is set before SpriteGlow is added, so the component finds it in place whenever
    // it first looks.
    const auto glowing = [&](std::shared_ptr<Material> material) -> SpriteRenderer& {
        GameObject& o = harness.world().createObject("Glow");
        auto& renderer = o.addComponent<SpriteRenderer>();
        renderer.color = {0.2f, 0.4f, 0.6f, 0.5f};
        renderer.material = std::move(material);
        o.addComponent<SpriteGlow>();
        return renderer;
    };
    const auto asset = Material::findAsset("SpriteGlow");
    ASSERT_TRUE(asset) << "the app ships the glow material";
    EXPECT_EQ(asset->dstBlend(), BlendFactor::One) << "it adds light";
    auto renamed = std::make_shared<Material>(Shader::find("Sprites/Default"));
    renamed->name = "BigSpriteGlowCopy";
    // The starting alpha of 0.5 differs from both 0.01 and 1, so a row that expects 0.5 twice
    // proves that neither call changed it.
    const struct {
        const char* name;
        std::shared_ptr<Material> material;
        float hidden, visible;
    } cases[] = {
        {"the glow asset", asset, 0.01f, 1},
        {"any name holding SpriteGlow", renamed, 0.01f, 1},
        {"another material", std::make_shared<Material>(Shader::find("Sprites/Default")), 0.5f,
         0.5f},
        {"the default material", nullptr, 0.5f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteRenderer& renderer = glowing(c.material);
        auto* glow = renderer.gameObject().getComponent<SpriteGlow>();
        glow->SetLight(false);
        EXPECT_EQ(renderer.color, (Color{0.2f, 0.4f, 0.6f, c.hidden}));
        glow->SetLight(true);
        EXPECT_EQ(renderer.color, (Color{0.2f, 0.4f, 0.6f, c.visible}));
    }
}
