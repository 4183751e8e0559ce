/*
 * Re-sends a cover's pointer events to other objects by raycasting again at the pointer. The
 * covers built on PassEventBase funnel their handlers through pass, which walks the hits past its
 * own object and is told by flags whether to record, click or check a release. clickThrough links
 * these calls: a press sets it, a release compares against it, a click needs it and then clears
 * it. ListPassEvent hooks into the same walk to drive its list, steered by eventName.
 * PassEventButton and ClickThrough raycast for themselves and pick their target by name.
 */
#include "ui/PassEvent.h"

#include <algorithm>

#include "ui/TouchWidgets.h"

using tavrin::EventSystem;
using tavrin::GameObject;
using tavrin::PointerEventData;
using tavrin::PointerEventType;
using tavrin::RaycastResult;
using tavrin::Transform;

namespace {

// A click forwarded beneath needs the pointer to have moved less than this since the press.
constexpr float kClickSlopSquared = 100;

// The limit is exclusive: a move of 6 and 8 pixels gives 36 + 64 = 100 and fails, while 6 and 7
// gives 85 and passes.
bool shortMove(const PointerEventData& data) {
    const tavrin::Vector2 moved = data.position - data.pressPosition;
    return moved.x * moved.x + moved.y * moved.y < kClickSlopSquared;
}

bool ignored(const GameObject& o) {
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (t->gameObject().getComponent<IgnoreEvent>()) return true;
    return false;
}

// Runs `reset` when the scope ends, however it ends.
template <class F>
struct ScopeExit {
    F reset;
    ~ScopeExit() { reset(); }
};
template <class F>
ScopeExit(F) -> ScopeExit<F>;

}  // namespace

// ---- the shared pass ----

void PassEventBase::pass(PointerEventData& data, PointerEventType type, PassFlags flags) {
    EventSystem* events = EventSystem::current();
    if (hasPassEvent_ || !events) return;
    hasPassEvent_ = true;
    // Built only after the guard above, so a re-entrant call that returns early cannot clear the
    // hits being walked or the outer pass's clickThrough.
    const ScopeExit done{[&] {
        hits_.clear();
        hasPassEvent_ = false;
        if (flags.click) clickThrough.reset();
    }};
    events->raycastAll(data.position, hits_);
    sawHits(hits_);
    GameObject* self = &gameObject();
    bool ownSeen = false;
    for (const RaycastResult& hit : hits_) {
        GameObject* h = hit.gameObject.get();
        if (!h || passesOver(*h)) continue;
        if (h == self) {
            ownSeen = true;
            continue;
        }
        // Hits that come before the own object lie above the cover and get nothing; if the cover
        // itself is not among the hits, nothing is forwarded.
        if (!ownSeen) continue;
        const tavrin::Handle<GameObject> target(h);
        if (!flags.click)
            executeHierarchy(*h, type, data);
        else if (clickThrough == h && shortMove(data))
            executeHierarchy(*h, PointerEventType::Click, data);
        GameObject* t = target.get();  // the dispatch may have destroyed it
        // Filled only when empty, hence the reset in the pointer-down handlers before they call
        // pass; without it the widget of an earlier press would stay recorded.
        if (flags.record && t && !ignored(*t) && !clickThrough) clickThrough = t;
        if (flags.checkUp && clickThrough && clickThrough != t)
            executeHierarchy(*clickThrough, PointerEventType::Exit, data);
        break;
    }
    // Reached even with no hit beneath, and still inside the guard, so what afterWalk dispatches
    // cannot start another pass here.
    afterWalk(data);
}

// ---- PassEvent ----

void PassEvent::onPointerClick(PointerEventData& data) {
    onClick.invoke();
    pass(data, PointerEventType::Click, {.click = true});
}
void PassEvent::onPointerDown(PointerEventData& data) {
    clickThrough.reset();
    pass(data, PointerEventType::Down, {.record = true});
}
void PassEvent::onPointerUp(PointerEventData& data) {
    pass(data, PointerEventType::Up, {.checkUp = true});
}
void PassEvent::onPointerExit(PointerEventData& data) {
    pass(data, PointerEventType::Exit, {});
}
void PassEvent::onDrag(PointerEventData& data) {
    pass(data, PointerEventType::Drag, {});
}
void PassEvent::onBeginDrag(PointerEventData& data) {
    pass(data, PointerEventType::BeginDrag, {});
}
void PassEvent::onEndDrag(PointerEventData& data) {
    pass(data, PointerEventType::EndDrag, {});
}

// ---- PassEventOutExit ----

void PassEventOutExit::onPointerDown(PointerEventData& data) {
    clickThrough.reset();
    pass(data, PointerEventType::Down, {.record = true});
}
void PassEventOutExit::onPointerUp(PointerEventData& data) {
    pass(data, PointerEventType::Up, {.checkUp = true});
}
void PassEventOutExit::onDrag(PointerEventData& data) {
    pass(data, PointerEventType::Drag, {});
}
void PassEventOutExit::onBeginDrag(PointerEventData& data) {
    pass(data, PointerEventType::BeginDrag, {});
}
void PassEventOutExit::onEndDrag(PointerEventData& data) {
    pass(data, PointerEventType::EndDrag, {});
}

// ---- ListPassEvent ----

void ListPassEvent::onPointerClick(PointerEventData& data) {
    onClick.invoke();
    // eventName keeps its earlier value here. After a release, onPointerUp has already cleared
    // isBeginDrag, so afterWalk returns at once and the list gets nothing.
    pass(data, PointerEventType::Click, {.click = true});
}
void ListPassEvent::onPointerDown(PointerEventData& data) {
    // Set before pass, because sawHits, passesOver and afterWalk choose what to do by it.
    eventName = "OnPointerDown";
    clickThrough.reset();
    pass(data, PointerEventType::Down, {.record = true});
}
void ListPassEvent::onPointerUp(PointerEventData& data) {
    eventName = "OnPointerUp";
    pass(data, PointerEventType::Up, {.checkUp = true});
    // Cleared after pass, since afterWalk still needs isBeginDrag to send the list its end of
    // drag.
    isBeginDrag = false;
    isCanDrag = true;
}
void ListPassEvent::onPointerExit(PointerEventData& data) {
    eventName = "OnPointerExit";
    // Leaving the cover ends a drag of what lies beneath.
    pass(data, PointerEventType::EndDrag, {});
}
void ListPassEvent::onDrag(PointerEventData& data) {
    eventName = "OnDrag";
    pass(data, PointerEventType::Drag, {});
}
void ListPassEvent::onBeginDrag(PointerEventData& data) {
    eventName = "OnBeginDrag";
    pass(data, PointerEventType::BeginDrag, {});
}
void ListPassEvent::onEndDrag(PointerEventData& data) {
    eventName = "OnEndDrag";
    pass(data, PointerEventType::EndDrag, {});
}

void ListPassEvent::sawHits(const std::vector<RaycastResult>& hits) {
    if (eventName != "OnBeginDrag" || !targetObj) return;
    if (std::any_of(hits.begin(), hits.end(),
                    [&](const RaycastResult& h) { return h.gameObject == targetObj.get(); }))
        isBeginDrag = true;
}

bool ListPassEvent::passesOver(const GameObject& hit) const {
    const bool listDrives =
        eventName == "OnDrag" || eventName == "OnPointerExit" || eventName == "OnBeginDrag";
    // Skipping the list lets the walk reach what lies under it. For drags and exits afterWalk
    // serves the list directly, and as a hit it would get the same event twice.
    return listDrives && targetObj == &hit;
}

void ListPassEvent::afterWalk(PointerEventData& data) {
    GameObject* list = targetObj.get();
    if (!isBeginDrag || !list) return;
    if (eventName == "OnDrag") {
        if (isCanDrag) executeHierarchy(*list, PointerEventType::Drag, data);
    } else if (eventName == "OnPointerExit") {
        // An exit without a list drag has returned above, so it does not block a later drag.
        isCanDrag = false;
        executeHierarchy(*list, PointerEventType::EndDrag, data);
    } else if (eventName == "OnPointerUp") {
        executeHierarchy(*list, PointerEventType::EndDrag, data);
    }
}

// ---- PassEventButton ----

void PassEventButton::onPointerClick(PointerEventData& data) {
    if (forwarding_) return;  // the forwarded click came back up to this cover
    onClick.invoke();
    EventSystem* events = EventSystem::current();
    if (!events) return;
    forwarding_ = true;
    const ScopeExit done{[&] {
        hits_.clear();
        forwarding_ = false;
    }};
    events->raycastAll(data.position, hits_);
    GameObject* self = &gameObject();
    for (const RaycastResult& hit : hits_) {
        GameObject* h = hit.gameObject.get();
        // Unlike pass, this takes hits above the cover too.
        if (!h || h == self) continue;
        // Both names are tested on each hit in turn, so a "btnLand" nearer the front wins over a
        // buttonName match further back.
        const std::string& name = h->name();
        if (name.find(buttonName) == std::string::npos && name.find("btnLand") == std::string::npos)
            continue;
        if (shortMove(data)) {
            // The handle is taken before the click, which may destroy the object.
            const tavrin::Handle<GameObject> target(h);
            executeHierarchy(*h, PointerEventType::Click, data);
            clickThrough = target;
        }
        // The first name match ends the search, even if the pointer moved too far for a click.
        return;
    }
}

// ---- ClickThrough ----

ClickThrough::ClickThrough() {
    if (auto* p = kCtor.patch()) [[unlikely]]
        p->call(this);
}

// Raycasts anew for each event, so a drag goes to whatever matches under the pointer now, not to
// where it began. The first name match ends the search even if it has no TouchHandler, which gives
// nullptr.
TouchHandler* ClickThrough::mergeHandler(const PointerEventData& data) {
    EventSystem* events = EventSystem::current();
    if (!events) return nullptr;
    events->raycastAll(data.position, hits_);
    TouchHandler* handler = nullptr;
    for (const RaycastResult& hit : hits_) {
        GameObject* h = hit.gameObject.get();
        if (h && h->name().find("UIMerge") != std::string::npos) {
            handler = h->getComponent<TouchHandler>();
            break;
        }
    }
    hits_.clear();
    return handler;
}

void ClickThrough::onDrag(PointerEventData& data) {
    if (auto* p = kOnDrag.patch()) [[unlikely]]
        return p->call(this, data);
    if (TouchHandler* handler = mergeHandler(data)) handler->onMove.invoke(data.position);
}

void ClickThrough::onPointerUp(PointerEventData& data) {
    if (auto* p = kOnPointerUp.patch()) [[unlikely]]
        return p->call(this, data);
    if (TouchHandler* handler = mergeHandler(data)) handler->onUp.invoke(data.position);
}
