/*
 * Attaches completion callbacks to the UI skeleton's animation state and takes them off again.
 * awake finds the renderers, CompleteEvent keeps the id of each listener it adds, and onDestroy
 * removes them by id. A CompleteEvent call before awake finds no renderer and adds nothing.
 */
#include "characters/MySpineControllerThing.h"

#include "engine/scene/game_object.h"

namespace skeletal = tavrin::skeletal;

void MySpineControllerThing::awake() {
    skeletonAnimation = gameObject().getComponent<skeletal::SkeletonRenderer>();
    skeletonGraphic = gameObject().getComponent<skeletal::UISkeletonRenderer>();
}

void MySpineControllerThing::CompleteEvent(std::function<void()> callback) {
    skeletal::UISkeletonRenderer* graphic = skeletonGraphic.get();
    skeletal::AnimationState* state = graphic ? graphic->state() : nullptr;
    if (!state || !callback) return;
    listeners_.push_back(state->addListener(
        [callback = std::move(callback)](const skeletal::AnimationEvent& e) {
            if (e.type == skeletal::EventType::Complete) callback();
        },
        this));
}

void MySpineControllerThing::onDestroy() {
    // Looks up renderer and state again, as either may be gone by now.
    if (skeletal::UISkeletonRenderer* graphic = skeletonGraphic.get())
        if (skeletal::AnimationState* state = graphic->state())
            for (auto id : listeners_) state->removeListener(id);
    listeners_.clear();
}
