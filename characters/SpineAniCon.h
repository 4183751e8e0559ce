#pragma once
// Plays the animations of a UI skeleton by their index in the skeleton data.
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/skeletal/renderers.h"

class SpineAniCon : public tavrin::Component {
public:
    // The skeleton played; when not set, the first one on this object or below it at start.
    tavrin::Handle<tavrin::skeletal::UISkeletonRenderer> SpineAni;
    bool IsLoop = false;
    int StartState = 0;  // copied into State at start
    int InState = 0;     // for the scripts
    int State = 0;       // for the scripts
    // Every animation of the skeleton data, in the data's order, collected at start.
    std::vector<std::string> AllAnimationName;
    bool isSwitchEnd = false;  // for the scripts
    float SwitchTime = 0;      // for the scripts

    void start() override;
    // Plays animation `index` on track 0 with IsLoop; nothing for an index out of range.
    void PlayAnim(int index);
};
