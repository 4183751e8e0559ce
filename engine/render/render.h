#pragma once
// Textures, sprites, sprite atlases and the components that show a sprite (a sprite renderer
// in the scene, an image in the UI). There is no rasteriser yet: textures keep their encoded
// image and decode pixels only when something asks for them.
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

class Texture {
public:
    // A texture from an encoded image (PNG, or any format stb_image reads). The header is
    // read now for the size; pixels are decoded on first use. Throws RenderError when the
    // bytes are not an image.
    static std::shared_ptr<Texture> fromEncoded(std::string name, std::string encoded);

    const std::string& name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // RGBA, 8 bits per channel, rows from the top; decoded now if they are not in memory.
    // Throws RenderError when the image does not decode.
    const std::vector<std::uint8_t>& pixels();
    bool pixelsLoaded() const { return !pixels_.empty(); }
    // Drops the decoded pixels from memory (size and encoded image stay); pixels() decodes
    // them again.
    void unload();

private:
    Texture() = default;
    std::string name_;
    std::string encoded_;
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> pixels_;
};

enum class RenderTextureFormat { RGBA8, RGBAHalf };

// A texture that cameras draw into.
class RenderTexture {
public:
    // Throws RenderError unless the size is positive and antiAliasing (samples per pixel) is
    // 1, 2, 4 or 8.
    static std::shared_ptr<RenderTexture> create(
        int width, int height, RenderTextureFormat format = RenderTextureFormat::RGBA8,
        int antiAliasing = 1);

    int width() const { return width_; }
    int height() const { return height_; }
    RenderTextureFormat format() const { return format_; }
    int antiAliasing() const { return antiAliasing_; }

private:
    RenderTexture() = default;
    int width_ = 0, height_ = 0;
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

// Shows a sprite in the scene.
class SpriteRenderer : public Component {
public:
    std::shared_ptr<Sprite> sprite;
    Color color = Color::white();
};

// Shows a sprite in the UI.
class Image : public Component {
public:
    std::shared_ptr<Sprite> sprite;
    Color color = Color::white();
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

// Registers SpriteRenderer and Image with their fields "sprite" and "color", and Camera
// with its settings (all but the target texture).
void registerRenderTypes(ComponentRegistry& registry);

}  // namespace tavrin
