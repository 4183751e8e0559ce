#pragma once
// How modules draw: a DrawSource registered for a world is asked once per camera per frame
// to add draw items (triangles with a texture, a material and a sort position) to a DrawList.
// The renderer sorts them together with the scene's sprite and mesh renderers, merges
// neighbours that share texture, material, clip rectangle and stencil into one draw call, and
// draws them into the camera's target.
//
// Sort order within one camera: sorting layer, then order in layer, then farther depth first,
// then the order in which items were added. A source that must keep its own order (the UI in
// hierarchy order) gives its items one sorting position and adds them in that order.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/base/math.h"

namespace tavrin {

class Camera;
class Material;
struct Mesh;
class Texture;
class World;

struct Color32 {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    friend bool operator==(Color32, Color32) = default;
    // Each channel clamped to 0..1 and rounded to the nearest of 256 steps.
    static Color32 from(Color c);
};

struct Vertex {
    Vector3 position;  // world space (pixels, origin bottom-left, for overlay items)
    Vector2 uv;
    Color32 color;
    friend bool operator==(const Vertex&, const Vertex&) = default;
};

// Stencil use of an item: compare the stored value with `ref` (through `readMask`), and where
// the test passes draw the item (unless `writeColor` is off) and apply `pass`.
struct Stencil {
    enum class Compare : std::uint8_t { Always, Equal, NotEqual, LessEqual, GreaterEqual };
    enum class Op : std::uint8_t { Keep, Replace, Increment, Decrement, Zero };
    Compare compare = Compare::Always;
    Op pass = Op::Keep;
    std::uint8_t ref = 0;
    std::uint8_t readMask = 0xFF;
    std::uint8_t writeMask = 0xFF;
    bool writeColor = true;
    friend bool operator==(const Stencil&, const Stencil&) = default;
};

// Everything about an item but its triangles. Texture and material must live until the frame
// has been drawn.
struct DrawState {
    const Texture* texture = nullptr;    // the main texture; none samples white
    const Material* material = nullptr;  // none: the default sprite and UI material
    int sortingLayer = 0;                // the sorting layer's value: higher draws later
    int sortingOrder = 0;
    float depth = 0;           // distance in front of the camera: farther draws first
    std::optional<Rect> clip;  // draw only inside this rectangle of target pixels
    Stencil stencil;
};

class DrawList {
public:
    struct Item {
        DrawState state;
        std::uint32_t firstVertex, vertexCount, firstIndex, indexCount;
        std::uint32_t sequence;  // order of addition, the last sort key
    };

    // The camera the items are for; nullptr while collecting the screen overlay.
    const Camera* camera() const { return camera_; }

    // Adds one item: triangles as index triples counted from the item's first vertex.
    // Throws RenderError when an index points past the vertices or the count is not a
    // multiple of 3.
    void add(const DrawState& state, std::span<const Vertex> vertices,
             std::span<const std::uint16_t> indices);
    // A mesh in local space, placed by `toWorld`.
    void add(const DrawState& state, const Mesh& mesh, const Matrix4x4& toWorld);
    // A quad from corners in order bottom-left, top-left, top-right, bottom-right.
    void addQuad(const DrawState& state, const Vertex (&corners)[4]);

    const std::vector<Item>& items() const { return items_; }
    const std::vector<Vertex>& vertices() const { return vertices_; }
    const std::vector<std::uint16_t>& indices() const { return indices_; }
    // Forgets the items and starts collecting for another camera.
    void reset(const Camera* camera);

private:
    const Camera* camera_ = nullptr;
    std::vector<Item> items_;
    std::vector<Vertex> vertices_;
    std::vector<std::uint16_t> indices_;
};

class DrawSource {
public:
    virtual ~DrawSource() = default;
    // Adds what the source shows to this camera (it decides, for instance by the camera's
    // culling mask, whether it shows anything).
    virtual void collect(const Camera& camera, DrawList& list) = 0;
    // Adds what it draws over every camera onto the screen, in screen pixels.
    virtual void collectOverlay(DrawList& /*list*/) {}
};

// A source draws for a world from when it is added until it is removed (a component adds
// itself in onEnable and removes itself in onDisable). Adding twice has no further effect.
void addDrawSource(const World& world, DrawSource& source);
void removeDrawSource(DrawSource& source);

}  // namespace tavrin
