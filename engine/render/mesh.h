#pragma once
// Meshes, the mesh renderer, and the image geometry that scene and UI drawing share: plain,
// nine-sliced and filled (horizontal, vertical, radial) quads.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/draw.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace tavrin {

struct Sprite;

// Triangles in an object's local space.
struct Mesh {
    std::vector<Vertex> vertices;
    std::vector<std::uint16_t> indices;  // index triples into vertices
    void clear() {
        vertices.clear();
        indices.clear();
    }
    // A quad over `rect` showing `uv` (both origin bottom-left).
    void addQuad(Rect rect, Rect uv, Color32 color);
};

// Draws a mesh at its object, tinted by `color`.
class MeshRenderer : public Component {
public:
    ~MeshRenderer() override;

    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Texture> texture;    // none: white
    std::shared_ptr<Material> material;  // none: the default sprite material
    Color color = Color::white();
    int sortingLayer = 0;
    int sortingOrder = 0;

    void onEnable() override;
    void onDisable() override;
};

// A nine-sliced sprite over `rect`: the corners keep their size, the edges stretch along
// and the centre both ways. The sprite's borders (pixels) are scaled by `unitsPerPixel` into
// rect units, and shrunk in proportion when a pair is wider than the rect.
void addSlicedQuad(Mesh& mesh, const Sprite& sprite, Rect rect, Color32 color, float unitsPerPixel,
                   bool fillCenter = true);

// How a filled image reveals itself (the engine's numbering of methods and origins).
struct Fill {
    enum class Method { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
    Method method = Method::Radial360;
    // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial90 (the corner it turns
    // about): 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right. Radial180 (the edge it
    // turns about): 0 bottom, 1 left, 2 top, 3 right. Radial360 (where it starts): 0 bottom,
    // 1 right, 2 top, 3 left.
    int origin = 0;
    float amount = 1;  // 0..1 of the image shown
    bool clockwise = true;
};

// The part of the quad over `rect` (showing `uv`) that `fill` reveals; radial fills turn
// in the rect's own proportions, so half of a Radial360 fill is half of the rect.
void addFilledQuad(Mesh& mesh, Rect rect, Rect uv, Color32 color, const Fill& fill);

// Mesh fields in scene and template files: {"quad": [x, y, width, height]}, one white quad
// over that rectangle of the local xy plane showing the whole texture; null for none. A mesh
// that is not such a quad is written as null.
template <>
struct FieldCodec<std::shared_ptr<Mesh>> {
    static constexpr FieldKind kind = FieldKind::Reference;
    static std::shared_ptr<Mesh> read(const nlohmann::json& j, const ReferenceMap&);
    static nlohmann::json write(const std::shared_ptr<Mesh>& mesh, const ReferenceMap&);
};

}  // namespace tavrin
