/*
 * Holds the CPU side of textures, sprites and atlases, and the bookkeeping of the components that
 * show them. A texture has encoded bytes, decoded pixels or both, and which of them are empty
 * decides what can be decoded again and what unloading may drop. Atlases enter a shared list when
 * created and leave it when destroyed; the sprite and texture codecs search that list to turn
 * names in files into objects and back. Sprite renderers and masks join or leave their own lists
 * as they are enabled and disabled. Work on a render texture's content goes to the current
 * graphics device.
 */
#include "engine/render/render.h"

#include <stb_image.h>

#include <algorithm>
#include <limits>

#include "engine/log/log.h"
#include "engine/render/camera.h"
#include "engine/render/internal/scene_renderers.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/scene/transform.h"

namespace tavrin {

namespace {

// stb_image takes lengths as int, so a longer string is refused here and not cut short by the
// conversion.
int encodedLength(const std::string& encoded) {
    if (encoded.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw RenderError("image is too large");
    return static_cast<int>(encoded.size());
}

const stbi_uc* encodedData(const std::string& encoded) {
    return reinterpret_cast<const stbi_uc*>(encoded.data());
}

// stb_image keeps only its latest failure, so call this right after the call that failed. The
// reason can be null, from which a std::string must not be built.
std::string failureReason() {
    const char* reason = stbi_failure_reason();
    return reason ? reason : "unknown format";
}

// Live atlases in creation order, for resolving sprite references in files.
std::vector<const SpriteAtlas*>& liveAtlases() {
    // The pointers do not own their atlases: the SpriteAtlas destructor takes each one out, so an
    // entry never outlives its object. New atlases go to the back.
    static std::vector<const SpriteAtlas*> atlases;
    return atlases;
}

}  // namespace

Texture::~Texture() = default;

// Only the header is parsed, so a file with a good header and damaged image data passes here and
// throws later, in pixels(). The empty pixels_ marks the texture as not decoded yet.
std::shared_ptr<Texture> Texture::fromEncoded(std::string name, std::string encoded) {
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(encodedData(encoded), encodedLength(encoded), &width, &height,
                               &channels) ||
        width <= 0 || height <= 0)
        throw RenderError("texture " + name + " is not an image: " + failureReason());
    // The constructor is protected, which std::make_shared cannot reach.
    std::shared_ptr<Texture> texture(new Texture());
    texture->name_ = std::move(name);
    texture->encoded_ = std::move(encoded);
    texture->width_ = width;
    texture->height_ = height;
    return texture;
}

// A 2 x 3 texture needs exactly 24 bytes. The sizes are widened before they are multiplied, so
// large ones do not overflow int. encoded_ stays empty, which tells unload() that these pixels are
// the only copy.
std::shared_ptr<Texture> Texture::fromPixels(std::string name, int width, int height,
                                             std::vector<std::uint8_t> rgba) {
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        throw RenderError("texture " + name + " of " + std::to_string(width) + " x " +
                          std::to_string(height) + " pixels cannot take " +
                          std::to_string(rgba.size()) + " bytes");
    std::shared_ptr<Texture> texture(new Texture());
    texture->name_ = std::move(name);
    texture->width_ = width;
    texture->height_ = height;
    texture->pixels_ = std::move(rgba);
    return texture;
}

// The result refers to the cache itself, so unload() on an encoded texture empties what a caller
// still holds.
const std::vector<std::uint8_t>& Texture::pixels() {
    if (!pixels_.empty()) return pixels_;
    // A render texture has neither pixels nor encoded bytes, so it has to be turned away before
    // the decoder is given an empty string.
    if (isRenderTarget())
        throw RenderError("render texture " + name_ + " keeps its pixels on the device");
    int width = 0, height = 0, channels = 0;
    // The final 4 asks for RGBA whatever the image holds; `channels` receives the image's own
    // count and is not used.
    stbi_uc* decoded = stbi_load_from_memory(encodedData(encoded_), encodedLength(encoded_), &width,
                                             &height, &channels, 4);
    if (!decoded) throw RenderError("texture " + name_ + " does not decode: " + failureReason());
    // Callers index the pixels by width() and height(), so a buffer of another size must not get
    // through. The decoder's buffer is freed first because the throw would leak it.
    if (width != width_ || height != height_) {
        stbi_image_free(decoded);
        throw RenderError("texture " + name_ + " decodes to another size than its header");
    }
    pixels_.assign(decoded, decoded + static_cast<std::size_t>(width) * height * 4);
    stbi_image_free(decoded);
    return pixels_;
}

// Decoding comes first: if it throws, the encoded image and the revision are still as they were.
std::vector<std::uint8_t>& Texture::editPixels() {
    pixels();
    // The edited pixels are the content from now on: unloading must keep them.
    std::string().swap(encoded_);
    // Counted when the reference is handed out, not when it is written to. Later changes need a
    // new call, or the revision will not show them.
    ++revision_;
    return pixels_;
}

void Texture::unload() {
    deviceObject_.reset();
    // Swapping with an empty vector gives the memory back, while clear() would keep the capacity.
    // Without encoded bytes the pixels could not be restored, so they stay.
    if (!encoded_.empty()) std::vector<std::uint8_t>().swap(pixels_);
}

// Checks and records the settings without touching the device. The name is made from the size,
// such as "RenderTexture 256x128".
std::shared_ptr<RenderTexture> RenderTexture::create(int width, int height,
                                                     RenderTextureFormat format, int antiAliasing) {
    if (width <= 0 || height <= 0)
        throw RenderError("a render texture needs a positive size, got " + std::to_string(width) +
                          " x " + std::to_string(height));
    if (antiAliasing != 1 && antiAliasing != 2 && antiAliasing != 4 && antiAliasing != 8)
        throw RenderError("a render texture takes 1, 2, 4 or 8 samples per pixel, got " +
                          std::to_string(antiAliasing));
    std::shared_ptr<RenderTexture> texture(new RenderTexture());
    texture->name_ = "RenderTexture " + std::to_string(width) + "x" + std::to_string(height);
    texture->width_ = width;
    texture->height_ = height;
    texture->format_ = format;
    texture->antiAliasing_ = antiAliasing;
    return texture;
}

// The copy is an ordinary texture that later draws do not change. fromPixels checks the byte
// count, so the device has to return width x height x 4 bytes.
std::shared_ptr<Texture> RenderTexture::readPixels() const {
    return Texture::fromPixels(name() + " pixels", width(), height(),
                               GraphicsDevice::current().readPixels(*this));
}

void RenderTexture::clear(Color color) const {
    GraphicsDevice::current().clear(*this, color);
}

// A rect at (64, 0) of 32 x 32 in a texture of 128 x 64 gives {0.5, 0, 0.25, 0.5}.
Rect Sprite::uvRect() const {
    if (!texture) return {0, 0, 1, 1};
    const float w = static_cast<float>(texture->width());
    const float h = static_cast<float>(texture->height());
    return {rect.x / w, rect.y / h, rect.width / w, rect.height / h};
}

Vector2 SpriteRenderer::drawnSize() const {
    // Tested before the sprite, so a sliced renderer reports its size even without one.
    if (drawMode == SpriteDrawMode::Sliced) return size;
    if (!sprite) return {0, 0};
    // A rect of 200 x 100 pixels at 100 pixels per unit is drawn 2 x 1 units large.
    return sprite->rect.size() / sprite->pixelsPerUnit;
}

Bounds SpriteRenderer::bounds() const {
    const Matrix4x4 toWorld = transform().localToWorldMatrix();
    if (!sprite) return {toWorld.multiplyPoint({0, 0, 0}), {}};
    const Vector2 size = drawnSize();
    // The pivot is the local origin: a size of 2 x 1 with the pivot in the middle starts at (-1,
    // -0.5).
    const float x0 = -sprite->pivot.x * size.x, y0 = -sprite->pivot.y * size.y;
    // A flip negates both ends: with the pivot on the left edge and a width of 2, the span 0 to 2
    // becomes 0 to -2. The ends may come in falling order, which the minimum and maximum below
    // sort out.
    const float xs[2] = {flipX ? -x0 : x0, flipX ? -(x0 + size.x) : x0 + size.x};
    const float ys[2] = {flipY ? -y0 : y0, flipY ? -(y0 + size.y) : y0 + size.y};
    Vector3 min = toWorld.multiplyPoint({xs[0], ys[0], 0}), max = min;
    // All four corners are needed, because under a rotation any of them can be the outermost one.
    for (const float x : xs)
        for (const float y : ys) {
            const Vector3 p = toWorld.multiplyPoint({x, y, 0});
            min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
            max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
        }
    return Bounds::fromMinMax(min, max);
}

// Destruction may come without onDisable, and the list must not keep a pointer to a dead renderer.
// After onDisable this removes it a second time.
SpriteRenderer::~SpriteRenderer() {
    internal::enabledSpriteRenderers().remove(this);
}

void SpriteRenderer::onEnable() {
    internal::enabledSpriteRenderers().add(this);
}

void SpriteRenderer::onDisable() {
    internal::enabledSpriteRenderers().remove(this);
}

// As for sprite renderers, a mask destroyed while enabled has to leave the list here.
SpriteMask::~SpriteMask() {
    internal::enabledSpriteMasks().remove(this);
}

void SpriteMask::onEnable() {
    internal::enabledSpriteMasks().add(this);
}

void SpriteMask::onDisable() {
    internal::enabledSpriteMasks().remove(this);
}

namespace internal {

EnabledList<SpriteRenderer>& enabledSpriteRenderers() {
    static EnabledList<SpriteRenderer> list;
    return list;
}

EnabledList<SpriteMask>& enabledSpriteMasks() {
    static EnabledList<SpriteMask> list;
    return list;
}

}  // namespace internal

// The sprites must not be null, since the lookups read them unchecked. Their own `atlas` field is
// not set here, yet writing a sprite to a file depends on it.
std::shared_ptr<SpriteAtlas> SpriteAtlas::create(std::string address,
                                                 std::vector<std::shared_ptr<Sprite>> sprites) {
    std::shared_ptr<SpriteAtlas> atlas(new SpriteAtlas());
    atlas->address_ = std::move(address);
    atlas->sprites_ = std::move(sprites);
    liveAtlases().push_back(atlas.get());
    return atlas;
}

SpriteAtlas::~SpriteAtlas() {
    // Sprites that others still hold live on, but can no longer be found by address.
    std::erase(liveAtlases(), this);
}

// When two sprites share a name, the first one wins.
std::shared_ptr<Sprite> SpriteAtlas::getSprite(std::string_view name) const {
    for (const auto& sprite : sprites_)
        if (sprite->name == name) return sprite;
    return nullptr;
}

std::vector<std::shared_ptr<Texture>> SpriteAtlas::textures() const {
    std::vector<std::shared_ptr<Texture>> out;
    for (const auto& sprite : sprites_)
        if (sprite->texture && std::find(out.begin(), out.end(), sprite->texture) == out.end())
            out.push_back(sprite->texture);
    return out;
}

std::shared_ptr<Sprite> SpriteAtlas::findSprite(std::string_view atlas, std::string_view sprite) {
    const auto& atlases = liveAtlases();
    // Runs from newest to oldest, so a reloaded atlas hides an older one with its address. The
    // first match decides: if it lacks the sprite the result is null, even if the older atlas has
    // it.
    for (auto it = atlases.rbegin(); it != atlases.rend(); ++it)
        if ((*it)->address() == atlas) return (*it)->getSprite(sprite);
    return nullptr;
}

std::shared_ptr<Sprite> FieldCodec<std::shared_ptr<Sprite>>::read(const nlohmann::json& j,
                                                                  const ReferenceMap&) {
    if (j.is_null()) return nullptr;
    // On a value that is not an object, find gives end(), so these lookups may come before the
    // is_object test.
    const auto atlas = j.find("atlas");
    const auto name = j.find("sprite");
    if (!j.is_object() || atlas == j.end() || name == j.end() || !atlas->is_string() ||
        !name->is_string())
        throw SceneError("a sprite is {\"atlas\": address, \"sprite\": name}, got " + j.dump());
    auto sprite = SpriteAtlas::findSprite(atlas->get<std::string>(), name->get<std::string>());
    // A malformed reference throws, but one to a sprite that is not loaded only warns, so the rest
    // of the file can still be read.
    if (!sprite)
        log::message(log::Kind::Warning, "sprite " + name->get<std::string>() + " of atlas " +
                                             atlas->get<std::string>() + " is not loaded");
    return sprite;
}

nlohmann::json FieldCodec<std::shared_ptr<Sprite>>::write(const std::shared_ptr<Sprite>& sprite,
                                                          const ReferenceMap&) {
    // Without an atlas address there is nothing a later read could look up.
    if (!sprite || sprite->atlas.empty()) return nullptr;
    return {{"atlas", sprite->atlas}, {"sprite", sprite->name}};
}

std::shared_ptr<Texture> FieldCodec<std::shared_ptr<Texture>>::read(const nlohmann::json& j,
                                                                    const ReferenceMap& refs) {
    if (j.is_null()) return nullptr;
    if (j.is_string()) {
        // A string can only name a built-in texture, so an unknown one is an error and not a
        // missing asset.
        if (auto builtin = builtinTexture(j.get<std::string>())) return builtin;
        throw SceneError(
            "a texture is a built-in name (white, black, grey, clear) or a sprite, "
            "got " +
            j.dump());
    }
    auto sprite = FieldCodec<std::shared_ptr<Sprite>>::read(j, refs);
    // The sprite serves only to reach its texture; its rect is dropped, and the field gets the
    // whole image.
    return sprite ? sprite->texture : nullptr;
}

nlohmann::json FieldCodec<std::shared_ptr<Texture>>::write(const std::shared_ptr<Texture>& texture,
                                                           const ReferenceMap& refs) {
    if (!texture) return nullptr;
    for (const char* name : {"white", "black", "grey", "clear"})
        if (builtinTexture(name) == texture) return name;
    // The first sprite found on the texture stands for it, so a file may come back naming another
    // sprite than it was read with.
    for (const SpriteAtlas* atlas : liveAtlases())
        for (const auto& sprite : atlas->sprites())
            if (sprite->texture == texture)
                return FieldCodec<std::shared_ptr<Sprite>>::write(sprite, refs);
    return nullptr;
}

// The field names are strings apart from the members, so renaming a member alone leaves the
// registered name as it was.
void registerRenderTypes(ComponentRegistry& registry) {
    registry.add<SpriteRenderer>("SpriteRenderer")
        .field("sprite", &SpriteRenderer::sprite)
        .field("color", &SpriteRenderer::color)
        .field("flipX", &SpriteRenderer::flipX)
        .field("flipY", &SpriteRenderer::flipY)
        .field("sortingLayer", &SpriteRenderer::sortingLayer)
        .field("sortingOrder", &SpriteRenderer::sortingOrder)
        .field("drawMode", &SpriteRenderer::drawMode)
        .field("size", &SpriteRenderer::size)
        .field("maskInteraction", &SpriteRenderer::maskInteraction)
        .field("material", &SpriteRenderer::material);
    registry.add<SpriteMask>("SpriteMask")
        .field("sprite", &SpriteMask::sprite)
        .field("alphaCutoff", &SpriteMask::alphaCutoff);
    registry.add<Camera>("Camera")
        .field("orthographic", &Camera::orthographic)
        .field("orthographicSize", &Camera::orthographicSize)
        .field("fieldOfView", &Camera::fieldOfView)
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane)
        .field("cullingMask", &Camera::cullingMask)
        .field("depth", &Camera::depth)
        .field("rect", &Camera::rect)
        .field("clearFlags", &Camera::clearFlags)
        .field("backgroundColor", &Camera::backgroundColor);
    registry.add<MeshRenderer>("MeshRenderer")
        .field("mesh", &MeshRenderer::mesh)
        .field("material", &MeshRenderer::material)
        .field("color", &MeshRenderer::color)
        .field("sortingLayer", &MeshRenderer::sortingLayer)
        .field("sortingOrder", &MeshRenderer::sortingOrder);
}

}  // namespace tavrin
