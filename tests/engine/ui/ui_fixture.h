#pragma once
// A screen with an overlay canvas, the event system and touch input, and helpers to lay out
// boxes and record the pointer events they receive.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/testing/harness.h"
#include "engine/ui/ui.h"

namespace tavrin::test {

using EventLog = std::vector<std::string>;

// Records every pointer event as "<object>:<event>".
class Recorder : public Component,
                 public PointerEnterHandler,
                 public PointerExitHandler,
                 public PointerDownHandler,
                 public PointerUpHandler,
                 public PointerClickHandler,
                 public InitializePotentialDragHandler,
                 public BeginDragHandler,
                 public DragHandler,
                 public EndDragHandler,
                 public ScrollHandler {
public:
    EventLog* log = nullptr;
    void note(const char* what) { log->push_back(gameObject().name() + ":" + what); }
    void onPointerEnter(PointerEventData&) override { note("enter"); }
    void onPointerExit(PointerEventData&) override { note("exit"); }
    void onPointerDown(PointerEventData&) override { note("down"); }
    void onPointerUp(PointerEventData&) override { note("up"); }
    void onPointerClick(PointerEventData&) override { note("click"); }
    void onInitializePotentialDrag(PointerEventData&) override { note("init"); }
    void onBeginDrag(PointerEventData&) override { note("begin"); }
    void onDrag(PointerEventData&) override { note("drag"); }
    void onEndDrag(PointerEventData&) override { note("end"); }
    void onScroll(PointerEventData&) override { note("scroll"); }
};

// Records clicks only.
class ClickRecorder : public Component, public PointerClickHandler {
public:
    EventLog* log = nullptr;
    void onPointerClick(PointerEventData&) override {
        log->push_back(gameObject().name() + ":click");
    }
};

class UiTest : public ::testing::Test {
protected:
    UiTest() {
        registerRenderTypes(registry);
        registerUiTypes(registry);
        harness = std::make_unique<Harness>(&registry);
        input = std::make_unique<input::Input>(harness->loop());
        Screen::setSize(750, 1334);
        TextMetrics::setCurrent(std::make_shared<FixedTextMetrics>());
        GameObject& root = world().createUiObject("Canvas");
        canvas = &root.addComponent<Canvas>();
        root.addComponent<CanvasScaler>();
        events = &world().createObject("EventSystem").addComponent<EventSystem>();
    }
    ~UiTest() override {
        input.reset();
        harness.reset();
        Screen::setSize(1080, 2340);
        TextMetrics::setCurrent(nullptr);
    }

    World& world() { return harness->world(); }
    void step(int frames = 1, float delta = 1.0f / 60) { harness->step(frames, delta); }

    // A box of `size` centred at `centre` from the parent's bottom-left corner (pixels of the
    // 750 x 1334 screen for boxes on the canvas), with an image that takes raycasts.
    RectTransform& box(const std::string& name, Vector2 centre, Vector2 size,
                       Transform* parent = nullptr) {
        GameObject& o = world().createUiObject(name);
        RectTransform& r = *o.rectTransform();
        r.setParent(parent ? parent : &canvas->transform(), false);
        // Anchored at the parent's bottom-left corner, so positions read as in the parent.
        r.setAnchorMin({0, 0});
        r.setAnchorMax({0, 0});
        r.setSizeDelta(size);
        r.setAnchoredPosition(centre);
        o.addComponent<Image>();
        return r;
    }
    Recorder& record(RectTransform& r) {
        auto& rec = r.gameObject().addComponent<Recorder>();
        rec.log = &log;
        return rec;
    }

    std::vector<std::string> hitNames(Vector2 point) {
        std::vector<RaycastResult> hits;
        events->raycastAll(point, hits);
        std::vector<std::string> names;
        for (const RaycastResult& h : hits) names.push_back(h.gameObject->name());
        return names;
    }

    // Raw pointer events for finger 0, each followed by one frame.
    void press(Vector2 p) { frameWith(input::PointerPhase::Down, p); }
    void moveTo(Vector2 p) { frameWith(input::PointerPhase::Move, p); }
    void release(Vector2 p) { frameWith(input::PointerPhase::Up, p); }
    void frameWith(input::PointerPhase phase, Vector2 p) {
        input->pointer(0, phase, p.x, p.y);
        step();
    }

    ComponentRegistry registry;
    std::unique_ptr<Harness> harness;
    std::unique_ptr<input::Input> input;
    Canvas* canvas = nullptr;
    EventSystem* events = nullptr;
    EventLog log;
};

}  // namespace tavrin::test
