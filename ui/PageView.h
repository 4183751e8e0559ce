#pragma once
// The full-screen drag surface of the house scene: one-finger drags pan the house camera and,
// when the finger lifts, leave it the finger's smoothed velocity, negated, to glide on. Drags
// are taken only while exactly one finger is down and a camera is found. A drag whose begin
// was missed starts at its first drag event; a drag that comes back after a second finger, or
// from another finger, starts again where the finger is instead of jumping.
//
// Every operation has a patch slot.
#include <functional>
#include <memory>

#include "engine/base/math.h"
#include "engine/scene/component.h"
#include "engine/script/patch.h"
#include "engine/ui/event_system.h"

// What the page surface drives: the house camera. The UI kit is not built on the house
// world, so the app connects the lookup (`PageView::findHouse`).
class PagedCamera {
public:
    virtual ~PagedCamera() = default;
    // False once the camera component is gone.
    virtual bool alive() const = 0;
    virtual void onBegin() = 0;
    // The finger's pixel delta since the last call.
    virtual void move(float x, float y) = 0;
    // The velocity the camera should keep, in pixels per second.
    virtual void onUp(tavrin::Vector2 velocity) = 0;
};

class PageView : public tavrin::Component,
                 public tavrin::BeginDragHandler,
                 public tavrin::DragHandler,
                 public tavrin::EndDragHandler {
public:
    static constexpr float kVelocityGain = 10;     // of the gap to the finger's speed, per second
    static constexpr float kVelocityDecay = 0.1f;  // of the velocity, every frame

    // The scene's house camera, or none; set by the app.
    static inline std::function<std::unique_ptr<PagedCamera>()> findHouse;

    PageView();

    void initHouse();
    // Whether drags are taken now: a camera exists and exactly one finger is down.
    bool check();
    void OnBegin(tavrin::PointerEventData& eventData);

    void onBeginDrag(tavrin::PointerEventData& data) override;
    void onDrag(tavrin::PointerEventData& data) override;
    void onEndDrag(tavrin::PointerEventData& data) override;
    void update() override;

    bool dragging() const { return begin_; }
    tavrin::Vector2 velocity() const { return velocity_; }
    tavrin::Vector2 mousePos() const { return mousePos_; }

private:
    // Takes the finger's position as the drag's last point, without moving the camera.
    void follow(const tavrin::PointerEventData& data);

    tavrin::Vector2 mousePos_;
    std::unique_ptr<PagedCamera> house_;
    bool begin_ = false;
    tavrin::Vector2 velocity_;
    int pointerId_ = 0;

    using Slot = tavrin::script::PatchSlot;
    static inline Slot kCtor{"PageView", ".ctor"};
    static inline Slot kInitHouse{"PageView", "initHouse"};
    static inline Slot kCheck{"PageView", "check"};
    static inline Slot kOnBegin{"PageView", "OnBegin"};
    static inline Slot kOnBeginDrag{"PageView", "OnBeginDrag"};
    static inline Slot kOnDrag{"PageView", "OnDrag"};
    static inline Slot kOnEndDrag{"PageView", "OnEndDrag"};
    static inline Slot kUpdate{"PageView", "Update"};
};
