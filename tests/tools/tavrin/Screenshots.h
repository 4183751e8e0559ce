#pragma once
// The player's screenshots as tests read them: the PNG as an image, and a coarse look at it
// (how much of it is opaque, how many colours, how much two pictures differ).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "engine/render/render.h"
#include "engine/testing/harness.h"

namespace clitest {

// The screenshot file as an image; none when it is missing or no image.
inline std::shared_ptr<tavrin::Texture> screenshot(const std::string& file) {
    if (!std::filesystem::exists(file)) return nullptr;
    try {
        auto image = tavrin::Texture::fromEncoded(file, tavrin::test::readFile(file));
        image->pixels();
        return image;
    } catch (const tavrin::RenderError&) {
        return nullptr;
    }
}

// The pixel at grid point (gx, gy) of a 32 x 32 grid over the image: its RGBA bytes' offset.
inline std::size_t gridPixel(const tavrin::Texture& image, int gx, int gy) {
    return (static_cast<std::size_t>(gy * image.height() / 32) * image.width() +
            gx * image.width() / 32) *
           4;
}

// Opaque pixels and how many colours, on a grid of 32 x 32 points.
struct Look {
    int opaque = 0;
    std::size_t colours = 0;
};
inline Look look(tavrin::Texture& image) {
    std::set<std::uint32_t> colours;
    Look l;
    const auto& p = image.pixels();
    for (int gy = 0; gy < 32; ++gy)
        for (int gx = 0; gx < 32; ++gx) {
            const std::size_t i = gridPixel(image, gx, gy);
            l.opaque += p[i + 3] == 255;
            colours.insert(p[i] << 16 | p[i + 1] << 8 | p[i + 2]);
        }
    l.colours = colours.size();
    return l;
}

// How many of the 32 x 32 grid points differ between two pictures of the same size by more
// than a little in some channel.
inline int differingPoints(tavrin::Texture& a, tavrin::Texture& b) {
    const auto &pa = a.pixels(), &pb = b.pixels();
    int differing = 0;
    for (int gy = 0; gy < 32; ++gy)
        for (int gx = 0; gx < 32; ++gx) {
            const std::size_t i = gridPixel(a, gx, gy);
            bool differs = false;
            for (int c = 0; c < 3; ++c) differs = differs || std::abs(pa[i + c] - pb[i + c]) > 24;
            differing += differs;
        }
    return differing;
}

}  // namespace clitest
