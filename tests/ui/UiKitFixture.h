#pragma once
// The UI test screen (overlay canvas on a 750 x 1334 screen, event system, touch input) with
// the UI kit's types registered, and helpers to tap and drag with real pointer events.
#include <string>
#include <vector>

#include "core/EventManager.h"
#include "tests/engine/ui/ui_fixture.h"
#include "ui/UiKitTypes.h"

namespace uikit {

using Log = std::vector<std::string>;

class UiKitTest : public tavrin::test::UiTest {
protected:
    UiKitTest() { registerUiKitTypes(registry); }
    ~UiKitTest() override {
        for (const auto& [name, evt] : kGameEventNames) EventManager::offAll(evt);
    }

    // Pointer events for finger 0, one frame of `dt` each: down, the moves, up.
    void tap(tavrin::Vector2 at, float dt = 1.0f / 60) { gesture(at, {}, at, dt); }
    void gesture(tavrin::Vector2 from, const std::vector<tavrin::Vector2>& moves,
                 tavrin::Vector2 to, float dt = 1.0f / 60) {
        pointer(tavrin::input::PointerPhase::Down, from, dt);
        for (tavrin::Vector2 m : moves) pointer(tavrin::input::PointerPhase::Move, m, dt);
        pointer(tavrin::input::PointerPhase::Up, to, dt);
    }
    void pointer(tavrin::input::PointerPhase phase, tavrin::Vector2 at, float dt = 1.0f / 60) {
        input->pointer(0, phase, at.x, at.y);
        step(1, dt);
    }

    // A box that records what it receives into `log` (see test::Recorder).
    tavrin::RectTransform& recorded(const std::string& name, tavrin::Vector2 centre,
                                    tavrin::Vector2 size, tavrin::Transform* parent = nullptr) {
        tavrin::RectTransform& r = box(name, centre, size, parent);
        record(r);
        return r;
    }
    // The log without the events that are not forwarded (enter, potential drag).
    Log forwarded() const {
        Log out;
        for (const std::string& e : log)
            if (e.find(":enter") == std::string::npos && e.find(":init") == std::string::npos)
                out.push_back(e);
        return out;
    }
};

}  // namespace uikit
