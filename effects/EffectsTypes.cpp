/*
 * Registers the effect components by name for scenes and templates; types with a describeFields go
 * through addDescribed, while SaoGuangEffect and SpriteGlow have none and use plain add.
 */
#include "effects/EffectsTypes.h"

#include "effects/AnimationTool.h"
#include "effects/SaoGuangEffect.h"
#include "effects/ShaderEffects.h"
#include "effects/SpriteGlow.h"

void registerEffectsTypes(tavrin::ComponentRegistry& registry) {
    registry.addDescribed<UIFlowLight>("UIFlowLight");
    registry.addDescribed<UIFlowTex>("UIFlowTex");
    registry.addDescribed<UIDissolution>("UIDissolution");
    registry.addDescribed<BorderFlowLight>("BorderFlowLight");
    registry.add<SaoGuangEffect>("SaoGuangEffect");
    registry.add<SpriteGlow>("SpriteGlow");
    registry.addDescribed<AnimationTool>("AnimationTool");
}
