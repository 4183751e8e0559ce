#include "effects/EffectsTypes.h"

#include "effects/AnimationTool.h"
#include "effects/SaoGuangEffect.h"
#include "effects/ShaderEffects.h"
#include "effects/SpriteGlow.h"

namespace {

template <class T>
void addDescribed(tavrin::ComponentRegistry& registry, const char* name) {
    auto type = registry.add<T>(name);
    T::describeFields(type);
}

}  // namespace

void registerEffectsTypes(tavrin::ComponentRegistry& registry) {
    addDescribed<UIFlowLight>(registry, "UIFlowLight");
    addDescribed<UIFlowTex>(registry, "UIFlowTex");
    addDescribed<UIDissolution>(registry, "UIDissolution");
    addDescribed<BorderFlowLight>(registry, "BorderFlowLight");
    registry.add<SaoGuangEffect>("SaoGuangEffect");
    registry.add<SpriteGlow>("SpriteGlow");
    addDescribed<AnimationTool>(registry, "AnimationTool");
}
