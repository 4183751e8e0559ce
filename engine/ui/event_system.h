#pragma once
// The UI event system: raycasts of every graphic under a screen point, and the pointer
// pipeline that turns each frame's touches into pointer events for components.
//
// Pipeline, per touch, in the input phase right after the touches are updated:
//   press    enter/exit towards the topmost hit; pointer-down by hierarchy dispatch from the
//            hit (the object that handled it, or else the nearest click handler, is pressed);
//            the nearest drag handler gets initialize-potential-drag.
//   move     enter/exit as the pointer crosses objects; once the pointer has moved the drag
//            threshold from its press position, begin-drag, then drag every frame it moves
//            (the pressed object gets pointer-up when another object takes the drag).
//   release  pointer-up to the pressed object; click when the release is over the same click
//            handler and no drag took the press; end-drag; exit from everything entered.
//            A cancelled touch (app paused, focus lost) is released without a click.
// Scrolling (mouse wheel) goes to the nearest scroll handler under the primary pointer.
//
// Hierarchy dispatch delivers an event to the nearest object, from the given one upwards,
// that has an active and enabled component handling it; direct dispatch only to the given
// object. Every handler on that object is called; an error escaping one is reported and the
// others still run.
#include <cstdint>
#include <map>
#include <vector>

#include "engine/base/math.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

namespace tavrin {

class Camera;
class Canvas;
class Graphic;

struct RaycastResult {
    Handle<GameObject> gameObject;
    Handle<Graphic> graphic;
    Handle<Canvas> canvas;  // the root canvas of the graphic
    Handle<Camera> camera;  // the camera the canvas is seen through; none for overlays
    float distance = 0;     // from the camera, in world units
    int depth = 0;          // drawing order within its root canvas
    int sortingLayer = 0, sortingOrder = 0;
    Vector2 screenPosition;
    Vector3 worldPosition;
    bool isValid() const { return gameObject != nullptr; }
};

struct PointerEventData {
    int pointerId = 0;
    Vector2 position, delta, pressPosition;
    Vector2 scrollDelta;
    Handle<GameObject> pointerEnter;          // topmost object entered
    Handle<GameObject> pointerPress;          // the object that took the press
    Handle<GameObject> rawPointerPress;       // the object hit at the press
    Handle<GameObject> pointerDrag;           // the object that drags
    std::vector<Handle<GameObject>> hovered;  // entered objects, the topmost first
    RaycastResult pointerCurrentRaycast, pointerPressRaycast;
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;  // a handler may clear it in initialize-potential-drag
    int clickCount = 0;
    float clickTime = 0;
    bool used = false;  // a handler may mark the event used

    const Camera* pressEventCamera() const { return pointerPressRaycast.camera.get(); }
    const Camera* enterEventCamera() const { return pointerCurrentRaycast.camera.get(); }
    bool isPointerMoving() const { return delta != Vector2{}; }
};

enum class PointerEventType {
    Enter,
    Exit,
    Down,
    Up,
    Click,
    InitializePotentialDrag,
    BeginDrag,
    Drag,
    EndDrag,
    Scroll,
};

// Handler interfaces: a component implements the ones it handles.
class PointerEnterHandler {
public:
    virtual void onPointerEnter(PointerEventData& data) = 0;

protected:
    ~PointerEnterHandler() = default;
};
class PointerExitHandler {
public:
    virtual void onPointerExit(PointerEventData& data) = 0;

protected:
    ~PointerExitHandler() = default;
};
class PointerDownHandler {
public:
    virtual void onPointerDown(PointerEventData& data) = 0;

protected:
    ~PointerDownHandler() = default;
};
class PointerUpHandler {
public:
    virtual void onPointerUp(PointerEventData& data) = 0;

protected:
    ~PointerUpHandler() = default;
};
class PointerClickHandler {
public:
    virtual void onPointerClick(PointerEventData& data) = 0;

protected:
    ~PointerClickHandler() = default;
};
class InitializePotentialDragHandler {
public:
    virtual void onInitializePotentialDrag(PointerEventData& data) = 0;

protected:
    ~InitializePotentialDragHandler() = default;
};
class BeginDragHandler {
public:
    virtual void onBeginDrag(PointerEventData& data) = 0;

protected:
    ~BeginDragHandler() = default;
};
class DragHandler {
public:
    virtual void onDrag(PointerEventData& data) = 0;

protected:
    ~DragHandler() = default;
};
class EndDragHandler {
public:
    virtual void onEndDrag(PointerEventData& data) = 0;

protected:
    ~EndDragHandler() = default;
};
class ScrollHandler {
public:
    virtual void onScroll(PointerEventData& data) = 0;

protected:
    ~ScrollHandler() = default;
};

// Whether `component` is active and enabled and handles events of that type.
bool handles(Component& component, PointerEventType type);
// Direct dispatch: every handler of that type on `target`; false when there was none.
bool execute(GameObject& target, PointerEventType type, PointerEventData& data);
// Hierarchy dispatch: to the nearest object from `target` upwards with a handler; returns
// that object, or nullptr.
GameObject* executeHierarchy(GameObject& target, PointerEventType type, PointerEventData& data);
// The nearest object from `target` upwards with a handler of that type, or nullptr.
GameObject* eventHandler(GameObject& target, PointerEventType type);

class EventSystem final : public Component {
public:
    // The most recently enabled event system still enabled, or nullptr. Only it processes
    // the touches.
    static EventSystem* current();

    // Pixels a pointer moves from its press position before a drag begins.
    int pixelDragThreshold = 10;

    // Every graphic under the screen point that takes raycasts, the frontmost first. The
    // layout is the one of the frame's first raycast (see Canvas::forceUpdateCanvases).
    void raycastAll(Vector2 screenPosition, std::vector<RaycastResult>& results);
    // The pointer data of a finger that is down, or nullptr.
    PointerEventData* pointerData(int pointerId);
    // Whether the finger is over a UI object; a finger lifted this frame answers for the
    // place it lifted at until the next frame, so code that reacts to the lift can ask.
    bool isPointerOverGameObject(int pointerId);
    // The UI object the finger is over (as isPointerOverGameObject answers), or nullptr: code
    // that reacts to a lift can tell a button from a full-screen surface behind everything.
    GameObject* objectUnderPointer(int pointerId);

    // The pipeline for this frame's touches; runs by itself in the input phase while an
    // input exists (engine/input).
    void process();

    void onEnable() override;
    void onDisable() override;
    // Starts listening when the input is made after the event system.
    void update() override { listen(); }

private:
    void listen();
    void processPress(PointerEventData& data, bool pressed, bool released, bool canceled);
    void processMove(PointerEventData& data);
    void processDrag(PointerEventData& data);
    void enterAndExit(PointerEventData& data, GameObject* newEnter);
    void processScroll();

    std::map<int, PointerEventData> pointers_;
    // The fingers lifted over a UI object this frame, with the object.
    std::vector<std::pair<int, Handle<GameObject>>> liftedOverObject_;
    std::vector<RaycastResult> hits_;
    std::uint64_t inputListener_ = 0;
    bool listening_ = false;
};

}  // namespace tavrin
