#pragma once
// Switches a glow sprite on and off through its alpha, when its sprite renderer draws with the
// glow material (a material whose name contains "SpriteGlow").
#include "engine/render/render.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

class SpriteGlow : public tavrin::Component {
public:
    // Alpha 1 when visible, else 0.01 (red, green and blue kept); nothing with any other
    // material.
    void SetLight(bool isVisible);

    // Takes the sprite renderer on its object.
    void awake() override;

private:
    tavrin::Handle<tavrin::SpriteRenderer> ui_;
};
