/*
 * Publishes the effect components to the script registry, each under its C++ class name with its
 * base, a doc text and the members scripts may use. The four shader effects go through a helper
 * because they share the base UIEffect and one pattern: fields plus the shader path. The other
 * three are bound directly, mostly as methods. Names given here are what scripts refer to, so
 * renaming one breaks the scripts that use it.
 */
#include "effects/EffectsScriptApi.h"

#include "effects/AnimationTool.h"
#include "effects/SaoGuangEffect.h"
#include "effects/ShaderEffects.h"
#include "effects/SpriteGlow.h"
#include "engine/script/binding.h"
#include "engine/ui/ui_script_api.h"

using namespace tavrin::script;

namespace {

void registerShaderEffects(Registry& registry) {
    // Bound without fields of its own; it is here as the base that the four classes below name.
    Class<UIEffect, tavrin::Component>(registry, "UIEffect")
        .doc("A shader effect configured on a UI image when it starts");
    // ShaderDefaultPath is one string shared by the whole class and read in start(), so a
    // different value matters only to effects that start afterwards.
    withFields(Class<UIFlowLight, UIEffect>(registry, "UIFlowLight"))
        .doc("A band of light flowing across a UI image")
        .staticField("ShaderDefaultPath", &UIFlowLight::ShaderDefaultPath);
    withFields(Class<UIFlowTex, UIEffect>(registry, "UIFlowTex"))
        .doc("A scrolling effect texture with noise and distortion over a UI image")
        .staticField("ShaderDefaultPath", &UIFlowTex::ShaderDefaultPath);
    withFields(Class<UIDissolution, UIEffect>(registry, "UIDissolution"))
        .doc("A dissolving edge on a UI image")
        .staticField("ShaderDefaultPath", &UIDissolution::ShaderDefaultPath);
    withFields(Class<BorderFlowLight, UIEffect>(registry, "BorderFlowLight"))
        .doc("A light running along a UI image's border")
        .staticField("ShaderDefaultPath", &BorderFlowLight::ShaderDefaultPath);
}

}  // namespace

void registerEffectsScriptApi(Registry& registry) {
    registerShaderEffects(registry);
    // Bound without withFields, as the class has no describeFields. updateTween and completeTween
    // are the same functions the running tween calls back.
    Class<SaoGuangEffect, tavrin::Component>(registry, "SaoGuangEffect")
        .doc("A light swept across its parent sprite")
        .method("PlayEffect", &SaoGuangEffect::PlayEffect, args("needDelay", "delay"),
                doc("Hides the light and sweeps it, after a delay or at once"))
        .method("showEffect", &SaoGuangEffect::showEffect, doc("Shows the light and sweeps it"))
        .method("updateTween", &SaoGuangEffect::updateTween,
                doc("Places the light at the sweep's current x"))
        .method("completeTween", &SaoGuangEffect::completeTween,
                doc("Ends the sweep: hidden and back at the start"));
    Class<SpriteGlow, tavrin::Component>(registry, "SpriteGlow")
        .doc("Switches a glow sprite on and off")
        .method("SetLight", &SpriteGlow::SetLight, args("isVisible"),
                doc("Alpha 1 when visible, else 0.01, with the glow material"));
    // FrameCount is derived from the size of SpriteFrames, so it is bound as a property from its
    // getter alone. SetSprite throws std::out_of_range for an index outside the list, an empty
    // list included.
    withFields(Class<AnimationTool, tavrin::Component>(registry, "AnimationTool"))
        .doc("A flip-book of sprites on the object's sprite renderer")
        .property("FrameCount", &AnimationTool::FrameCount)
        .method("Play", &AnimationTool::Play, doc("Plays in the direction Foward gives"))
        .method("PlayReverse", &AnimationTool::PlayReverse,
                doc("Plays, in the direction Foward gives"))
        .method("Pause", &AnimationTool::Pause, doc("Stops advancing"))
        .method("Resume", &AnimationTool::Resume, doc("Advances again"))
        .method("Stop", &AnimationTool::Stop, doc("Back to frame 0, stopped"))
        .method("Rewind", &AnimationTool::Rewind, doc("Back to frame 0, playing"))
        .method("SetSprite", &AnimationTool::SetSprite, args("idx"), doc("Shows one frame"));
}
