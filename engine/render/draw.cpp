/*
 * Collects triangles for the renderer and keeps the registry of sources that supply them. A draw
 * list packs the vertices and indices of its items into two shared arrays, and each item records
 * its ranges there and its place in the order of addition. The registry is one list for all worlds
 * and holds plain pointers, so a source must be removed before it is destroyed.
 */
#include "engine/render/draw.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/render/internal/draw_sources.h"
#include "engine/render/mesh.h"
#include "engine/render/render.h"

namespace tavrin {

namespace {

std::uint8_t channel(float v) {
    // Rounds to the nearest step instead of cutting off: 0.5 becomes 127.5 and then 128, and
    // values above 1 become 255.
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

struct RegisteredSource {
    const World* world;
    DrawSource* source;
};

std::vector<RegisteredSource>& registeredSources() {
    static std::vector<RegisteredSource> sources;
    return sources;
}

}  // namespace

Color32 Color32::from(Color c) {
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

void DrawList::add(const DrawState& state, std::span<const Vertex> vertices,
                   std::span<const std::uint16_t> indices) {
    // Both checks run before anything is stored, so a throw leaves the list as it was.
    if (indices.size() % 3 != 0)
        throw RenderError("a draw item needs whole triangles, got " +
                          std::to_string(indices.size()) + " indices");
    for (std::uint16_t index : indices)
        if (index >= vertices.size())
            throw RenderError("draw item index " + std::to_string(index) + " is past its " +
                              std::to_string(vertices.size()) + " vertices");
    // The ranges start at the present array sizes, so the item must be recorded before its data is
    // appended. Indices stay relative to firstVertex.
    items_.push_back(
        {state, static_cast<std::uint32_t>(vertices_.size()),
         static_cast<std::uint32_t>(vertices.size()), static_cast<std::uint32_t>(indices_.size()),
         static_cast<std::uint32_t>(indices.size()), static_cast<std::uint32_t>(items_.size())});
    vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
    indices_.insert(indices_.end(), indices.begin(), indices.end());
}

void DrawList::add(const DrawState& state, const Mesh& mesh, const Matrix4x4& toWorld) {
    // Remembers where the mesh's vertices will start, so that just the new ones are moved into
    // world space once they are copied.
    const std::size_t first = vertices_.size();
    add(state, mesh.vertices, mesh.indices);
    for (std::size_t i = first; i < vertices_.size(); ++i)
        vertices_[i].position = toWorld.multiplyPoint(vertices_[i].position);
}

void DrawList::addQuad(const DrawState& state, const Vertex (&corners)[4]) {
    // Two triangles that share the diagonal from corner 0 to corner 2.
    static constexpr std::uint16_t kQuad[6] = {0, 1, 2, 2, 3, 0};
    items_.push_back({state, static_cast<std::uint32_t>(vertices_.size()), 4,
                      static_cast<std::uint32_t>(indices_.size()), 6,
                      static_cast<std::uint32_t>(items_.size())});
    vertices_.insert(vertices_.end(), std::begin(corners), std::end(corners));
    indices_.insert(indices_.end(), std::begin(kQuad), std::end(kQuad));
}

void DrawList::reset(const Camera* camera) {
    camera_ = camera;
    items_.clear();
    vertices_.clear();
    indices_.clear();
}

void addDrawSource(const World& world, DrawSource& source) {
    auto& sources = registeredSources();
    for (const auto& s : sources)
        if (s.source == &source) return;
    sources.push_back({&world, &source});
}

void removeDrawSource(DrawSource& source) {
    std::erase_if(registeredSources(),
                  [&](const RegisteredSource& s) { return s.source == &source; });
}

namespace internal {

// Returns a copy in order of registration, so changing the registry does not disturb a caller
// walking the result.
std::vector<DrawSource*> drawSourcesOf(const World& world) {
    std::vector<DrawSource*> out;
    for (const auto& s : registeredSources())
        if (s.world == &world) out.push_back(s.source);
    return out;
}

}  // namespace internal

}  // namespace tavrin
