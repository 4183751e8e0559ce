#pragma once
// Covers that let the widgets beneath them react: a cover re-sends the pointer events it
// receives to the first object hit below its own object, so a widget under it sees the same
// press, release, drag and exit as if the cover were not there. It gets a click only when the
// press began on it and the pointer moved less than 10 pixels; a widget pressed through the
// cover but no longer under the pointer at release gets a pointer-exit instead of staying
// pressed.
//
//   PassEvent         every kind of pointer event
//   PassEventOutExit  no click and no exit
//   ListPassEvent     drags over its list (`targetObj`) scroll the list; the rest goes beneath
//   PassEventButton   clicks only, to a button picked by name anywhere under the pointer
//   ClickThrough      drags and releases, to the TouchHandler of the first "UIMerge" hit
//
// IgnoreEvent on an object or an ancestor keeps it from being recorded as the pressed widget
// (it still receives what is forwarded); BlockEvent is a marker for scripts only.
#include <string>
#include <vector>

#include "engine/script/patch.h"
#include "engine/ui/callback_list.h"
#include "engine/ui/event_system.h"

class IgnoreEvent final : public tavrin::Component {};
class BlockEvent final : public tavrin::Component {};

// The forwarding pass the covers share.
class PassEventBase : public tavrin::Component {
public:
    // The object beneath that took the last forwarded pointer-down; none when there is none.
    tavrin::Handle<tavrin::GameObject> clickThrough;

protected:
    struct PassFlags {
        bool record = false;   // a pointer-down: remember the target as `clickThrough`
        bool click = false;    // deliver a click only to `clickThrough`, after a short move
        bool checkUp = false;  // a release elsewhere exits `clickThrough`
    };
    // Delivers `type` to the first hit below the own object. A pass does not re-enter itself
    // (dispatch beneath may walk up to this very component); its state is reset however it
    // ends, an error included.
    void pass(tavrin::PointerEventData& data, tavrin::PointerEventType type, PassFlags flags);

    // ListPassEvent's additions: a look at the hits before the walk, hits the walk passes
    // over, and work after it.
    virtual void sawHits(const std::vector<tavrin::RaycastResult>&) {}
    virtual bool passesOver(const tavrin::GameObject&) const { return false; }
    virtual void afterWalk(tavrin::PointerEventData&) {}

private:
    std::vector<tavrin::RaycastResult> hits_;
    bool hasPassEvent_ = false;
};

class PassEvent : public PassEventBase,
                  public tavrin::PointerClickHandler,
                  public tavrin::PointerDownHandler,
                  public tavrin::PointerUpHandler,
                  public tavrin::PointerExitHandler,
                  public tavrin::DragHandler,
                  public tavrin::BeginDragHandler,
                  public tavrin::EndDragHandler {
public:
    // Every click the event system sends this cover, before forwarding, with no distance test.
    tavrin::VoidCallbacks onClick;

    // The fields scenes set and scripts read and write.
    template <class Fields>
    static void describeFields(Fields& fields) {
        fields.field("onClick", &PassEvent::onClick)
            .field("clickThrough", &PassEvent::clickThrough);
    }

    void onPointerClick(tavrin::PointerEventData& data) override;
    void onPointerDown(tavrin::PointerEventData& data) override;
    void onPointerUp(tavrin::PointerEventData& data) override;
    void onPointerExit(tavrin::PointerEventData& data) override;
    void onDrag(tavrin::PointerEventData& data) override;
    void onBeginDrag(tavrin::PointerEventData& data) override;
    void onEndDrag(tavrin::PointerEventData& data) override;
};

class PassEventOutExit : public PassEventBase,
                         public tavrin::PointerDownHandler,
                         public tavrin::PointerUpHandler,
                         public tavrin::DragHandler,
                         public tavrin::BeginDragHandler,
                         public tavrin::EndDragHandler {
public:
    // The fields scenes set and scripts read and write.
    template <class Fields>
    static void describeFields(Fields& fields) {
        fields.field("clickThrough", &PassEventOutExit::clickThrough);
    }

    void onPointerDown(tavrin::PointerEventData& data) override;
    void onPointerUp(tavrin::PointerEventData& data) override;
    void onDrag(tavrin::PointerEventData& data) override;
    void onBeginDrag(tavrin::PointerEventData& data) override;
    void onEndDrag(tavrin::PointerEventData& data) override;
};

// A cover over a scrolling list: a drag that begins with the list under the pointer drives
// the list directly, while presses, releases and short clicks reach the item beneath.
// Leaving the cover ends the list's drag; no further drags reach it until the release.
class ListPassEvent : public PassEventBase,
                      public tavrin::PointerClickHandler,
                      public tavrin::PointerDownHandler,
                      public tavrin::PointerUpHandler,
                      public tavrin::PointerExitHandler,
                      public tavrin::DragHandler,
                      public tavrin::BeginDragHandler,
                      public tavrin::EndDragHandler {
public:
    tavrin::VoidCallbacks onClick;
    // The handler being run: "OnPointerDown", "OnPointerUp", "OnPointerExit", "OnDrag",
    // "OnBeginDrag" or "OnEndDrag" (a click leaves it as it was).
    std::string eventName;
    tavrin::Handle<tavrin::GameObject> targetObj;  // the list that takes the drags
    bool isBeginDrag = false;                      // a drag began over the list
    bool isCanDrag = true;                         // false once the pointer left during a drag

    // The fields scenes set and scripts read and write.
    template <class Fields>
    static void describeFields(Fields& fields) {
        fields.field("onClick", &ListPassEvent::onClick)
            .field("clickThrough", &ListPassEvent::clickThrough)
            .field("eventName", &ListPassEvent::eventName)
            .field("targetObj", &ListPassEvent::targetObj)
            .field("isBeginDrag", &ListPassEvent::isBeginDrag)
            .field("isCanDrag", &ListPassEvent::isCanDrag);
    }

    void onPointerClick(tavrin::PointerEventData& data) override;
    void onPointerDown(tavrin::PointerEventData& data) override;
    void onPointerUp(tavrin::PointerEventData& data) override;
    void onPointerExit(tavrin::PointerEventData& data) override;
    void onDrag(tavrin::PointerEventData& data) override;
    void onBeginDrag(tavrin::PointerEventData& data) override;
    void onEndDrag(tavrin::PointerEventData& data) override;

protected:
    void sawHits(const std::vector<tavrin::RaycastResult>& hits) override;
    bool passesOver(const tavrin::GameObject& hit) const override;
    void afterWalk(tavrin::PointerEventData& data) override;
};

// Forwards a short click to the first object under the pointer whose name contains
// `buttonName` (or else "btnLand"). Its own object is never the target, and a click that
// comes back to it while it forwards is not forwarded again.
class PassEventButton : public tavrin::Component, public tavrin::PointerClickHandler {
public:
    tavrin::VoidCallbacks onClick;
    tavrin::Handle<tavrin::GameObject> clickThrough;  // the last object the click went to
    std::string buttonName;

    // The fields scenes set and scripts read and write.
    template <class Fields>
    static void describeFields(Fields& fields) {
        fields.field("onClick", &PassEventButton::onClick)
            .field("clickThrough", &PassEventButton::clickThrough)
            .field("buttonName", &PassEventButton::buttonName);
    }

    void onPointerClick(tavrin::PointerEventData& data) override;

private:
    std::vector<tavrin::RaycastResult> hits_;
    bool forwarding_ = false;
};

// Hands drags and releases to the position callbacks of the TouchHandler on the first object
// under the pointer whose name contains "UIMerge". Patchable.
class ClickThrough : public tavrin::Component,
                     public tavrin::DragHandler,
                     public tavrin::PointerUpHandler {
public:
    ClickThrough();

    void onDrag(tavrin::PointerEventData& data) override;
    void onPointerUp(tavrin::PointerEventData& data) override;

private:
    // The TouchHandler of the first "UIMerge" hit, or nullptr.
    class TouchHandler* mergeHandler(const tavrin::PointerEventData& data);

    std::vector<tavrin::RaycastResult> hits_;

    static inline tavrin::script::PatchSlot kCtor{"ClickThrough", ".ctor"};
    static inline tavrin::script::PatchSlot kOnDrag{"ClickThrough", "OnDrag"};
    static inline tavrin::script::PatchSlot kOnPointerUp{"ClickThrough", "OnPointerUp"};
};
