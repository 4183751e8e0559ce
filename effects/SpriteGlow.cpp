/*
 * Looks up the renderer once in awake(), then changes only its colour's alpha; SetLight does
 * nothing before that or without a matching material.
 */
#include "effects/SpriteGlow.h"

#include "engine/render/material.h"
#include "engine/scene/game_object.h"

using namespace tavrin;

void SpriteGlow::awake() {
    ui_ = Handle<SpriteRenderer>(gameObject().getComponent<SpriteRenderer>());
}

void SpriteGlow::SetLight(bool isVisible) {
    SpriteRenderer* renderer = ui_.get();
    if (!renderer || !renderer->material ||
        renderer->material->name.find("SpriteGlow") == std::string::npos)
        return;
    renderer->color.a = isVisible ? 1.0f : 0.01f;
}
