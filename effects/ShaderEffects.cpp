/*
 * Turns the fields of four UI effects into shader properties, once, in each effect's start(). Each
 * start() calls install() first, which finds the image, creates the material and assigns it, and
 * then writes the properties; a null result ends start() with the image unchanged. The property
 * names must match those the shaders declare. UIEffect holds both the material and the image
 * handle, and onDestroy() uses them to undo the assignment.
 */
#include "effects/ShaderEffects.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/scene/game_object.h"

using namespace tavrin;

namespace {

// The engine's destination blend factors: one (additive) or one minus source alpha.
float dstBlend(bool additive) {
    return additive ? 1.0f : 10.0f;
}

float flag(bool on) {
    return on ? 1.0f : 0.0f;
}

Vector4 pair(Vector2 v) {
    return {v.x, v.y, 0, 0};
}

// The value written with two decimals and read back.
float twoDecimals(float value) {
    // 0.126 gives 12.6, rounds to 13 and is written as "0.13". A small negative such as -0.004
    // rounds to minus zero, which is not below 0, so it is written as "0.00" without a sign.
    const double hundredths = std::round(static_cast<double>(value) * 100);  // exact product
    const auto n = static_cast<long long>(std::fabs(hundredths));
    const std::string text = fmt::format("{}{}.{:02}", hundredths < 0 ? "-" : "", n / 100, n % 100);
    return std::strtof(text.c_str(), nullptr);
}

// A texture field: set when there is one, else the shader's default stays.
void setTexture(Material& m, const std::string& property, const std::shared_ptr<Texture>& t) {
    if (t) m.setTexture(property, t);
}

// Falls back to the built-in white texture when the image has no sprite or the sprite has no
// texture, so the shader always gets a main texture.
std::shared_ptr<Texture> mainTextureOf(const Image& image) {
    return image.sprite && image.sprite->texture ? image.sprite->texture : builtinTexture("white");
}

}  // namespace

// ---- shared ----

Vector4 UIEffect::uvRectOf(const Image& image) {
    if (!image.sprite) return {0, 0, 1, 1};
    const Rect uv = image.sprite->uvRect();
    // The maxima are rounded after the addition: u 0.124 with width 0.124 gives 0.25, where
    // rounding each part first would give 0.24.
    return {twoDecimals(uv.x), twoDecimals(uv.y), twoDecimals(uv.x + uv.width),
            twoDecimals(uv.y + uv.height)};
}

// Valid only once install() has found the image, since the handle is empty before that.
Image& UIEffect::image() const {
    return *image_;
}

Material* UIEffect::install(const std::string& shaderName) {
    Image* image = gameObject().getComponent<Image>();
    if (!image)
        throw std::runtime_error(gameObject().name() +
                                 ": a UI effect needs an Image on its object");
    // Stored before the shader check, so the handle is set even when no material is made.
    image_ = Handle<Image>(image);
    auto shader = Shader::find(shaderName);
    if (!shader || !shader->isSupported()) return nullptr;
    material_ = std::make_shared<Material>(std::move(shader));
    image->material = material_;
    return material_.get();
}

void UIEffect::onDestroy() {
    // Clears the image's material only if it is still the one made here; one assigned by other
    // code since then is left in place.
    if (image_ && material_ && image_->material == material_) image_->material = nullptr;
    material_.reset();
}

// ---- the four effects ----

void UIFlowLight::start() {
    Material* m = install(ShaderDefaultPath);
    if (!m) return;
    // The shader gets the inverse of a third of the speed: 1.5 gives 0.5 and then 2, the seconds
    // for a pass. A speed of 0 is passed as 0 to avoid dividing by zero.
    const float thirdX = Speed.x / 3, thirdY = Speed.y / 3;
    SpeedX = thirdX == 0 ? 0 : 1 / thirdX;
    SpeedY = thirdY == 0 ? 0 : 1 / thirdY;
    m->setFloat("_DstBlend", dstBlend(IsAdditive));
    m->setVector("_UvRect", uvRectOf(image()));
    m->setTexture("_MainTex", mainTextureOf(image()));
    setTexture(*m, "_LightTex", LightTex);
    setTexture(*m, "_Mask", MaskTex);
    m->setFloat("_IsBackAndForth", flag(IsBackAndForth));
    m->setFloat("_IsOnlyFlowLight", flag(IsOnlyFlowLight));
    m->setFloat("_IsAlphaLightTex", flag(IsAlphaLightTex));
    m->setFloat("_Interval", FlowIntervalTime);
    m->setColor("_LightColor", LightColor);
    m->setFloat("_UseVertexColor", flag(IsUseImageColor));
    m->setVector("_Speed", {SpeedX, SpeedY, 0, 0});
}

void UIFlowTex::start() {
    Material* m = install(ShaderDefaultPath);
    if (!m) return;
    m->setFloat("_DstBlend", dstBlend(IsAdditive));
    m->setVector("_UvRect", uvRectOf(image()));
    m->setTexture("_MainTex", mainTextureOf(image()));
    setTexture(*m, "_EffectTex", EffectTex);
    m->setVector("_EffectScale", pair(EffectScale));
    setTexture(*m, "_Mask", MaskTex);
    setTexture(*m, "_Noise", NoiseTex);
    setTexture(*m, "_DistortTex", DistortTex);
    m->setFloat("_IsOnlyEffTex", flag(IsOnlyEffTex));
    m->setFloat("_IsAlphaTex", flag(IsAlphaTex));
    // Passed as it is, unlike the inverted speed of UIFlowLight.
    m->setVector("_Speed", pair(Speed));
    m->setColor("_EffectColor", EffectColor);
    m->setFloat("_UseVertexColor", flag(IsUseImageColor));
    m->setFloat("_Brightness", Brightness);
    m->setFloat("_NoiseAdjust", NoiseAdjust);
    // Two vectors share one property: scale in x and y, scroll speed in z and w.
    m->setVector("_DistortParams",
                 {DistortScale.x, DistortScale.y, DistortSpeed.x, DistortSpeed.y});
    m->setFloat("_DistortStrength", DistortStrength);
}

void UIDissolution::start() {
    Material* m = install(ShaderDefaultPath);
    if (!m) return;
    m->setVector("_UvRect", uvRectOf(image()));
    // Tiling and offset are written only together with a texture; without one the shader keeps its
    // defaults for both.
    if (DissolveTex) {
        m->setTexture("_DissolveTex", DissolveTex);
        m->setVector("_DissolveTex_ST", DissolveTex_ST);
    }
    m->setColor("_Color", ImageColor);
    m->setFloat("_DissolveDirX", DissolveDirX);
    m->setFloat("_DissolveDirY", DissolveDirY);
    m->setColor("_DisRimColor", DissolveRimColor);
    m->setFloat("_DisRimWidth", DissolveRimWidth);
}

// Sets no _UvRect, unlike the other three effects, and hands over its speed unconverted.
void BorderFlowLight::start() {
    Material* m = install(ShaderDefaultPath);
    if (!m) return;
    m->setFloat("_DstBlend", dstBlend(IsAdditive));
    m->setTexture("_MainTex", mainTextureOf(image()));
    setTexture(*m, "_LightTex", LightTex);
    setTexture(*m, "_Mask", MaskTex);
    m->setFloat("_IsOnlyFlowLight", flag(IsOnlyFlowLight));
    m->setFloat("_IsAlphaLightTex", flag(IsAlphaLightTex));
    m->setColor("_LightColor", LightColor);
    m->setFloat("_UseVertexColor", flag(IsUseImageColor));
    m->setFloat("_Speed", Speed);
}
