/*
 * Turns touches and wheel movement into calls on the handler interfaces that components implement.
 * Once a frame the input calls process() on the current event system; it raycasts at each touch,
 * and the press, move and drag steps compare the hit with the PointerEventData kept for that
 * finger and dispatch what changed. That record is made when a touch begins and erased when it
 * ends. Handlers may destroy objects or switch the system off, so targets are kept as handles.
 */
#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/input/input.h"
#include "engine/scene/world.h"
#include "engine/ui/internal/layout.h"

namespace tavrin {
namespace {

// The enabled event systems in the order they were enabled; the last is the current one.
std::vector<Handle<EventSystem>>& enabledSystems() {
    static std::vector<Handle<EventSystem>> systems;
    return systems;
}

// Calls the handler of `type` that `component` implements; false when it has none.
bool call(Component& component, PointerEventType type, PointerEventData& data) {
    using T = PointerEventType;
    // The handlers return void; the comma runs one and then yields true. The dynamic_cast reaches
    // an interface that Component itself does not derive from, through the real type of the
    // object.
    switch (type) {
        case T::Enter:
            if (auto* h = dynamic_cast<PointerEnterHandler*>(&component))
                return h->onPointerEnter(data), true;
            return false;
        case T::Exit:
            if (auto* h = dynamic_cast<PointerExitHandler*>(&component))
                return h->onPointerExit(data), true;
            return false;
        case T::Down:
            if (auto* h = dynamic_cast<PointerDownHandler*>(&component))
                return h->onPointerDown(data), true;
            return false;
        case T::Up:
            if (auto* h = dynamic_cast<PointerUpHandler*>(&component))
                return h->onPointerUp(data), true;
            return false;
        case T::Click:
            if (auto* h = dynamic_cast<PointerClickHandler*>(&component))
                return h->onPointerClick(data), true;
            return false;
        case T::InitializePotentialDrag:
            if (auto* h = dynamic_cast<InitializePotentialDragHandler*>(&component))
                return h->onInitializePotentialDrag(data), true;
            return false;
        case T::BeginDrag:
            if (auto* h = dynamic_cast<BeginDragHandler*>(&component))
                return h->onBeginDrag(data), true;
            return false;
        case T::Drag:
            if (auto* h = dynamic_cast<DragHandler*>(&component)) return h->onDrag(data), true;
            return false;
        case T::EndDrag:
            if (auto* h = dynamic_cast<EndDragHandler*>(&component))
                return h->onEndDrag(data), true;
            return false;
        case T::Scroll:
            if (auto* h = dynamic_cast<ScrollHandler*>(&component)) return h->onScroll(data), true;
            return false;
    }
    return false;
}

// Makes the same casts as call() but runs nothing. The two switches must cover the same event
// types: one missing from call() would make execute() report a receiver that was never called.
bool implements(Component& component, PointerEventType type) {
    using T = PointerEventType;
    switch (type) {
        case T::Enter:
            return dynamic_cast<PointerEnterHandler*>(&component);
        case T::Exit:
            return dynamic_cast<PointerExitHandler*>(&component);
        case T::Down:
            return dynamic_cast<PointerDownHandler*>(&component);
        case T::Up:
            return dynamic_cast<PointerUpHandler*>(&component);
        case T::Click:
            return dynamic_cast<PointerClickHandler*>(&component);
        case T::InitializePotentialDrag:
            return dynamic_cast<InitializePotentialDragHandler*>(&component);
        case T::BeginDrag:
            return dynamic_cast<BeginDragHandler*>(&component);
        case T::Drag:
            return dynamic_cast<DragHandler*>(&component);
        case T::EndDrag:
            return dynamic_cast<EndDragHandler*>(&component);
        case T::Scroll:
            return dynamic_cast<ScrollHandler*>(&component);
    }
    return false;
}

GameObject* get(const Handle<GameObject>& h) {
    return h.get();
}

}  // namespace

// A disabled component counts as having no handler, so eventHandler() looks past it to the
// parents.
bool handles(Component& component, PointerEventType type) {
    return component.isActiveAndEnabled() && implements(component, type);
}

// Lists the receivers first and then calls them, so handlers that add or remove components cannot
// upset the walk over the component list. The result is true as soon as a receiver was listed,
// even if it was gone by its turn or threw.
bool execute(GameObject& target, PointerEventType type, PointerEventData& data) {
    // By handle: a handler may destroy components of the object, or the object.
    std::vector<Handle<Component>> receivers;
    for (const auto& c : target.components())
        if (handles(*c, type)) receivers.emplace_back(c.get());
    for (const Handle<Component>& r : receivers) {
        Component* c = r.get();
        if (!c || !c->isActiveAndEnabled()) continue;
        try {
            call(*c, type, data);
        } catch (...) {
            c->world().reportError(std::current_exception());
        }
    }
    return !receivers.empty();
}

// Climbs from the target itself towards the root. For a label inside a button, where only the
// button handles clicks, a hit on the label gives the button.
GameObject* eventHandler(GameObject& target, PointerEventType type) {
    for (Transform* t = &target.transform(); t; t = t->parent()) {
        GameObject& o = t->gameObject();
        for (const auto& c : o.components())
            if (handles(*c, type)) return &o;
    }
    return nullptr;
}

GameObject* executeHierarchy(GameObject& target, PointerEventType type, PointerEventData& data) {
    GameObject* handler = eventHandler(target, type);
    if (handler) execute(*handler, type, data);
    return handler;
}

// ---- EventSystem ----

EventSystem* EventSystem::current() {
    auto& systems = enabledSystems();
    std::erase_if(systems, [](const Handle<EventSystem>& s) { return !s; });
    return systems.empty() ? nullptr : systems.back().get();
}

// Removing before adding keeps one entry per system and puts this one last, which makes it
// current. With A and B enabled in that order, disabling and enabling A leaves B, A, and A takes
// over.
void EventSystem::onEnable() {
    std::erase(enabledSystems(), Handle<EventSystem>(this));
    enabledSystems().emplace_back(this);
    listen();
}

// Called on enable and on each update but registers once: listening_ stays false until an input
// exists, and then blocks further registrations.
void EventSystem::listen() {
    if (auto* input = input::Input::currentOrNull(); input && !listening_) {
        // Only the current event system takes the touches: with two (one kept from the first
        // scene, one in the loaded scene) every tap would otherwise click twice.
        inputListener_ = input->addFrameListener([self = Handle<EventSystem>(this)] {
            if (EventSystem* s = self.get(); s && s->isActiveAndEnabled() && s == current())
                s->process();
        });
        listening_ = true;
    }
}

// A finger still down at this point stays ignored when the system is enabled again, because
// process() accepts a finger without a record only when its touch begins.
void EventSystem::onDisable() {
    if (listening_) {
        if (auto* input = input::Input::currentOrNull()) input->removeFrameListener(inputListener_);
        listening_ = false;
    }
    std::erase(enabledSystems(), Handle<EventSystem>(this));
    // Pointers in progress end without their release events.
    pointers_.clear();
}

void EventSystem::raycastAll(Vector2 screenPosition, std::vector<RaycastResult>& results) {
    UiLayout::of(world()).raycast(screenPosition, results);
}

PointerEventData* EventSystem::pointerData(int pointerId) {
    auto it = pointers_.find(pointerId);
    return it == pointers_.end() ? nullptr : &it->second;
}

bool EventSystem::isPointerOverGameObject(int pointerId) {
    return objectUnderPointer(pointerId) != nullptr;
}

GameObject* EventSystem::objectUnderPointer(int pointerId) {
    if (const PointerEventData* data = pointerData(pointerId); data && data->pointerEnter)
        return get(data->pointerEnter);
    for (const auto& [finger, object] : liftedOverObject_)
        if (finger == pointerId) return get(object);
    return nullptr;
}

void EventSystem::process() {
    // The frame's layout, read before any handler runs: canvases fit the screen every frame.
    UiLayout::of(world());
    // A lift recorded in one pass can be asked about until the next. Clearing before the input
    // check keeps old answers from surviving the loss of the input.
    liftedOverObject_.clear();
    input::Input* in = input::Input::currentOrNull();
    if (!in) return;
    const std::vector<input::Touch> touches = in->touches();  // a handler may play input
    for (const input::Touch& touch : touches) {
        using input::TouchPhase;
        const bool pressed = touch.phase == TouchPhase::Began;
        const bool canceled = touch.phase == TouchPhase::Canceled;
        // A cancelled touch takes the release path too, so that pointer-up, end-drag and exits
        // still arrive; only the click is held back.
        const bool released = canceled || touch.phase == TouchPhase::Ended;
        if (!pressed && !pointers_.count(touch.fingerId)) continue;  // began before we listened
        PointerEventData& data = pointers_[touch.fingerId];
        data.pointerId = touch.fingerId;
        data.position = touch.position;
        data.delta = touch.deltaPosition;
        data.scrollDelta = {};
        raycastAll(touch.position, hits_);
        data.pointerCurrentRaycast = hits_.empty() ? RaycastResult{} : hits_.front();
        processPress(data, pressed, released, canceled);
        if (!released) {
            processMove(data);
            processDrag(data);
        } else {
            if (get(data.pointerCurrentRaycast.gameObject))
                liftedOverObject_.emplace_back(touch.fingerId,
                                               data.pointerCurrentRaycast.gameObject);
            pointers_.erase(touch.fingerId);
        }
        if (!isActiveAndEnabled()) return;  // a handler turned the event system off
    }
    processScroll();
}

// Runs for each tracked touch but does nothing while a finger is merely held. pressed and released
// are never both set, as they come from one phase value.
void EventSystem::processPress(PointerEventData& data, bool pressed, bool released, bool canceled) {
    GameObject* over = get(data.pointerCurrentRaycast.gameObject);
    if (pressed) {
        data.eligibleForClick = true;
        // With no movement recorded, processDrag() returns at once, so a drag does not begin in
        // the frame of the press.
        data.delta = {};
        data.dragging = false;
        data.useDragThreshold = true;
        data.used = false;
        data.pressPosition = data.position;
        data.pointerPressRaycast = data.pointerCurrentRaycast;
        if (get(data.pointerEnter) != over) enterAndExit(data, over);
        GameObject* pressedObject = nullptr;
        if (over) {
            pressedObject = executeHierarchy(*over, PointerEventType::Down, data);
            // An object that handles only clicks still has to be remembered as pressed, or the
            // release could not match it; hence the second lookup.
            if (!pressedObject) pressedObject = eventHandler(*over, PointerEventType::Click);
        }
        const float now = world().time().time;
        data.clickCount =
            pressedObject && pressedObject == get(data.pointerPress) && now - data.clickTime < 0.3f
                ? data.clickCount + 1
                : 1;
        data.clickTime = now;
        data.pointerPress = pressedObject;
        data.rawPointerPress = over;
        // Looked up from the hit, apart from the pressed object: for a button inside a scrolling
        // list, the button takes the press and the list the drag.
        data.pointerDrag = over ? eventHandler(*over, PointerEventType::Drag) : nullptr;
        if (GameObject* drag = get(data.pointerDrag))
            execute(*drag, PointerEventType::InitializePotentialDrag, data);
    }
    // The order is pointer-up, click, end-drag, exits. Targets are read from their handles just
    // before each event, since an earlier handler may have destroyed them.
    if (released) {
        if (GameObject* press = get(data.pointerPress)) execute(*press, PointerEventType::Up, data);
        // A click needs the release over the click handler that took the press.
        over = get(data.pointerCurrentRaycast.gameObject);
        GameObject* clickHandler = over ? eventHandler(*over, PointerEventType::Click) : nullptr;
        GameObject* press = get(data.pointerPress);
        if (press && press == clickHandler && data.eligibleForClick && !canceled)
            execute(*press, PointerEventType::Click, data);
        data.eligibleForClick = false;
        data.pointerPress = nullptr;
        data.rawPointerPress = nullptr;
        if (GameObject* drag = get(data.pointerDrag); drag && data.dragging)
            execute(*drag, PointerEventType::EndDrag, data);
        data.dragging = false;
        data.pointerDrag = nullptr;
        enterAndExit(data, nullptr);
    }
}

void EventSystem::processMove(PointerEventData& data) {
    enterAndExit(data, get(data.pointerCurrentRaycast.gameObject));
}

void EventSystem::processDrag(PointerEventData& data) {
    GameObject* drag = get(data.pointerDrag);
    if (!drag || !data.isPointerMoving()) return;
    if (!data.dragging) {
        const Vector2 moved = data.pressPosition - data.position;
        const float threshold = static_cast<float>(pixelDragThreshold);
        // Comparing squares spares a square root. At the default of 10 pixels, a move of (6, 8)
        // gives 36 + 64 = 100 and begins the drag; (6, 7) gives 85 and does not.
        if (!data.useDragThreshold ||
            moved.x * moved.x + moved.y * moved.y >= threshold * threshold) {
            execute(*drag, PointerEventType::BeginDrag, data);
            data.dragging = true;
        }
    }
    if (!data.dragging) return;
    // The drag takes over from the press.
    if (GameObject* press = get(data.pointerPress); press && press != drag) {
        // With the press cleared, the release sends neither a second pointer-up nor a click. When
        // one object takes both press and drag, this is skipped and a click can still follow.
        execute(*press, PointerEventType::Up, data);
        data.eligibleForClick = false;
        data.pointerPress = nullptr;
        data.rawPointerPress = nullptr;
    }
    if (GameObject* d = get(data.pointerDrag)) execute(*d, PointerEventType::Drag, data);
}

// Sends only the difference between two chains of ancestors. Going from a label in button A to
// button B, both under one panel, the label and A get exits, B gets an enter, and the panel gets
// nothing.
void EventSystem::enterAndExit(PointerEventData& data, GameObject* newEnter) {
    // Leaving everything: exits to all entered objects.
    if (!newEnter || !get(data.pointerEnter)) {
        // Also reached when the entered object was destroyed: its surviving ancestors get exits
        // here and, if they lie above the new object, enters again below. Handlers find hovered
        // already empty.
        const auto hovered = std::move(data.hovered);
        data.hovered.clear();
        for (const Handle<GameObject>& h : hovered)
            if (GameObject* o = h.get()) execute(*o, PointerEventType::Exit, data);
        if (!newEnter) {
            data.pointerEnter = nullptr;
            return;
        }
    }
    GameObject* oldEnter = get(data.pointerEnter);
    if (oldEnter == newEnter) return;
    // Exits up to, and enters down from, the nearest ancestor both share.
    const auto contains = [](const Transform* t, const Transform* leaf) {
        // A leaf counts as containing itself, so moving onto a child finds the old object as the
        // shared ancestor and sends it no exit.
        for (const Transform* x = leaf; x; x = x->parent())
            if (x == t) return true;
        return false;
    };
    const Transform* common = nullptr;
    if (oldEnter)
        for (const Transform* t = &oldEnter->transform(); t; t = t->parent())
            if (contains(t, &newEnter->transform())) {
                common = t;
                break;
            }
    if (oldEnter)
        for (Transform* t = &oldEnter->transform(); t && t != common; t = t->parent()) {
            GameObject& o = t->gameObject();
            std::erase_if(data.hovered, [&](const Handle<GameObject>& h) { return h == &o; });
            execute(o, PointerEventType::Exit, data);
        }
    data.pointerEnter = newEnter;
    std::vector<Handle<GameObject>> entered;
    for (Transform* t = &newEnter->transform(); t && t != common; t = t->parent())
        entered.emplace_back(&t->gameObject());
    // Topmost first in `hovered`, as the objects are entered.
    data.hovered.insert(data.hovered.begin(), entered.begin(), entered.end());
    for (const Handle<GameObject>& h : entered)
        if (GameObject* o = h.get()) execute(*o, PointerEventType::Enter, data);
}

// Uses a record of its own with the id -1, so the wheel leaves the fingers' state alone. Only the
// front hit counts: if neither it nor an ancestor handles scrolling, objects behind it get
// nothing.
void EventSystem::processScroll() {
    input::Input* in = input::Input::currentOrNull();
    if (!in || in->scrollDelta() == Vector2{}) return;
    PointerEventData data;
    data.pointerId = -1;
    data.position = in->pointerPosition();
    data.scrollDelta = in->scrollDelta();
    raycastAll(data.position, hits_);
    if (hits_.empty()) return;
    data.pointerCurrentRaycast = hits_.front();
    if (GameObject* over = get(data.pointerCurrentRaycast.gameObject))
        executeHierarchy(*over, PointerEventType::Scroll, data);
}

}  // namespace tavrin
