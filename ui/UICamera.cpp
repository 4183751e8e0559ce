/*
 * Sizes the UI to the screen, gives the camera a texture to draw into and measures how much of
 * that texture is covered. start() must run first, because target() and FillAmount() depend on the
 * camera handle it stores. FillAmount() works on a CPU copy that copy() creates or reuses.
 */
#include "ui/UICamera.h"

#include "app/GameConst.h"
#include "engine/render/renderer.h"
#include "engine/scene/game_object.h"

using namespace tavrin;

namespace {

// A channel of 8 bits stored in 4 and read back in 8.
std::uint8_t through4Bits(std::uint8_t v) {
    // Rounds to the nearest of 16 levels, then spreads them over 0 to 255: 8 gives 247 / 255 = 0,
    // while 9 gives 262 / 255 = 1 and reads back as 17. Alpha up to 8 therefore counts as not
    // drawn.
    return static_cast<std::uint8_t>((v * 15 + 127) / 255 * 17);
}

}  // namespace

std::shared_ptr<RenderTexture> UICamera::target() const {
    return cam_ ? cam_->targetTexture : nullptr;
}

void UICamera::start() {
    cam_ = Handle<Camera>(gameObject().getComponent<Camera>());
    ClearBuffer = true;
    // Each value feeds the next, so the order matters. If UIWidth were 750, a 1500 x 3000 screen
    // would give ratio 2 and height 1500. They are set even when the object has no camera.
    GameConst::UIRatio = static_cast<float>(Screen::width()) / GameConst::UIWidth;
    GameConst::UIHeight = static_cast<float>(Screen::height()) / GameConst::UIRatio;
    GameConst::ViewHeight = GameConst::ViewWidth * GameConst::UIHeight / GameConst::UIWidth;
    if (!cam_) return;
    texture_ = RenderTexture::create(static_cast<int>(GameConst::UIWidth),
                                     static_cast<int>(GameConst::UIHeight),
                                     RenderTextureFormat::RGBAHalf, 4);
    cam_->targetTexture = texture_;
}

void UICamera::onPostRender(Camera& camera) {
    // Without a target the flag stays set, so the wipe waits for a later render that has one.
    if (!ClearBuffer || !camera.targetTexture) return;
    camera.targetTexture->clear(clearColor_);
    ClearBuffer = false;
}

void UICamera::setDontClear(bool dontClear) {
    // Before start() the handle is empty, so the component is looked up directly.
    Camera* camera = cam_ ? cam_.get() : gameObject().getComponent<Camera>();
    if (camera)
        camera->clearFlags = dontClear ? CameraClearFlags::Nothing : CameraClearFlags::SolidColor;
    if (dontClear && target()) copy();
}

Texture& UICamera::copy() {
    // The caller must have checked that target() is not null.
    const auto& texture = *target();
    if (!tex2D_ || tex2D_->width() != texture.width() || tex2D_->height() != texture.height())
        tex2D_ = Texture::fromPixels(
            "UICamera copy", texture.width(), texture.height(),
            std::vector<std::uint8_t>(static_cast<std::size_t>(texture.width()) * texture.height() *
                                      4));
    return *tex2D_;
}

float UICamera::FillAmount() {
    const auto texture = target();
    if (!texture) return 0;
    Texture& image = copy();
    std::vector<std::uint8_t>& pixels = image.editPixels();
    // Replaces the whole pixel buffer, so a call costs a full readback however coarse the sampling
    // is.
    pixels = GraphicsDevice::current().readPixels(*texture);
    for (std::uint8_t& channel : pixels) channel = through4Bits(channel);
    const int width = image.width(), height = image.height();
    int drawn = 0;
    // Rows are stored from the top; the grid starts at the bottom-left pixel.
    for (int y = 0; y < height; y += 3)
        for (int x = 0; x < width; x += 3)
            drawn += pixels[(static_cast<std::size_t>(height - 1 - y) * width + x) * 4 + 3] > 0;
    // A sample stands for a 3 x 3 block: 100 x 100 pixels give 34 x 34 samples, at most 10404 /
    // 10000 = 1.04.
    return static_cast<float>(drawn * 9) / static_cast<float>(width * height);
}

void UICamera::onDestroy() {
    // A texture that other code has assigned to the camera since is left in place.
    if (cam_ && cam_->targetTexture == texture_) cam_->targetTexture = nullptr;
    if (texture_) texture_->release();
    texture_.reset();
    tex2D_.reset();
}
