/*
 * Runs five linear one-second tweens side by side, reads them at half time, then stops three of
 * them, two by killing the image's tweens and one by destroying the owner it was given, and checks
 * that these hold still while the sprite's tween runs to its end.
 */
#include "engine/ui/tweens.h"

#include <gtest/gtest.h>

#include "tests/engine/render/render_fixture.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace tavrin;

namespace {
class UiTweensTest : public test::UiTest {};
}  // namespace

TEST_F(UiTweensTest, ColoursAlphasFillsAndMaterialsTweenThroughTheirAdapters) {
    Image& image = *box("Image", {100, 100}, {10, 10}).gameObject().getComponent<Image>();
    image.color = {1, 1, 1, 1};
    auto& sprite = world().createObject("Sprite").addComponent<SpriteRenderer>();
    auto& group = box("Group", {200, 100}, {10, 10}).gameObject().addComponent<CanvasGroup>();
    const test::AppShaders shaders;
    auto material = std::make_shared<Material>(Shader::find("UI/Default"));
    material->setColor("_Color", {0, 0, 0, 1});
    GameObject& owner = world().createObject("Owner");

    tween::fadeTo(image, 0, 1).setEase(Ease::Linear);
    tween::colorTo(sprite, Color{0, 0, 1, 1}, 1).setEase(Ease::Linear);
    tween::fadeTo(group, 0.5f, 1).setEase(Ease::Linear);
    tween::fillAmountTo(image, 0, 1).setEase(Ease::Linear);
    tween::materialColorTo(owner, material, "_Color", {1, 0, 0, 1}, 1).setEase(Ease::Linear);
    // Two frames of 0.25 s are half of each tween, so every value is midway: the group's alpha,
    // going from 1 to 0.5, reads 0.75.
    step(2, 0.25f);
    EXPECT_FLOAT_EQ(image.color.a, 0.5f);
    EXPECT_EQ(image.color.r, 1) << "alpha only";
    EXPECT_EQ(sprite.color, (Color{0.5f, 0.5f, 1, 1}));
    EXPECT_FLOAT_EQ(group.alpha, 0.75f);
    EXPECT_FLOAT_EQ(image.fillAmount, 0.5f);
    EXPECT_EQ(material->getColor("_Color"), (Color{0.5f, 0, 0, 1}));

    EXPECT_EQ(tween::killTweensOf(image), 2) << "the image is the target of its fade and fill";
    owner.destroy();  // the material's tween dies with its owner
    // The second half: the sprite reaches blue, while image and material keep their halfway
    // values.
    step(2, 0.25f);
    EXPECT_FLOAT_EQ(image.color.a, 0.5f);
    EXPECT_EQ(material->getColor("_Color"), (Color{0.5f, 0, 0, 1}));
    EXPECT_EQ(sprite.color, (Color{0, 0, 1, 1}));
}
