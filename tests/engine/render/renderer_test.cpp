#include "engine/render/renderer.h"

#include <gtest/gtest.h>

#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "tests/engine/render/render_fixture.h"

namespace tavrin {
namespace {

class RendererTest : public ::testing::Test {
protected:
    RendererTest() { Screen::setSize(64, 32); }
    ~RendererTest() override { Screen::setSize(1080, 2340); }

    // An orthographic camera 10 units back, 8 x 4 units on 64 x 32 pixels (8 pixels a unit).
    Camera& makeCamera(const char* name = "Camera") {
        GameObject& object = harness_.world().createObject(name);
        object.transform().setPosition({0, 0, -10});
        Camera& camera = object.addComponent<Camera>();
        camera.orthographic = true;
        camera.orthographicSize = 2;
        camera.backgroundColor = {0, 0, 0, 1};
        return camera;
    }

    SpriteRenderer& makeSprite(const std::shared_ptr<Sprite>& sprite, Vector3 position) {
        GameObject& object = harness_.world().createObject("Sprite");
        object.transform().setPosition(position);
        auto& renderer = object.addComponent<SpriteRenderer>();
        renderer.sprite = sprite;
        return renderer;
    }

    // A sprite of one colour, `size` units wide and high.
    std::shared_ptr<Sprite> solidSprite(Color32 c, float size = 1) {
        auto sprite = std::make_shared<Sprite>();
        sprite->texture = test::solidTexture(4, 4, c);
        sprite->rect = {0, 0, 4, 4};
        sprite->pixelsPerUnit = 4 / size;
        return sprite;
    }

    test::AppShaders shaders_;
    test::Harness harness_;
    Renderer renderer_{harness_.world()};
};

TEST_F(RendererTest, DrawsASpriteWhereTheCameraSeesIt) {
    TAVRIN_OPEN_DEVICE_OR_SKIP(device);
    makeCamera();
    makeSprite(solidSprite({255, 0, 0, 255}), {1, 0, 0});
    auto screen = RenderTexture::create(64, 32);
    renderer_.render(screen.get());
    auto image = screen->readPixels();
    // The sprite covers pixels 36..44 across and 12..20 down.
    EXPECT_EQ(test::describe(test::pixelAt(*image, 40, 16)), "(255, 0, 0, 255)");
    EXPECT_EQ(test::describe(test::pixelAt(*image, 20, 16)), "(0, 0, 0, 255)");
    EXPECT_EQ(renderer_.stats().drawCalls, 1);
}

}  // namespace
}  // namespace tavrin
