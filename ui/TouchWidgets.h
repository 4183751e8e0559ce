#pragma once
// Widgets that turn pointer events into script callbacks; position callbacks receive the
// pointer's current screen position in pixels.
//
//   TouchHandler   down, move, up (a pointer leaving counts as the release) and click
//   DownUpHandler  down and up
//   UIClick        click (patchable)
//   StrictButton   a standard button that clicks only when the release is at most
//                  GameConst::ButtonDistance pixels from the press, interactable or not
//   MarketButton   press and hold: raises MarketPressChange every 0.1 s while held
#include <cstdint>

#include "engine/script/patch.h"
#include "engine/ui/callback_list.h"
#include "engine/ui/event_system.h"
#include "engine/ui/widgets.h"

class TouchHandler : public tavrin::Component,
                     public tavrin::PointerDownHandler,
                     public tavrin::PointerUpHandler,
                     public tavrin::PointerExitHandler,
                     public tavrin::DragHandler,
                     public tavrin::PointerClickHandler {
public:
    tavrin::Vector2Callbacks onDown, onMove, onUp;
    tavrin::VoidCallbacks onClick;

    // The fields scenes set and scripts read and write.
    template <class Fields>
    static void describeFields(Fields& fields) {
        fields.field("onDown", &TouchHandler::onDown)
            .field("onMove", &TouchHandler::onMove)
            .field("onUp", &TouchHandler::onUp)
            .field("onClick", &TouchHandler::onClick);
    }

    // The TouchHandler on `o`, added when it has none.
    static TouchHandler* get(tavrin::GameObject& o);
    // Removes every listener of onDown, onMove and onUp; onClick keeps its own.
    void clear();

    void onPointerDown(tavrin::PointerEventData& data) override;
    void onPointerUp(tavrin::PointerEventData& data) override;
    void onPointerExit(tavrin::PointerEventData& data) override;
    void onDrag(tavrin::PointerEventData& data) override;
    void onPointerClick(tavrin::PointerEventData& data) override;

private:
    // onUp fires once per press: at the release, or when the pointer leaves first.
    bool pressed_ = false;
};

class DownUpHandler : public tavrin::Component,
                      public tavrin::PointerDownHandler,
                      public tavrin::PointerUpHandler {
public:
    tavrin::Vector2Callbacks onDown, onUp;

    // The fields scenes set and scripts read and write.
    template <class Fields>
    static void describeFields(Fields& fields) {
        fields.field("onDown", &DownUpHandler::onDown).field("onUp", &DownUpHandler::onUp);
    }

    void onPointerDown(tavrin::PointerEventData& data) override;
    void onPointerUp(tavrin::PointerEventData& data) override;
};

class UIClick : public tavrin::Component, public tavrin::PointerClickHandler {
public:
    UIClick();

    tavrin::VoidCallbacks onClick;

    // The fields scenes set and scripts read and write.
    template <class Fields>
    static void describeFields(Fields& fields) {
        fields.field("onClick", &UIClick::onClick);
    }

    void onPointerClick(tavrin::PointerEventData& data) override;

private:
    static inline tavrin::script::PatchSlot kCtor{"UIClick", ".ctor"};
    static inline tavrin::script::PatchSlot kOnPointerClick{"UIClick", "OnPointerClick"};
};

class StrictButton : public tavrin::Button {
public:
    void onPointerClick(tavrin::PointerEventData& data) override;
};

// The payload of MarketPressChange: read during the event (the record is reused).
struct MarketPressData {
    std::int32_t id = 0;  // instance id of the button's parent object
    float data = 0;       // +1 for the button that increases, -1 for the other
};

class MarketButton : public tavrin::Component,
                     public tavrin::PointerDownHandler,
                     public tavrin::PointerUpHandler,
                     public tavrin::PointerExitHandler {
public:
    static constexpr float kRepeat = 0.1f;  // seconds between two events while held

    bool isAdd = false;
    float state = 0;  // the direction last sent

    // The fields scenes set and scripts read and write.
    template <class Fields>
    static void describeFields(Fields& fields) {
        fields.field("isAdd", &MarketButton::isAdd).field("state", &MarketButton::state);
    }

    void onPointerDown(tavrin::PointerEventData& data) override;
    void onPointerUp(tavrin::PointerEventData& data) override;
    void onPointerExit(tavrin::PointerEventData& data) override;
    void update() override;
    // A button disabled while held is no longer held: the release never reaches it.
    void onDisable() override;

private:
    float timer_ = -1;  // seconds held since the last event; negative while not held
    static MarketPressData payload_;
};
