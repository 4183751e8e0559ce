/*
 * Keeps the layer names in one table shared by the whole process, built on first use and changed
 * by define().
 */
#include "engine/scene/layers.h"

#include <array>

namespace tavrin::layers {

namespace {

std::array<std::string, kCount>& names() {
    static std::array<std::string, kCount> table = [] {
        std::array<std::string, kCount> built{};
        built[0] = "Default";
        built[1] = "TransparentFX";
        built[2] = "Ignore Raycast";
        built[4] = "Water";
        built[5] = "UI";
        return built;
    }();
    return table;
}

}  // namespace

int nameToLayer(std::string_view name) {
    // Unnamed layers hold an empty string, so without this test "" would match layer 3. When names
    // repeat, the lowest layer wins.
    if (name.empty()) return -1;
    const auto& table = names();
    for (int i = 0; i < kCount; ++i)
        if (table[i] == name) return i;
    return -1;
}

std::string layerToName(int layer) {
    return layer >= 0 && layer < kCount ? names()[layer] : std::string();
}

void define(int layer, std::string name) {
    if (layer >= 0 && layer < kCount) names()[layer] = std::move(name);
}

}  // namespace tavrin::layers
