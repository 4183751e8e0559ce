#pragma once
// A marker that bobs 0.1 down from where it was made and back, 0.4 s each way, for as long as
// it is enabled.
#include "engine/scene/component.h"
#include "engine/tween/tween.h"

class Arrow : public tavrin::Component {
public:
    float startY = 0;  // the local y when it was made
    tavrin::Handle<tavrin::tween::Sequence> mSequence;

    void awake() override;
    void onEnable() override;
    // Stops the bobbing where it is, without completing it.
    void onDisable() override;
};
