#pragma once
// The game's component types in a harness world with an overlay canvas (no scaler: its units
// are screen pixels), images made on it, and the app's shaders.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/scene/game_object.h"
#include "engine/testing/harness.h"
#include "engine/ui/ui.h"
#include "tests/app/assembly/GameRegistry.h"
#include "tests/engine/render/render_fixture.h"

namespace tavrin::test {

class EffectsTest : public ::testing::Test {
protected:
    EffectsTest() {
        Screen::setSize(96, 96);
        GameObject& root = world().createUiObject("Canvas");
        canvas = &root.addComponent<Canvas>();
    }
    ~EffectsTest() override { Screen::setSize(1080, 2340); }

    World& world() { return harness.world(); }
    // A `size` pixels square image centred at `centre` showing `sprite`, on an inactive
    // object (so that its effect, added next, starts with it).
    Image& image(const std::string& name, std::shared_ptr<Sprite> sprite, Vector2 centre = {48, 48},
                 float size = 32) {
        GameObject& o = world().createUiObject(name);
        o.setActive(false);
        RectTransform& r = *o.rectTransform();
        r.setParent(&canvas->transform(), false);
        r.setAnchorMin({0, 0});
        r.setAnchorMax({0, 0});
        r.setSizeDelta({size, size});
        r.setAnchoredPosition(centre);
        Image& image = o.addComponent<Image>();
        image.sprite = std::move(sprite);
        return image;
    }
    // Activates the object and runs its start.
    template <class Effect>
    Effect& started(Effect& effect) {
        effect.gameObject().setActive(true);
        harness.step();
        return effect;
    }

    AppShaders shaders;
    Harness harness{&gameRegistry()};
    Canvas* canvas = nullptr;
};

}  // namespace tavrin::test
