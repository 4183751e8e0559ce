#pragma once
// The switch screen shown while a scene switch started with `switchScene` is under way.
#include "app/StartScreens.h"
#include "engine/scene/component.h"

class UISwitchScene : public tavrin::Component, public SwitchScreen {
public:
    // Activate / deactivate the screen's own scene object.
    void Show() override;
    void Hide() override;
};
