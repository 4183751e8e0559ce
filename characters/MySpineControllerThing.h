#pragma once
// Animation hooks for a character's skeleton: completion callbacks on its UI skeleton, and the
// name of the footstep event in its animations.
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/skeletal/renderers.h"

class MySpineControllerThing : public tavrin::Component {
public:
    std::string footstepEventName = "footstep";  // for the scripts
    // The skeleton renderers on the same object, found when it wakes; either may be none.
    tavrin::Handle<tavrin::skeletal::SkeletonRenderer> skeletonAnimation;
    tavrin::Handle<tavrin::skeletal::UISkeletonRenderer> skeletonGraphic;

    void awake() override;
    // Runs `callback` each time any animation entry of the UI skeleton completes (a looping
    // one at each loop end); each call adds one more. The handlers go with this component.
    // Without a UI skeleton nothing happens.
    void CompleteEvent(std::function<void()> callback);
    void onDestroy() override;

private:
    std::vector<tavrin::skeletal::AnimationState::ListenerId> listeners_;
};
