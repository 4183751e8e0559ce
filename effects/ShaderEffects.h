#pragma once
// Components that give a UI image a shader effect: each makes a material of its shader when it
// starts, configures it from its fields and makes it the image's material. After that they do
// nothing per frame (the shaders animate from their time input); a field changed later takes
// effect only when the material is configured again. Without the shader, or where the device
// cannot draw with it, the image keeps its own material and shows no effect.
#include <memory>
#include <string>

#include "engine/base/math.h"
#include "engine/render/material.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/ui/widgets.h"

// What the four effects share: the material they make, released with them.
class UIEffect : public tavrin::Component {
public:
    // The material made at start; none before, without the shader, and after destroy.
    const std::shared_ptr<tavrin::Material>& material() const { return material_; }

    // Gives the image its own material back and lets the effect's go.
    void onDestroy() override;

    // The image's sprite's outer texture coordinates (u min, v min, u max, v max), each cut
    // to two decimals by formatting it so (to nearest, halves away from zero) and reading the
    // text back; (0, 0, 1, 1) without a sprite.
    static tavrin::Vector4 uvRectOf(const tavrin::Image& image);

protected:
    // The material of `shaderName`, made the image's material; nullptr (and the image left as
    // it is) when the shader is missing or unsupported. Throws when the object has no image.
    tavrin::Material* install(const std::string& shaderName);
    tavrin::Image& image() const;

private:
    std::shared_ptr<tavrin::Material> material_;
    tavrin::Handle<tavrin::Image> image_;
};

// A band of light flowing across the image.
class UIFlowLight : public UIEffect {
public:
    static inline std::string ShaderDefaultPath = "Unlit/MaskFlowLight";

    std::shared_ptr<tavrin::Texture> LightTex;
    tavrin::Color LightColor = tavrin::Color::white();
    bool IsUseImageColor = false;
    std::shared_ptr<tavrin::Texture> MaskTex;
    tavrin::Vector2 Speed;       // seconds a pass takes is 3 / speed, per axis
    float FlowIntervalTime = 0;  // rest between passes, in seconds
    bool IsBackAndForth = false;
    bool IsAdditive = false;
    bool IsOnlyFlowLight = true;
    bool IsAlphaLightTex = false;

    // The fields scenes set and scripts read and write.
    template <class Fields>
    static void describeFields(Fields& fields) {
        fields.field("LightTex", &UIFlowLight::LightTex)
            .field("LightColor", &UIFlowLight::LightColor)
            .field("IsUseImageColor", &UIFlowLight::IsUseImageColor)
            .field("MaskTex", &UIFlowLight::MaskTex)
            .field("Speed", &UIFlowLight::Speed)
            .field("FlowIntervalTime", &UIFlowLight::FlowIntervalTime)
            .field("IsBackAndForth", &UIFlowLight::IsBackAndForth)
            .field("IsAdditive", &UIFlowLight::IsAdditive)
            .field("IsOnlyFlowLight", &UIFlowLight::IsOnlyFlowLight)
            .field("IsAlphaLightTex", &UIFlowLight::IsAlphaLightTex);
    }

    void start() override;

private:
    float SpeedX = 0, SpeedY = 0;
};

// A scrolling effect texture with noise and distortion over the image.
class UIFlowTex : public UIEffect {
public:
    static inline std::string ShaderDefaultPath = "Unlit/UIFlowTex";

    std::shared_ptr<tavrin::Texture> EffectTex;
    tavrin::Vector2 EffectScale{1, 1};
    tavrin::Color EffectColor{0.5f, 0.5f, 0.5f, 1};
    bool IsUseImageColor = false;
    float Brightness = 1;
    tavrin::Vector2 Speed;
    std::shared_ptr<tavrin::Texture> MaskTex;
    std::shared_ptr<tavrin::Texture> NoiseTex;
    float NoiseAdjust = 1;
    std::shared_ptr<tavrin::Texture> DistortTex;
    float DistortStrength = 0;
    tavrin::Vector2 DistortScale{1, 1};
    tavrin::Vector2 DistortSpeed;
    bool IsOnlyEffTex = true;
    bool IsAdditive = false;
    bool IsAlphaTex = false;

    // The fields scenes set and scripts read and write.
    template <class Fields>
    static void describeFields(Fields& fields) {
        fields.field("EffectTex", &UIFlowTex::EffectTex)
            .field("EffectScale", &UIFlowTex::EffectScale)
            .field("EffectColor", &UIFlowTex::EffectColor)
            .field("IsUseImageColor", &UIFlowTex::IsUseImageColor)
            .field("Brightness", &UIFlowTex::Brightness)
            .field("Speed", &UIFlowTex::Speed)
            .field("MaskTex", &UIFlowTex::MaskTex)
            .field("NoiseTex", &UIFlowTex::NoiseTex)
            .field("NoiseAdjust", &UIFlowTex::NoiseAdjust)
            .field("DistortTex", &UIFlowTex::DistortTex)
            .field("DistortStrength", &UIFlowTex::DistortStrength)
            .field("DistortScale", &UIFlowTex::DistortScale)
            .field("DistortSpeed", &UIFlowTex::DistortSpeed)
            .field("IsOnlyEffTex", &UIFlowTex::IsOnlyEffTex)
            .field("IsAdditive", &UIFlowTex::IsAdditive)
            .field("IsAlphaTex", &UIFlowTex::IsAlphaTex);
    }

    void start() override;
};

// A dissolving edge; what drives the progress ("_Progress") is left to scripts and templates.
class UIDissolution : public UIEffect {
public:
    static inline std::string ShaderDefaultPath = "Unlit/UIDissolution";

    std::shared_ptr<tavrin::Texture> DissolveTex;
    tavrin::Vector4 DissolveTex_ST{1, 1, 0, 0};  // tiling x, y and offset x, y
    tavrin::Color ImageColor = tavrin::Color::white();
    float DissolveDirX = 0, DissolveDirY = 0;
    tavrin::Color DissolveRimColor = tavrin::Color::white();
    float DissolveRimWidth = 0;

    // The fields scenes set and scripts read and write.
    template <class Fields>
    static void describeFields(Fields& fields) {
        fields.field("DissolveTex", &UIDissolution::DissolveTex)
            .field("DissolveTex_ST", &UIDissolution::DissolveTex_ST)
            .field("ImageColor", &UIDissolution::ImageColor)
            .field("DissolveDirX", &UIDissolution::DissolveDirX)
            .field("DissolveDirY", &UIDissolution::DissolveDirY)
            .field("DissolveRimColor", &UIDissolution::DissolveRimColor)
            .field("DissolveRimWidth", &UIDissolution::DissolveRimWidth);
    }

    void start() override;
};

// A light running along the image's border.
class BorderFlowLight : public UIEffect {
public:
    static inline std::string ShaderDefaultPath = "Unlit/BorderFlowLightSimple";

    std::shared_ptr<tavrin::Texture> LightTex;
    tavrin::Color LightColor = tavrin::Color::white();
    bool IsUseImageColor = false;
    std::shared_ptr<tavrin::Texture> MaskTex;
    float Speed = 0.5f;  // laps a second
    bool IsAdditive = false;
    bool IsOnlyFlowLight = true;
    bool IsAlphaLightTex = false;

    // The fields scenes set and scripts read and write.
    template <class Fields>
    static void describeFields(Fields& fields) {
        fields.field("LightTex", &BorderFlowLight::LightTex)
            .field("LightColor", &BorderFlowLight::LightColor)
            .field("IsUseImageColor", &BorderFlowLight::IsUseImageColor)
            .field("MaskTex", &BorderFlowLight::MaskTex)
            .field("Speed", &BorderFlowLight::Speed)
            .field("IsAdditive", &BorderFlowLight::IsAdditive)
            .field("IsOnlyFlowLight", &BorderFlowLight::IsOnlyFlowLight)
            .field("IsAlphaLightTex", &BorderFlowLight::IsAlphaLightTex);
    }

    void start() override;
};
