#include "effects/EffectsTypes.h"

#include "effects/AnimationTool.h"
#include "effects/SaoGuangEffect.h"
#include "effects/ShaderEffects.h"
#include "effects/SpriteGlow.h"

void registerEffectsTypes(tavrin::ComponentRegistry& registry) {
    registry.add<UIFlowLight>("UIFlowLight")
        .field("LightTex", &UIFlowLight::LightTex)
        .field("LightColor", &UIFlowLight::LightColor)
        .field("IsUseImageColor", &UIFlowLight::IsUseImageColor)
        .field("MaskTex", &UIFlowLight::MaskTex)
        .field("Speed", &UIFlowLight::Speed)
        .field("FlowIntervalTime", &UIFlowLight::FlowIntervalTime)
        .field("IsBackAndForth", &UIFlowLight::IsBackAndForth)
        .field("IsAdditive", &UIFlowLight::IsAdditive)
        .field("IsOnlyFlowLight", &UIFlowLight::IsOnlyFlowLight)
        .field("IsAlphaLightTex", &UIFlowLight::IsAlphaLightTex);
    registry.add<UIFlowTex>("UIFlowTex")
        .field("EffectTex", &UIFlowTex::EffectTex)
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
    registry.add<UIDissolution>("UIDissolution")
        .field("DissolveTex", &UIDissolution::DissolveTex)
        .field("DissolveTex_ST", &UIDissolution::DissolveTex_ST)
        .field("ImageColor", &UIDissolution::ImageColor)
        .field("DissolveDirX", &UIDissolution::DissolveDirX)
        .field("DissolveDirY", &UIDissolution::DissolveDirY)
        .field("DissolveRimColor", &UIDissolution::DissolveRimColor)
        .field("DissolveRimWidth", &UIDissolution::DissolveRimWidth);
    registry.add<BorderFlowLight>("BorderFlowLight")
        .field("LightTex", &BorderFlowLight::LightTex)
        .field("LightColor", &BorderFlowLight::LightColor)
        .field("IsUseImageColor", &BorderFlowLight::IsUseImageColor)
        .field("MaskTex", &BorderFlowLight::MaskTex)
        .field("Speed", &BorderFlowLight::Speed)
        .field("IsAdditive", &BorderFlowLight::IsAdditive)
        .field("IsOnlyFlowLight", &BorderFlowLight::IsOnlyFlowLight)
        .field("IsAlphaLightTex", &BorderFlowLight::IsAlphaLightTex);
    registry.add<SaoGuangEffect>("SaoGuangEffect");
    registry.add<SpriteGlow>("SpriteGlow");
    registry.add<AnimationTool>("AnimationTool")
        .field("FPS", &AnimationTool::FPS)
        .field("SpriteFrames", &AnimationTool::SpriteFrames)
        .field("IsPlaying", &AnimationTool::IsPlaying)
        .field("Foward", &AnimationTool::Foward)
        .field("AutoPlay", &AnimationTool::AutoPlay)
        .field("Loop", &AnimationTool::Loop);
}
