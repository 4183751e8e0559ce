#pragma once
// Drawing tests: a headless GL ES device (the test is skipped where none exists), the app's
// shaders, small generated textures, and comparison with checked-in golden images.
//
// Golden images live in tests/engine/render/golden/<name>.png. A pixel matches when every
// channel is within kGoldenTolerance of the golden one. A failing comparison writes
// <name>.actual.png and <name>.diff.png (red where pixels differ) into golden-failures/ of
// the test's working folder. TAVRIN_UPDATE_GOLDEN=1 writes the actual images as the goldens.
#include <gtest/gtest.h>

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

}  // namespace tavrin::test
