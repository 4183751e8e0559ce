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

class NullDevice final : public GraphicsDevice {
public:
    std::string description() const override { return "null"; }
    bool drawsPixels() const override { return false; }
    void draw(const RenderPass&) override {}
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
GraphicsDevice* currentDevice = &nullDevice;

bool sameState(const DrawState& a, const DrawState& b) {
    return a.texture == b.texture && a.material == b.material && a.clip == b.clip &&
           a.stencil == b.stencil;
}

Vector3 apply(const Matrix4x4& m, Vector3 p) {
    return m.multiplyPoint(p);
}

// Camera-space corners (the camera looks down -z) against the view volume.
bool inView(const Camera& camera, const std::vector<Vector3>& corners) {
    const int count = static_cast<int>(corners.size());
    float nearest = -corners[0].z, farthest = nearest;
    for (int i = 1; i < count; ++i) {
        nearest = std::min(nearest, -corners[i].z);
        farthest = std::max(farthest, -corners[i].z);
    }
    if (farthest < camera.nearClipPlane || nearest > camera.farClipPlane) return false;
    const float aspect = camera.aspect();
    float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
    if (camera.orthographic) {
        for (int i = 0; i < count; ++i) {
            minX = std::min(minX, corners[i].x);
            maxX = std::max(maxX, corners[i].x);
            minY = std::min(minY, corners[i].y);
            maxY = std::max(maxY, corners[i].y);
        }
        const float halfHeight = camera.orthographicSize, halfWidth = halfHeight * aspect;
        return maxX >= -halfWidth && minX <= halfWidth && maxY >= -halfHeight && minY <= halfHeight;
    }
    if (nearest < camera.nearClipPlane) return true;  // crosses the near plane: keep it
    const float tanHalf = std::tan(camera.fieldOfView * 0.5f * kDeg2Rad);
    for (int i = 0; i < count; ++i) {
        const float d = -corners[i].z;
        const float x = corners[i].x / (d * tanHalf * aspect), y = corners[i].y / (d * tanHalf);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    return maxX >= -1 && minX <= 1 && maxY >= -1 && minY <= 1;
}

std::uint8_t times(std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>((a * b + 127) / 255);
}

Color32 times(Color32 a, Color32 b) {
    return {times(a.r, b.r), times(a.g, b.g), times(a.b, b.b), times(a.a, b.a)};
}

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

GraphicsDevice::~GraphicsDevice() {
    stopBeingCurrent();
}

GraphicsDevice& GraphicsDevice::current() {
    return *currentDevice;
}

void GraphicsDevice::makeCurrent() {
    currentDevice = this;
}

void GraphicsDevice::stopBeingCurrent() {
    if (currentDevice == this) currentDevice = &nullDevice;
}

struct Renderer::Scratch {
    DrawList list;
    Mesh mesh;  // one renderer's geometry while it is collected
    std::vector<std::uint32_t> order;
    std::vector<std::uint32_t> indices;
    std::vector<DrawBatch> batches;
    std::vector<Vector3> cameraSpace;
    std::map<float, std::shared_ptr<Material>> maskMaterials;  // by alpha cutoff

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

Renderer::Renderer(World& world) : world_(world), scratch_(std::make_unique<Scratch>()) {}

Renderer::~Renderer() = default;

void Renderer::render(RenderTexture* screen) {
    stats_ = {};
    for (Camera* camera : Camera::allCameras(world_)) drawCamera(*camera, screen);
    drawOverlay(screen);
}

namespace {

// The quad (or nine slices) of a sprite about its pivot, in local space, flipped as asked.
void spriteGeometry(Mesh& mesh, const Sprite& sprite, Vector2 size, bool sliced, bool flipX,
                    bool flipY, Color32 color) {
    mesh.clear();
    const Rect local{-sprite.pivot.x * size.x, -sprite.pivot.y * size.y, size.x, size.y};
    if (sliced)
        addSlicedQuad(mesh, sprite, local, color, 1 / sprite.pixelsPerUnit);
    else
        mesh.addQuad(local, sprite.uvRect(), color);
    if (flipX || flipY)
        for (Vertex& v : mesh.vertices) {
            if (flipX) v.position.x = -v.position.x;
            if (flipY) v.position.y = -v.position.y;
        }
}

}  // namespace

void Renderer::drawCamera(const Camera& camera, RenderTexture* screen) {
    Scratch& s = *scratch_;
    s.list.reset(&camera);
    const Matrix4x4 view = camera.worldToCameraMatrix();

    // Adds the mesh of one renderer at `toWorld` when some of it is in view.
    auto addMesh = [&](const DrawState& state, const Matrix4x4& toWorld) {
        const Matrix4x4 toCamera = view * toWorld;
        if (s.mesh.vertices.empty()) return;
        s.cameraSpace.clear();
        for (const Vertex& v : s.mesh.vertices)
            s.cameraSpace.push_back(apply(toCamera, v.position));
        if (!inView(camera, s.cameraSpace)) return;
        for (Vertex& v : s.mesh.vertices) v.position = apply(toWorld, v.position);
        DrawState placed = state;
        placed.depth = -apply(toCamera, {0, 0, 0}).z;
        s.list.add(placed, s.mesh.vertices, s.mesh.indices);
    };

    internal::enabledSpriteMasks().forEach(world_, [&](SpriteMask& mask) {
        if (!mask.sprite || !camera.drawsLayer(mask.gameObject().layer())) return;
        DrawState state;
        state.texture = mask.sprite->texture.get();
        state.material = s.maskMaterial(mask.alphaCutoff);
        state.stencil = {Stencil::Compare::Always, Stencil::Op::Replace, 1, 0xFF, 0xFF, false};
        spriteGeometry(s.mesh, *mask.sprite, mask.sprite->rect.size() / mask.sprite->pixelsPerUnit,
                       false, false, false, {});
        addMesh(state, mask.transform().localToWorldMatrix());
    });
    const std::size_t masks = s.list.items().size();

    internal::enabledSpriteRenderers().forEach(world_, [&](SpriteRenderer& renderer) {
        if (!renderer.sprite || !camera.drawsLayer(renderer.gameObject().layer())) return;
        DrawState state;
        state.texture = renderer.sprite->texture.get();
        state.material = renderer.material.get();
        state.sortingLayer = renderer.sortingLayer;
        state.sortingOrder = renderer.sortingOrder;
        if (renderer.maskInteraction != SpriteMaskInteraction::None)
            state.stencil.compare =
                renderer.maskInteraction == SpriteMaskInteraction::VisibleInsideMask
                    ? Stencil::Compare::Equal
                    : Stencil::Compare::NotEqual;
        state.stencil.ref = 1;
        spriteGeometry(s.mesh, *renderer.sprite, renderer.drawnSize(),
                       renderer.drawMode == SpriteDrawMode::Sliced, renderer.flipX, renderer.flipY,
                       Color32::from(renderer.color));
        addMesh(state, renderer.transform().localToWorldMatrix());
    });

    internal::enabledMeshRenderers().forEach(world_, [&](MeshRenderer& renderer) {
        if (!renderer.mesh || !camera.drawsLayer(renderer.gameObject().layer())) return;
        DrawState state;
        state.texture = renderer.texture.get();
        state.material = renderer.material.get();
        state.sortingLayer = renderer.sortingLayer;
        state.sortingOrder = renderer.sortingOrder;
        s.mesh = *renderer.mesh;
        const Color32 tint = Color32::from(renderer.color);
        for (Vertex& v : s.mesh.vertices) v.color = times(v.color, tint);
        addMesh(state, renderer.transform().localToWorldMatrix());
    });

    for (DrawSource* source : internal::drawSourcesOf(world_)) source->collect(camera, s.list);

    RenderPass pass;
    pass.target = camera.targetTexture ? camera.targetTexture.get() : screen;
    pass.viewport = camera.pixelRect();
    pass.clearFlags = camera.clearFlags;
    pass.background = camera.backgroundColor;
    pass.viewProjection = camera.projectionMatrix() * view;
    submit(pass, masks);
}

void Renderer::drawOverlay(RenderTexture* screen) {
    Scratch& s = *scratch_;
    s.list.reset(nullptr);
    for (DrawSource* source : internal::drawSourcesOf(world_)) source->collectOverlay(s.list);
    if (s.list.items().empty()) return;
    RenderPass pass;
    pass.target = screen;
    const float width =
        static_cast<float>(screen ? screen->width() : GraphicsDevice::current().screenWidth());
    const float height =
        static_cast<float>(screen ? screen->height() : GraphicsDevice::current().screenHeight());
    pass.viewport = {0, 0, width, height};
    pass.clearFlags = CameraClearFlags::Nothing;
    pass.viewProjection = pixelProjection(width, height);
    submit(pass, 0);
}

void Renderer::submit(RenderPass& pass, std::size_t unsortedFrom) {
    Scratch& s = *scratch_;
    const auto& items = s.list.items();
    s.order.resize(items.size());
    for (std::uint32_t i = 0; i < items.size(); ++i) s.order[i] = i;
    std::sort(s.order.begin() + static_cast<std::ptrdiff_t>(unsortedFrom), s.order.end(),
              [&](std::uint32_t a, std::uint32_t b) {
                  const DrawState& x = items[a].state;
                  const DrawState& y = items[b].state;
                  if (x.sortingLayer != y.sortingLayer) return x.sortingLayer < y.sortingLayer;
                  if (x.sortingOrder != y.sortingOrder) return x.sortingOrder < y.sortingOrder;
                  if (x.depth != y.depth) return x.depth > y.depth;
                  return items[a].sequence < items[b].sequence;
              });

    s.indices.clear();
    s.batches.clear();
    const auto& listIndices = s.list.indices();
    for (std::uint32_t index : s.order) {
        const DrawList::Item& item = items[index];
        if (item.indexCount == 0) continue;
        if (s.batches.empty() || !sameState(s.batches.back().state, item.state))
            s.batches.push_back({item.state, static_cast<std::uint32_t>(s.indices.size()), 0});
        for (std::uint32_t k = 0; k < item.indexCount; ++k)
            s.indices.push_back(item.firstVertex + listIndices[item.firstIndex + k]);
        s.batches.back().indexCount += item.indexCount;
    }

    pass.time = world_.time().time;
    pass.vertices = s.list.vertices();
    pass.indices = s.indices;
    pass.batches = s.batches;
    GraphicsDevice::current().draw(pass);
    ++stats_.passes;
    stats_.items += static_cast<int>(items.size());
    stats_.drawCalls += static_cast<int>(s.batches.size());
    stats_.vertices += static_cast<int>(s.list.vertices().size());
}

std::shared_ptr<Texture> captureScreen(World& world) {
    auto target = RenderTexture::create(Screen::width(), Screen::height());
    Renderer renderer(world);
    renderer.render(target.get());
    return target->readPixels();
}

std::string encodePng(Texture& image) {
    const auto& pixels = image.pixels();
    std::string out;
    const auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                   static_cast<std::size_t>(size));
    };
    if (!stbi_write_png_to_func(append, &out, image.width(), image.height(), 4, pixels.data(),
                                image.width() * 4))
        throw RenderError("image " + image.name() + " does not encode as PNG");
    return out;
}

void writePng(Texture& image, const std::filesystem::path& path) {
    const std::string png = encodePng(image);
    try {
        storage::writeAtomic(path.string(), png);
    } catch (const std::exception& e) {
        throw RenderError("cannot write " + path.string() + ": " + e.what());
    }
}

}  // namespace tavrin
