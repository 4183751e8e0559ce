// Fuzz target of the sprite atlas reader: any descriptor is either an atlas whose sprites
// lie inside their textures, or an error naming what is wrong. Texture files are a small PNG,
// except names holding "missing" (no such file) or "bad" (bytes that are no image).
#include <stb_image_write.h>

#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "engine/content/assets.h"
#include "engine/render/render.h"
#include "engine/testing/fuzz/fuzz.h"

namespace tavrin::fuzz::atlas {
namespace {

constexpr int kWidth = 64, kHeight = 32;

const std::string& png() {
    static const std::string encoded = [] {
        std::string out;
        const std::string pixels(kWidth * kHeight * 4, '\x7f');
        stbi_write_png_to_func(
            [](void* context, void* data, int size) {
                static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                           static_cast<std::size_t>(size));
            },
            &out, kWidth, kHeight, 4, pixels.data(), kWidth * 4);
        return out;
    }();
    return encoded;
}

std::optional<std::string> textureFile(const std::string& name) {
    if (name.find("missing") != std::string::npos) return std::nullopt;
    if (name.find("bad") != std::string::npos) return std::string("not an image");
    return png();
}

}  // namespace

bool fuzzOne(const std::uint8_t* data, std::size_t size) {
    std::shared_ptr<SpriteAtlas> atlas;
    try {
        atlas = content::readAtlas("ui/icons", asText(data, size), textureFile);
    } catch (const std::runtime_error&) {
        return false;
    }
    require(atlas && atlas->address() == "ui/icons", "the atlas lost its address");
    std::set<std::string> names;
    for (const auto& sprite : atlas->sprites()) {
        require(!sprite->name.empty() && names.insert(sprite->name).second,
                "a sprite without a name, or two of one name");
        require(sprite->texture && sprite->texture->width() == kWidth &&
                    sprite->texture->height() == kHeight,
                "sprite " + sprite->name + " has no texture");
        const Rect& r = sprite->rect;
        require(r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 && r.x + r.width <= kWidth &&
                    r.y + r.height <= kHeight,
                "sprite " + sprite->name + " lies outside its texture");
        require(sprite->pixelsPerUnit > 0, "sprite " + sprite->name + " has no positive scale");
        require(atlas->getSprite(sprite->name) == sprite &&
                    SpriteAtlas::findSprite("ui/icons", sprite->name) == sprite,
                "sprite " + sprite->name + " cannot be found by name");
    }
    return true;
}

}  // namespace tavrin::fuzz::atlas
