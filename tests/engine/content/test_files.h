#pragma once
// Small real files for content, render and audio tests: PNG images, WAV clips, and file
// helpers.
#include <stb_image_write.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/testing/harness.h"

namespace tavrin::test {

// A PNG of the given size; pixel (x, y) has red = x, green = y.
inline std::string makePng(int width, int height) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = static_cast<unsigned char>(x);
            p[1] = static_cast<unsigned char>(y);
            p[2] = 0;
            p[3] = 255;
        }
    std::string out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<char*>(data),
                                                       static_cast<std::size_t>(size));
        },
        &out, width, height, 4, pixels.data(), width * 4);
    return out;
}

struct WavShape {
    int channels = 1;
    int rate = 8000;
    int bits = 16;
    std::uint32_t frames = 4000;
    int format = 1;  // 1 PCM, 3 float
};

inline void putLe(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
}

// A RIFF/WAVE file of silence with a 16-byte fmt chunk.
inline std::string makeWav(const WavShape& shape) {
    const std::uint32_t block = static_cast<std::uint32_t>(shape.channels * shape.bits / 8);
    const std::uint32_t dataSize = block * shape.frames;
    std::string out = "RIFF";
    putLe(out, 4 + (8 + 16) + (8 + dataSize + (dataSize & 1)), 4);
    out += "WAVEfmt ";
    putLe(out, 16, 4);
    putLe(out, static_cast<std::uint64_t>(shape.format), 2);
    putLe(out, static_cast<std::uint64_t>(shape.channels), 2);
    putLe(out, static_cast<std::uint64_t>(shape.rate), 4);
    putLe(out, static_cast<std::uint64_t>(shape.rate) * block, 4);
    putLe(out, block, 2);
    putLe(out, static_cast<std::uint64_t>(shape.bits), 2);
    out += "data";
    putLe(out, dataSize, 4);
    out.append(dataSize + (dataSize & 1), '\0');
    return out;
}

}  // namespace tavrin::test
