#pragma once
// Textures, render textures, sprites, sprite atlases and the components that show a sprite
// (a sprite renderer and a sprite mask in the scene, an image in the UI). Textures keep their
// encoded image and decode pixels only when something asks for them; the graphics device
// keeps its own copy (renderer.h).
//
// In scene and template files a sprite field is written {"atlas": "<atlas address>",
// "sprite": "<sprite name>"} (or null) and is resolved against the live atlases when the file
// is read (see SpriteAtlas::findSprite).
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/math.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace tavrin {

class RenderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Material;

// The graphics device's copy of a texture, render target or shader (see renderer.h). The
// owner keeps it and releases it with itself; deleting it frees what the device holds.
class DeviceObject {
public:
    virtual ~DeviceObject() = default;
};

enum class TextureWrap { Clamp, Repeat };
enum class TextureFilter { Point, Bilinear };

class Texture {
public:
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // A texture from an encoded image (PNG, or any format stb_image reads). The header is
    // read now for the size; pixels are decoded on first use. Throws RenderError when the
    // bytes are not an image.
    static std::shared_ptr<Texture> fromEncoded(std::string name, std::string encoded);
    // A texture from RGBA pixels, 8 bits per channel, rows from the top. Throws RenderError
    // when the size is not positive or does not match the pixels.
    static std::shared_ptr<Texture> fromPixels(std::string name, int width, int height,
                                               std::vector<std::uint8_t> rgba);

    const std::string& name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }
    TextureWrap wrapMode = TextureWrap::Clamp;
    TextureFilter filterMode = TextureFilter::Bilinear;

    // RGBA, 8 bits per channel, rows from the top; decoded now if they are not in memory.
    // Throws RenderError when the image does not decode, and for a render texture (whose
    // pixels live on the device: see RenderTexture::readPixels).
    const std::vector<std::uint8_t>& pixels();
    bool pixelsLoaded() const { return !pixels_.empty(); }
    // Pixels to change in place; the device takes the new content on next use. An encoded
    // image is decoded first, and its edited pixels replace the encoded image.
    std::vector<std::uint8_t>& editPixels();
    // Frees the device's copy and, for an encoded image, the decoded pixels (size and
    // encoded image stay; pixels() decodes them again). Pixels that are the texture's only
    // copy (made or edited as pixels) stay. Safe for a texture in use anywhere: the next
    // draw uploads it again.
    void unload();

    // For the graphics device: its copy of the texture, and the content revision that copy
    // must match (bumped by editPixels).
    DeviceObject* deviceObject() const { return deviceObject_.get(); }
    void setDeviceObject(std::unique_ptr<DeviceObject> object) const {
        deviceObject_ = std::move(object);
    }
    std::uint64_t revision() const { return revision_; }
    virtual bool isRenderTarget() const { return false; }

protected:
    Texture() = default;
    std::string name_;
    int width_ = 0, height_ = 0;

private:
    std::string encoded_;
    std::vector<std::uint8_t> pixels_;
    std::uint64_t revision_ = 0;
    mutable std::unique_ptr<DeviceObject> deviceObject_;
};

enum class RenderTextureFormat { RGBA8, RGBAHalf };

// A texture that cameras draw into, and that other draws can then sample.
class RenderTexture : public Texture {
public:
    // Throws RenderError unless the size is positive and antiAliasing (samples per pixel) is
    // 1, 2, 4 or 8. The device creates its storage on first use.
    static std::shared_ptr<RenderTexture> create(
        int width, int height, RenderTextureFormat format = RenderTextureFormat::RGBA8,
        int antiAliasing = 1);

    RenderTextureFormat format() const { return format_; }
    int antiAliasing() const { return antiAliasing_; }
    bool isRenderTarget() const override { return true; }

    // A CPU copy of what has been drawn (multisampled content resolved first): RGBA, 8 bits
    // per channel, rows from the top. Through the current graphics device; the null device
    // has drawn nothing and gives transparent black.
    std::shared_ptr<Texture> readPixels() const;
    // Clears its colour to `color`, and its depth and stencil, through the current device.
    void clear(Color color) const;
    // Frees the device's storage and its content; the next use creates it again, cleared.
    void release() { unload(); }

private:
    RenderTexture() = default;
    RenderTextureFormat format_ = RenderTextureFormat::RGBA8;
    int antiAliasing_ = 1;
};

struct Sprite {
    std::string name;
    std::string atlas;  // address of the atlas it belongs to; empty for none
    std::shared_ptr<Texture> texture;
    Rect rect;                  // in texture pixels, origin at the bottom-left
    Vector2 pivot{0.5f, 0.5f};  // relative to the rect, (0, 0) = bottom-left
    float pixelsPerUnit = 100.0f;
    Vector4 border;  // nine-slice borders in pixels: left, bottom, right, top

    // The rect in texture coordinates (0..1, origin at the bottom-left); the whole texture
    // for a sprite without one.
    Rect uvRect() const;
    // Drops the pixels of the sprite's texture from memory.
    void unload() const {
        if (texture) texture->unload();
    }
};

class SpriteAtlas {
public:
    // An atlas under `address`; findSprite sees it for as long as it lives.
    static std::shared_ptr<SpriteAtlas> create(std::string address,
                                               std::vector<std::shared_ptr<Sprite>> sprites);
    ~SpriteAtlas();
    SpriteAtlas(const SpriteAtlas&) = delete;
    SpriteAtlas& operator=(const SpriteAtlas&) = delete;

    const std::string& address() const { return address_; }
    // The sprite of that name, or nullptr when the atlas has none.
    std::shared_ptr<Sprite> getSprite(std::string_view name) const;
    const std::vector<std::shared_ptr<Sprite>>& sprites() const { return sprites_; }
    // The distinct textures of the sprites, in first-use order.
    std::vector<std::shared_ptr<Texture>> textures() const;

    // The named sprite of the most recently created live atlas with that address, or nullptr.
    static std::shared_ptr<Sprite> findSprite(std::string_view atlas, std::string_view sprite);

private:
    SpriteAtlas() = default;
    std::string address_;
    std::vector<std::shared_ptr<Sprite>> sprites_;
};

// How a sprite renderer sizes its sprite (the engine's numbering).
enum class SpriteDrawMode { Simple = 0, Sliced = 1 };
// Whether a sprite renderer shows only inside, or only outside, the sprite masks.
enum class SpriteMaskInteraction { None = 0, VisibleInsideMask = 1, VisibleOutsideMask = 2 };

// Shows a sprite in the scene, centred on its pivot at the object's position.
class SpriteRenderer : public Component {
public:
    ~SpriteRenderer() override;

    std::shared_ptr<Sprite> sprite;
    Color color = Color::white();
    bool flipX = false, flipY = false;  // mirrored about the pivot
    int sortingLayer = 0;               // the sorting layer's value: higher draws later
    int sortingOrder = 0;
    SpriteDrawMode drawMode = SpriteDrawMode::Simple;
    Vector2 size{1, 1};  // the drawn size in world units when sliced
    SpriteMaskInteraction maskInteraction = SpriteMaskInteraction::None;
    std::shared_ptr<Material> material;  // none: the default sprite material

    // The size it is drawn at, in world units before the object's scale: the sprite's own
    // (its rect over pixels per unit; nothing without a sprite) or, when sliced, `size`.
    Vector2 drawnSize() const;
    // The world-space box around what it draws (flips and the object's transform included);
    // without a sprite, an empty box at the object's position.
    Bounds bounds() const;

    void onEnable() override;
    void onDisable() override;
};

// Cuts the shape of its sprite (pixels above the alpha cutoff) out of the view; sprite
// renderers of the same camera that interact with masks show only inside (or outside) the
// union of the enabled masks.
class SpriteMask : public Component {
public:
    ~SpriteMask() override;

    std::shared_ptr<Sprite> sprite;
    float alphaCutoff = 0.2f;

    void onEnable() override;
    void onDisable() override;
};

// Sprite fields in scene and template files (see the top of this file). A reference to a
// sprite that no live atlas holds reads as none, with a warning; a sprite of no atlas is
// written as null.
template <>
struct FieldCodec<std::shared_ptr<Sprite>> {
    static constexpr FieldKind kind = FieldKind::Reference;
    static std::shared_ptr<Sprite> read(const nlohmann::json& j, const ReferenceMap&);
    static nlohmann::json write(const std::shared_ptr<Sprite>& sprite, const ReferenceMap&);
};

// Texture fields in scene and template files: a built-in texture by name ("white", "black",
// "grey" or "clear", see material.h), or the texture a sprite lies on, named by that sprite
// ({"atlas": ..., "sprite": ...}, so that the atlas is a dependency of the file); null for
// none. A texture of no live atlas and no built-in one is written as null.
template <>
struct FieldCodec<std::shared_ptr<Texture>> {
    static constexpr FieldKind kind = FieldKind::Reference;
    static std::shared_ptr<Texture> read(const nlohmann::json& j, const ReferenceMap&);
    static nlohmann::json write(const std::shared_ptr<Texture>& texture, const ReferenceMap&);
};

// Registers SpriteRenderer (its fields, the material by asset name), SpriteMask, Camera (all
// settings but the target texture) and MeshRenderer (its sorting).
void registerRenderTypes(ComponentRegistry& registry);

}  // namespace tavrin
