/*
 * Turns a world into draw calls, one pass per camera and then one for the overlay. Each pass fills
 * the shared scratch list with world-space geometry (screen pixels for the overlay), and submit()
 * orders the items, merges neighbours of equal state and hands the result to the current device.
 * The list is reset at the start of each pass, so a pass must be submitted before the next begins.
 * The current device is a process-wide pointer that falls back to a device drawing nothing. At the
 * end are helpers that capture the screen and encode images as PNG.
 */
#include "engine/render/renderer.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/render/internal/draw_sources.h"
#include "engine/render/internal/scene_renderers.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/scene/world.h"
#include "engine/storage/storage.h"

namespace tavrin {

namespace {

// Lets the rest of the renderer run with no device open. Reads still return buffers of the full
// size, filled with zeros: a 4 by 2 texture gives 32 bytes.
class NullDevice final : public GraphicsDevice {
public:
    std::string description() const override { return "null"; }
    bool drawsPixels() const override { return false; }
    void draw(const RenderPass&) override {}
    void clear(const RenderTexture&, Color) override {}
    std::vector<std::uint8_t> readPixels(const RenderTexture& texture) override {
        return std::vector<std::uint8_t>(
            static_cast<std::size_t>(texture.width()) * texture.height() * 4, 0);
    }
    std::vector<std::uint8_t> readScreen() override {
        return std::vector<std::uint8_t>(
            static_cast<std::size_t>(screenWidth()) * screenHeight() * 4, 0);
    }
    bool supports(const Shader&) override { return true; }
};

NullDevice nullDevice;
// Not owning: a device removes itself from here when it is destroyed, and the pointer is not null
// at any time.
GraphicsDevice* currentDevice = &nullDevice;

// Leaves out depth and sorting values, which matter for the order but not for the draw itself, so
// sprites at different depths can share a call. Textures and materials are compared by address:
// two materials with equal settings do not merge.
bool sameState(const DrawState& a, const DrawState& b) {
    return a.texture == b.texture && a.material == b.material && a.clip == b.clip &&
           a.stencil == b.stencil;
}

// What a camera sees, for leaving out what it cannot. An orthographic view is tested as its
// box in the world (exact for a camera that is not rotated, a little generous for one that
// is); a perspective view in the camera's own space.
class ViewVolume {
public:
    explicit ViewVolume(const Camera& camera)
        : view_(camera.worldToCameraMatrix()),
          orthographic_(camera.orthographic),
          near_(camera.nearClipPlane),
          far_(camera.farClipPlane) {
        if (orthographic_) {
            // Takes the eight corners of the view, viewport 0 and 1 at the near and far planes,
            // into the world and grows the box around them.
            for (float x : {0.0f, 1.0f})
                for (float y : {0.0f, 1.0f})
                    for (float z : {near_, far_}) {
                        const Vector3 p = camera.viewportToWorldPoint({x, y, z});
                        low_ = {std::min(low_.x, p.x), std::min(low_.y, p.y),
                                std::min(low_.z, p.z)};
                        high_ = {std::max(high_.x, p.x), std::max(high_.y, p.y),
                                 std::max(high_.z, p.z)};
                    }
        } else {
            // A field of view of 90 degrees gives tan 45 = 1, so the view spans -1 to 1
            // vertically; an aspect of 1.5 makes that -1.5 to 1.5 horizontally.
            halfHeight_ = std::tan(camera.fieldOfView * 0.5f * kDeg2Rad);  // at distance 1
            halfWidth_ = halfHeight_ * camera.aspect();
        }
    }
    const Matrix4x4& view() const { return view_; }
    // Applies just the z row of the view matrix, whose elements are indexed column first. The
    // camera looks along negative z, so the sign is turned to make distances in front positive.
    float depthOf(Vector3 world) const {
        const auto& m = view_.m;
        return -(m[0][2] * world.x + m[1][2] * world.y + m[2][2] * world.z + m[3][2]);
    }

    // Whether any of the triangles over these world positions can be in view.
    bool sees(const Vertex* vertices, std::size_t count) const {
        // Needs at least one vertex, since the first one starts the bounds. Boxes that merely
        // touch count as seen.
        if (orthographic_) {
            Vector3 low = vertices[0].position, high = low;
            for (std::size_t i = 1; i < count; ++i) {
                const Vector3& p = vertices[i].position;
                low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
                high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
            }
            return high.x >= low_.x && low.x <= high_.x && high.y >= low_.y && low.y <= high_.y &&
                   high.z >= low_.z && low.z <= high_.z;
        }
        // Each point is divided by its distance, so x = 3 at distance 2 lands at 1.5 and can be
        // compared with the half width at distance 1.
        float nearest = 1e30f, farthest = -1e30f;
        float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
        for (std::size_t i = 0; i < count; ++i) {
            const Vector3 p = view_.multiplyPoint(vertices[i].position);
            const float d = -p.z;
            nearest = std::min(nearest, d);
            farthest = std::max(farthest, d);
            // On the plane at distance 1; only used when every point is in front.
            const float x = d > 0 ? p.x / d : p.x, y = d > 0 ? p.y / d : p.y;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
        if (farthest < near_ || nearest > far_) return false;
        // A point at or behind the camera has no usable projection, so such geometry is kept
        // without testing its sides.
        if (nearest < near_) return true;  // crosses the near plane
        // Compares the bounding rectangle of the points, which may keep a shape that just misses a
        // corner of the view.
        return maxX >= -halfWidth_ && minX <= halfWidth_ && maxY >= -halfHeight_ &&
               minY <= halfHeight_;
    }

private:
    Matrix4x4 view_;
    bool orthographic_;
    float near_, far_;
    // Starts inside out, so that the first corner sets both bounds.
    Vector3 low_{1e30f, 1e30f, 1e30f}, high_{-1e30f, -1e30f, -1e30f};  // orthographic box
    float halfWidth_ = 0, halfHeight_ = 0;                             // perspective
};

// Treats 255 as one and rounds to the nearest: 100 * 130 = 13000 gives 51, where plain division
// would give 50. Multiplying by 255 leaves a value unchanged.
std::uint8_t times(std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>((a * b + 127) / 255);
}

Color32 times(Color32 a, Color32 b) {
    return {times(a.r, b.r), times(a.g, b.g), times(a.b, b.b), times(a.a, b.a)};
}

// Maps (0, 0) to (-1, -1) and (width, height) to (1, 1); at width 800, x = 400 lands on 0. Both
// sizes are divisors and must not be zero.
Matrix4x4 pixelProjection(float width, float height) {
    Matrix4x4 p;
    p.m[0][0] = 2 / width;
    p.m[1][1] = 2 / height;
    p.m[2][2] = -1;
    p.m[3][0] = -1;
    p.m[3][1] = -1;
    return p;
}

}  // namespace

// Keeps the global pointer from outliving the device, even when a subclass has not stepped back
// itself.
GraphicsDevice::~GraphicsDevice() {
    stopBeingCurrent();
}

GraphicsDevice& GraphicsDevice::current() {
    return *currentDevice;
}

// The device that was current before is not remembered.
void GraphicsDevice::makeCurrent() {
    currentDevice = this;
}

// Does nothing when another device has taken over since, so closing an old device does not disturb
// the new one. Otherwise the null device follows.
void GraphicsDevice::stopBeingCurrent() {
    if (currentDevice == this) currentDevice = &nullDevice;
}

namespace {

// A compact copy of what the order depends on, so that sorting moves these instead of whole draw
// items.
struct SortKey {
    int layer, order;
    float depth;
    std::uint32_t item;  // also the order of addition
};

}  // namespace

// Buffers kept between passes to reuse their memory. A pass's spans point into them, so they must
// stay unchanged until the device has drawn.
struct Renderer::Scratch {
    DrawList list;
    Mesh mesh;  // one renderer's geometry while it is collected
    std::vector<SortKey> keys;
    std::vector<std::uint32_t> order;
    std::vector<std::uint32_t> indices;
    std::vector<DrawBatch> batches;
    std::map<float, std::shared_ptr<Material>> maskMaterials;  // by alpha cutoff

    // Makes one material per distinct cutoff and keeps it, so the returned pointer stays valid as
    // long as the scratch space. If the shader is missing, the empty entry remains and the next
    // call tries again.
    const Material* maskMaterial(float cutoff) {
        auto& material = maskMaterials[cutoff];
        if (!material) {
            auto shader = Shader::find("Hidden/SpriteMask");
            if (!shader) throw RenderError("the shader Hidden/SpriteMask is missing");
            material = std::make_shared<Material>(std::move(shader));
            material->setFloat("_Cutoff", cutoff);
        }
        return material.get();
    }
};

// Holds the world by reference, so the world must outlive the renderer.
Renderer::Renderer(World& world) : world_(world), scratch_(std::make_unique<Scratch>()) {}

// Defined here because destroying the unique_ptr needs the complete Scratch type.
Renderer::~Renderer() = default;

namespace {
std::optional<RenderStats> lastFrameStats;
}  // namespace

// submit() adds to the stats, so they start from zero here. They are published at the end: if a
// pass throws, lastFrame() still tells of the previous finished render.
void Renderer::render(RenderTexture* screen) {
    stats_ = {};
    for (Camera* camera : Camera::allCameras(world_)) drawCamera(*camera, screen);
    drawOverlay(screen);
    lastFrameStats = stats_;
}

std::optional<RenderStats> Renderer::lastFrame() {
    return lastFrameStats;
}

namespace {

// The reference of 1 pairs with the value the masks carry in drawCamera(); change both together.
// Without an interaction the default stencil is returned.
Stencil maskTest(SpriteMaskInteraction interaction) {
    Stencil stencil;
    if (interaction == SpriteMaskInteraction::None) return stencil;
    stencil.compare = interaction == SpriteMaskInteraction::VisibleInsideMask
                          ? Stencil::Compare::Equal
                          : Stencil::Compare::NotEqual;
    stencil.ref = 1;
    return stencil;
}

// A sprite's quad about its pivot, `size` units, mirrored as asked, in local space.
void spriteQuad(Vertex (&corners)[4], const Sprite& sprite, Vector2 size, bool flipX, bool flipY,
                Color32 color) {
    // The pivot is a fraction of the size: 0.25 of a width of 4 gives x from -1 to 3. Flipping
    // negates both ends, 1 to -3, which mirrors the quad about its pivot and leaves the pivot in
    // place.
    float x0 = -sprite.pivot.x * size.x, x1 = x0 + size.x;
    float y0 = -sprite.pivot.y * size.y, y1 = y0 + size.y;
    if (flipX) x0 = -x0, x1 = -x1;
    if (flipY) y0 = -y0, y1 = -y1;
    const Rect uv = sprite.uvRect();
    corners[0] = {{x0, y0, 0}, {uv.x, uv.y}, color};
    corners[1] = {{x0, y1, 0}, {uv.x, uv.y + uv.height}, color};
    corners[2] = {{x1, y1, 0}, {uv.x + uv.width, uv.y + uv.height}, color};
    corners[3] = {{x1, y0, 0}, {uv.x + uv.width, uv.y}, color};
}

}  // namespace

// Collects masks before everything else because sprites test the stencil that masks write.
// Listeners run last, after the camera's pass has been drawn.
void Renderer::drawCamera(Camera& camera, RenderTexture* screen) {
    Scratch& s = *scratch_;
    s.list.reset(&camera);
    const ViewVolume volume(camera);

    // Places a quad at `toWorld` and adds it when the camera can see it.
    auto addQuad = [&](DrawState& state, Vertex(&corners)[4], const Matrix4x4& toWorld) {
        // Moves the corners into world space in place, which is what both the visibility test and
        // the list expect.
        for (Vertex& v : corners) v.position = toWorld.multiplyPoint(v.position);
        if (!volume.sees(corners, 4)) return;
        // Depth is taken at the object's origin, the translation of its matrix, so the whole quad
        // sorts as one.
        state.depth = volume.depthOf({toWorld.m[3][0], toWorld.m[3][1], toWorld.m[3][2]});
        s.list.addQuad(state, corners);
    };
    // The same for the mesh in the scratch space.
    auto addMesh = [&](DrawState& state, const Matrix4x4& toWorld) {
        // Overwrites the scratch mesh, so each renderer must fill it anew before calling this.
        for (Vertex& v : s.mesh.vertices) v.position = toWorld.multiplyPoint(v.position);
        // The empty check comes first because sees() reads the first vertex.
        if (s.mesh.vertices.empty() || !volume.sees(s.mesh.vertices.data(), s.mesh.vertices.size()))
            return;
        state.depth = volume.depthOf({toWorld.m[3][0], toWorld.m[3][1], toWorld.m[3][2]});
        s.list.add(state, s.mesh.vertices, s.mesh.indices);
    };

    internal::enabledSpriteMasks().forEach(world_, [&](SpriteMask& mask) {
        if (!mask.sprite || !camera.drawsLayer(mask.gameObject().layer())) return;
        DrawState state;
        state.texture = mask.sprite->texture.get();
        state.material = s.maskMaterial(mask.alphaCutoff);
        // Passes whatever the stencil holds and replaces it with 1, the value maskTest() compares
        // with.
        state.stencil = {Stencil::Compare::Always, Stencil::Op::Replace, 1, 0xFF, 0xFF, false};
        Vertex corners[4];
        // Converts pixels to units: 64 pixels at 100 per unit make 0.64.
        spriteQuad(corners, *mask.sprite, mask.sprite->rect.size() / mask.sprite->pixelsPerUnit,
                   false, false, {});
        addQuad(state, corners, mask.transform().localToWorldMatrix());
    });
    // Marks where the masks end in the list, so it must be read before anything else is added.
    // Masks out of view were not added and do not count.
    const std::size_t masks = s.list.items().size();

    internal::enabledSpriteRenderers().forEach(world_, [&](SpriteRenderer& renderer) {
        if (!renderer.sprite || !camera.drawsLayer(renderer.gameObject().layer())) return;
        const Sprite& sprite = *renderer.sprite;
        DrawState state;
        state.texture = sprite.texture.get();
        state.material = renderer.material.get();
        state.sortingLayer = renderer.sortingLayer;
        state.sortingOrder = renderer.sortingOrder;
        state.stencil = maskTest(renderer.maskInteraction);
        const Vector2 size = renderer.drawnSize();
        const Color32 color = Color32::from(renderer.color);
        // A simple sprite is a single quad; other modes continue below with the sliced mesh.
        if (renderer.drawMode == SpriteDrawMode::Simple) {
            Vertex corners[4];
            spriteQuad(corners, sprite, size, renderer.flipX, renderer.flipY, color);
            addQuad(state, corners, renderer.transform().localToWorldMatrix());
            return;
        }
        // The mesh may still hold the previous renderer's vertices.
        s.mesh.clear();
        addSlicedQuad(s.mesh, sprite,
                      {-sprite.pivot.x * size.x, -sprite.pivot.y * size.y, size.x, size.y}, color,
                      1 / sprite.pixelsPerUnit);
        // Mirrors about the local origin, where the pivot lies, so this has to happen before the
        // move to world space.
        for (Vertex& v : s.mesh.vertices) {
            if (renderer.flipX) v.position.x = -v.position.x;
            if (renderer.flipY) v.position.y = -v.position.y;
        }
        addMesh(state, renderer.transform().localToWorldMatrix());
    });

    internal::enabledMeshRenderers().forEach(world_, [&](MeshRenderer& renderer) {
        if (!renderer.mesh || !camera.drawsLayer(renderer.gameObject().layer())) return;
        DrawState state;
        state.texture = renderer.texture.get();
        state.material = renderer.material.get();
        state.sortingLayer = renderer.sortingLayer;
        state.sortingOrder = renderer.sortingOrder;
        // Works on a copy, since tinting and placing the vertices would otherwise alter the
        // renderer's own mesh.
        s.mesh = *renderer.mesh;
        const Color32 tint = Color32::from(renderer.color);
        for (Vertex& v : s.mesh.vertices) v.color = times(v.color, tint);
        addMesh(state, renderer.transform().localToWorldMatrix());
    });

    // Sources write to the list directly, without the visibility test above, and their items are
    // sorted together with the sprites and meshes.
    for (DrawSource* source : internal::drawSourcesOf(world_)) source->collect(camera, s.list);

    RenderPass pass;
    // The camera's own texture takes precedence over the one passed to render().
    pass.target = camera.targetTexture ? camera.targetTexture.get() : screen;
    pass.viewport = camera.pixelRect();
    pass.clearFlags = camera.clearFlags;
    pass.background = camera.backgroundColor;
    // The view applies first, then the projection. Vertices are already in world space, so no
    // object matrix is needed.
    pass.viewProjection = camera.projectionMatrix() * volume.view();
    submit(pass, masks);

    // By position: a listener may add components to the camera's object.
    const auto& components = camera.gameObject().components();
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component* component = components[i].get();
        auto* listener = dynamic_cast<CameraRenderListener*>(component);
        if (!listener || !component->isActiveAndEnabled()) continue;
        // A listener that throws is reported to the world, and the remaining listeners and cameras
        // still get their turn.
        try {
            listener->onPostRender(camera);
        } catch (...) {
            world_.reportError(std::current_exception());
        }
    }
}

void Renderer::drawOverlay(RenderTexture* screen) {
    Scratch& s = *scratch_;
    s.list.reset(nullptr);
    for (DrawSource* source : internal::drawSourcesOf(world_)) source->collectOverlay(s.list);
    // With nothing collected there is no pass at all, so the overlay does not show in the stats.
    if (s.list.items().empty()) return;
    RenderPass pass;
    pass.target = screen;
    const float width =
        static_cast<float>(screen ? screen->width() : GraphicsDevice::current().screenWidth());
    const float height =
        static_cast<float>(screen ? screen->height() : GraphicsDevice::current().screenHeight());
    pass.viewport = {0, 0, width, height};
    // The overlay goes on top of what the cameras drew, so the colour must stay.
    pass.clearFlags = CameraClearFlags::Nothing;
    pass.viewProjection = pixelProjection(width, height);
    // With no masks here, zero lets all items be sorted.
    submit(pass, 0);
}

// Items before unsortedFrom keep their order and come first; the rest are sorted. Then the indices
// are rewritten in that order and split into batches.
void Renderer::submit(RenderPass& pass, std::size_t unsortedFrom) {
    Scratch& s = *scratch_;
    const auto& items = s.list.items();
    // Masks first, in the order they came; the rest by their sort keys.
    s.keys.clear();
    for (std::uint32_t i = static_cast<std::uint32_t>(unsortedFrom); i < items.size(); ++i) {
        const DrawState& state = items[i].state;
        s.keys.push_back({state.sortingLayer, state.sortingOrder, state.depth, i});
    }
    // Within one layer and order, farther items go first so nearer ones cover them: depth 10 is
    // drawn before depth 3. The item number settles ties, since std::sort does not keep equal
    // elements in order.
    std::sort(s.keys.begin(), s.keys.end(), [](const SortKey& x, const SortKey& y) {
        if (x.layer != y.layer) return x.layer < y.layer;
        if (x.order != y.order) return x.order < y.order;
        if (x.depth != y.depth) return x.depth > y.depth;
        return x.item < y.item;
    });
    s.order.clear();
    for (std::uint32_t i = 0; i < unsortedFrom; ++i) s.order.push_back(i);
    for (const SortKey& key : s.keys) s.order.push_back(key.item);

    s.indices.clear();
    s.batches.clear();
    const auto& listIndices = s.list.indices();
    for (std::uint32_t index : s.order) {
        const DrawList::Item& item = items[index];
        // An item without indices would otherwise split two neighbours that can merge.
        if (item.indexCount == 0) continue;
        // Looks just at the last batch: states A, A, B, A give three batches, because joining the
        // last A to the first would draw it before B.
        if (s.batches.empty() || !sameState(s.batches.back().state, item.state))
            s.batches.push_back({item.state, static_cast<std::uint32_t>(s.indices.size()), 0});
        // List indices count from the item's own first vertex: with firstVertex 8, indices 0, 1, 2
        // become 8, 9, 10.
        for (std::uint32_t k = 0; k < item.indexCount; ++k)
            s.indices.push_back(item.firstVertex + listIndices[item.firstIndex + k]);
        s.batches.back().indexCount += item.indexCount;
    }

    pass.time = world_.time().time;
    // These are views, not copies, and the next pass overwrites what they point to, so a device
    // must not keep them after draw() returns.
    pass.vertices = s.list.vertices();
    pass.indices = s.indices;
    pass.batches = s.batches;
    GraphicsDevice::current().draw(pass);
    // A camera that sees nothing still counts as a pass, as its viewport may need clearing. The
    // item count includes masks and items without indices.
    ++stats_.passes;
    stats_.items += static_cast<int>(items.size());
    stats_.drawCalls += static_cast<int>(s.batches.size());
    stats_.vertices += static_cast<int>(s.list.vertices().size());
}

// Uses a renderer of its own, so the caller's stats() stay untouched, though lastFrame() then
// reports this render. Cameras with a target texture still draw into that instead.
std::shared_ptr<Texture> captureScreen(World& world) {
    auto target = RenderTexture::create(Screen::width(), Screen::height());
    Renderer renderer(world);
    renderer.render(target.get());
    return target->readPixels();
}

std::string encodePng(Texture& image) {
    const auto& pixels = image.pixels();
    std::string out;
    // Captures nothing, so it converts to the plain function pointer the encoder takes; the output
    // string travels through the context pointer.
    const auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                   static_cast<std::size_t>(size));
    };
    // Pixels are four bytes each with no padding between rows, hence a stride of four times the
    // width. A result of zero means failure.
    if (!stbi_write_png_to_func(append, &out, image.width(), image.height(), 4, pixels.data(),
                                image.width() * 4))
        throw RenderError("image " + image.name() + " does not encode as PNG");
    return out;
}

void writePng(Texture& image, const std::filesystem::path& path) {
    // Encoding comes before the write, so an image that does not encode leaves the file system
    // untouched. That error passes on as it is, while storage errors are rethrown with the path.
    const std::string png = encodePng(image);
    try {
        storage::writeAtomic(path.string(), png);
    } catch (const std::exception& e) {
        throw RenderError("cannot write " + path.string() + ": " + e.what());
    }
}

}  // namespace tavrin
