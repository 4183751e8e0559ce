/*
 * Collects the names of a UI skeleton's animations at start, so that PlayAnim can turn a plain
 * number into the name the animation state asks for; until the list is filled, every index is out
 * of range.
 */
#include "characters/SpineAniCon.h"

#include "engine/scene/game_object.h"
#include "engine/scene/world.h"

namespace skeletal = tavrin::skeletal;

void SpineAniCon::start() {
    State = StartState;
    if (!SpineAni) SpineAni = gameObject().getComponentInChildren<skeletal::UISkeletonRenderer>();
    // Without this, a repeated start would append the names a second time.
    AllAnimationName.clear();
    if (const skeletal::UISkeletonRenderer* skeleton = SpineAni.get();
        skeleton && skeleton->skeletonData)
        for (const auto& animation : skeleton->skeletonData->animations())
            AllAnimationName.push_back(animation.name);
}

void SpineAniCon::PlayAnim(int index) {
    skeletal::UISkeletonRenderer* skeleton = SpineAni.get();
    skeletal::AnimationState* state = skeleton ? skeleton->state() : nullptr;
    if (!state || index < 0 || index >= static_cast<int>(AllAnimationName.size())) return;
    state->setAnimation(0, AllAnimationName[static_cast<std::size_t>(index)], IsLoop);
}
