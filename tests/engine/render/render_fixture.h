#pragma once
// Drawing tests: a headless GL ES device (the test is skipped where none exists), the app's
// shaders, small generated textures, and comparison with checked-in golden images.
//
// Golden images live in tests/engine/render/golden/<name>.png. A pixel matches when every
// channel is within kGoldenTolerance of the golden one. A failing comparison writes
// <name>.actual.png and <name>.diff.png (red where pixels differ) into golden-failures/ of
// the test's working folder. TAVRIN_UPDATE_GOLDEN=1 writes the actual images as the goldens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/gles/gles.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/testing/harness.h"

namespace tavrin::test {

constexpr int kGoldenTolerance = 8;  // of 255, per channel

inline std::filesystem::path shaderFolder() {
    return std::filesystem::path(TAVRIN_SOURCE_DIR) / "app/shaders";
}

// Uses the app's shaders for the fixture's life.
struct AppShaders {
    AppShaders() { Shader::setDirectory(shaderFolder()); }
    ~AppShaders() { Shader::setDirectory({}); }
};

// The headless device, or nullptr (and the reason) where this machine has none.
inline std::unique_ptr<GraphicsDevice> openDevice(std::string& why) {
    try {
        return gles::openHeadless();
    } catch (const RenderError& e) {
        why = e.what();
        return nullptr;
    }
}

#define TAVRIN_OPEN_DEVICE_OR_SKIP(device)                    \
    std::string deviceMissing_;                               \
    auto device = ::tavrin::test::openDevice(deviceMissing_); \
    if (!device) GTEST_SKIP() << "no GL ES device: " << deviceMissing_

inline std::vector<std::uint8_t> solidPixels(int width, int height, Color32 c) {
    std::vector<std::uint8_t> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height * 4);
    for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {c.r, c.g, c.b, c.a});
    return pixels;
}

inline std::shared_ptr<Texture> solidTexture(int width, int height, Color32 c) {
    return Texture::fromPixels("solid", width, height, solidPixels(width, height, c));
}

// RGBA at (x, y) of an image, y counted from the top.
inline Color32 pixelAt(Texture& image, int x, int y) {
    const auto& p = image.pixels();
    const std::size_t i = (static_cast<std::size_t>(y) * image.width() + x) * 4;
    return {p[i], p[i + 1], p[i + 2], p[i + 3]};
}

inline bool near(Color32 a, Color32 b, int tolerance = kGoldenTolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

inline std::string describe(Color32 c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ", " + std::to_string(c.a) + ")";
}

inline void expectMatchesGolden(Texture& actual, const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path golden =
        fs::path(TAVRIN_SOURCE_DIR) / "tests/engine/render/golden" / (name + ".png");
    if (const char* update = std::getenv("TAVRIN_UPDATE_GOLDEN"); update && *update == '1') {
        writePng(actual, golden);
        return;
    }
    ASSERT_TRUE(fs::exists(golden)) << golden << " is missing (TAVRIN_UPDATE_GOLDEN=1 writes it)";
    auto expected = Texture::fromEncoded(name, test::readFile(golden));
    ASSERT_EQ(expected->width(), actual.width());
    ASSERT_EQ(expected->height(), actual.height());
    std::vector<std::uint8_t> diff = solidPixels(actual.width(), actual.height(), {0, 0, 0, 255});
    int mismatched = 0;
    std::string first;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x) {
            const Color32 a = pixelAt(actual, x, y), e = pixelAt(*expected, x, y);
            if (near(a, e)) continue;
            if (mismatched++ == 0)
                first = "first at (" + std::to_string(x) + ", " + std::to_string(y) +
                        "): " + describe(a) + " instead of " + describe(e);
            diff[(static_cast<std::size_t>(y) * actual.width() + x) * 4] = 255;
        }
    if (mismatched == 0) return;
    const fs::path out = fs::current_path() / "golden-failures";
    fs::create_directories(out);
    writePng(actual, out / (name + ".actual.png"));
    auto diffImage = Texture::fromPixels(name + " diff", actual.width(), actual.height(), diff);
    writePng(*diffImage, out / (name + ".diff.png"));
    ADD_FAILURE() << name << ": " << mismatched << " pixels differ beyond " << kGoldenTolerance
                  << ", " << first << "; actual and difference images in " << out;
}

// Small patterned textures that show orientation, slicing and blending faults.
namespace textures {

// A frame: an 8-pixel dark blue border around a pale yellow centre, with a red mark in the
// top-left corner and a green one in the bottom-right.
inline std::shared_ptr<Texture> frame(int size = 32) {
    std::vector<std::uint8_t> p;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Color32 c{250, 230, 120, 255};
            if (x < 8 || y < 8 || x >= size - 8 || y >= size - 8) c = {40, 60, 160, 255};
            if (x < 4 && y < 4) c = {230, 30, 30, 255};
            if (x >= size - 4 && y >= size - 4) c = {30, 200, 60, 255};
            p.insert(p.end(), {c.r, c.g, c.b, c.a});
        }
    return Texture::fromPixels("frame", size, size, std::move(p));
}

// Squares of two colours, `cell` pixels wide.
inline std::shared_ptr<Texture> checker(int size, int cell, Color32 a, Color32 b) {
    std::vector<std::uint8_t> p;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const Color32 c = ((x / cell + y / cell) % 2) ? b : a;
            p.insert(p.end(), {c.r, c.g, c.b, c.a});
        }
    return Texture::fromPixels("checker", size, size, std::move(p));
}

// An opaque white disc on transparent black.
inline std::shared_ptr<Texture> disc(int size = 32) {
    std::vector<std::uint8_t> p;
    const float r = size * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = x + 0.5f - r, dy = y + 0.5f - r;
            const std::uint8_t a = dx * dx + dy * dy <= r * r ? 255 : 0;
            p.insert(p.end(), {a, a, a, a});
        }
    return Texture::fromPixels("disc", size, size, std::move(p));
}

// Smooth grey value noise: the same for every run.
inline std::shared_ptr<Texture> noise(int size = 32) {
    auto hash = [](int x, int y) {
        std::uint32_t h =
            static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return static_cast<float>((h ^ (h >> 16)) & 0xFF) / 255.0f;
    };
    std::vector<std::uint8_t> p;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float fx = x / 8.0f, fy = y / 8.0f;
            const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
            const float tx = fx - ix, ty = fy - iy;
            const float top = hash(ix, iy) * (1 - tx) + hash(ix + 1, iy) * tx;
            const float bottom = hash(ix, iy + 1) * (1 - tx) + hash(ix + 1, iy + 1) * tx;
            const auto v = static_cast<std::uint8_t>((top * (1 - ty) + bottom * ty) * 255);
            p.insert(p.end(), {v, v, v, 255});
        }
    return Texture::fromPixels("noise", size, size, std::move(p));
}

// A soft vertical band of white across black, in the middle third.
inline std::shared_ptr<Texture> band(int size = 32) {
    std::vector<std::uint8_t> p;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float d = std::abs(x + 0.5f - size * 0.5f) / (size / 6.0f);
            const auto v = static_cast<std::uint8_t>(std::max(0.0f, 1 - d) * 255);
            p.insert(p.end(), {v, v, v, 255});
        }
    return Texture::fromPixels("band", size, size, std::move(p));
}

}  // namespace textures

inline std::shared_ptr<Sprite> spriteOf(std::shared_ptr<Texture> texture, float pixelsPerUnit,
                                        Rect rect = {}) {
    auto sprite = std::make_shared<Sprite>();
    sprite->name = texture->name();
    if (rect.width == 0)
        rect = {0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
    sprite->rect = rect;
    sprite->texture = std::move(texture);
    sprite->pixelsPerUnit = pixelsPerUnit;
    return sprite;
}

// A world drawn headless on a small screen (96 x 96 pixels unless a test sets another) by an
// orthographic camera 6 units high, 16 pixels to the unit. Skipped without a GL ES device.
class DrawingTest : public ::testing::Test {
protected:
    DrawingTest() { Screen::setSize(96, 96); }
    ~DrawingTest() override { Screen::setSize(1080, 2340); }

    void SetUp() override {
        std::string why;
        device_ = openDevice(why);
        if (!device_) GTEST_SKIP() << "no GL ES device: " << why;
    }

    Camera& makeCamera(Color background = {0.1f, 0.1f, 0.1f, 1}, const char* name = "Camera") {
        GameObject& object = harness_.world().createObject(name);
        object.transform().setPosition({0, 0, -10});
        Camera& camera = object.addComponent<Camera>();
        camera.orthographic = true;
        camera.orthographicSize = 3;
        camera.backgroundColor = background;
        return camera;
    }

    SpriteRenderer& makeSprite(std::shared_ptr<Sprite> sprite, Vector3 position) {
        GameObject& object = harness_.world().createObject(sprite ? sprite->name : "Sprite");
        object.transform().setPosition(position);
        auto& renderer = object.addComponent<SpriteRenderer>();
        renderer.sprite = std::move(sprite);
        return renderer;
    }

    // Renders the world onto an offscreen screen and reads it back.
    std::shared_ptr<Texture> draw() {
        auto screen = RenderTexture::create(Screen::width(), Screen::height());
        renderer_.render(screen.get());
        return screen->readPixels();
    }

    AppShaders shaders_;
    Harness harness_;
    std::unique_ptr<GraphicsDevice> device_;
    Renderer renderer_{harness_.world()};
};

}  // namespace tavrin::test
