#pragma once
// The press feedback of the game's buttons: position callbacks for scripts, and while the
// element is held it shrinks or grows (`缩小`, `放大`: to `targetScale` times its resting
// scale) or moves 4 units down or up (`下移`, `上移`), springing back on release.
//
// The resting scale and position are taken at the first press and kept for the component's
// life, so a press during a running release never takes a passing value for the rest. Each
// new effect replaces the one still running, so the newest always has the last word.
#include "engine/base/math.h"
#include "engine/tween/tween.h"
#include "engine/ui/callback_list.h"
#include "engine/ui/event_system.h"

class ButtonEffect : public tavrin::Component,
                     public tavrin::PointerDownHandler,
                     public tavrin::PointerUpHandler,
                     public tavrin::PointerExitHandler,
                     public tavrin::PointerClickHandler,
                     public tavrin::PointerEnterHandler {
public:
    enum class EffectTypeName { 下移 = 0, 缩小 = 1, 放大 = 2, 上移 = 3 };

    static constexpr float kDuration = 0.1f;  // of every press and release effect
    static constexpr float kNudge = 4;        // units moved by 下移 and 上移

    tavrin::Vector2Callbacks onDown;
    tavrin::Vector2Callbacks onMove;  // for scripts; never invoked here
    tavrin::Vector2Callbacks onUp;
    tavrin::Vector2Callbacks onClick;
    EffectTypeName effectType = EffectTypeName::下移;
    float targetScale = 0.9f;

    // The fields scenes set and scripts read and write.
    template <class Fields>
    static void describeFields(Fields& fields) {
        fields.field("onDown", &ButtonEffect::onDown)
            .field("onMove", &ButtonEffect::onMove)
            .field("onUp", &ButtonEffect::onUp)
            .field("onClick", &ButtonEffect::onClick)
            .field("effectType", &ButtonEffect::effectType)
            .field("targetScale", &ButtonEffect::targetScale);
    }

    // The ButtonEffect on `o`, added when it has none.
    static ButtonEffect* get(tavrin::GameObject& o);

    void show();     // the press effect
    void recover();  // the release effect
    // Applies curNodeScale to all three axes of the local scale.
    void updateTween();
    // Kills, without completing them, the tweens of the element's transform (the moves).
    void clear();

    void onPointerDown(tavrin::PointerEventData& data) override;
    void onPointerUp(tavrin::PointerEventData& data) override;
    void onPointerExit(tavrin::PointerEventData& data) override;
    void onPointerClick(tavrin::PointerEventData& data) override;
    void onPointerEnter(tavrin::PointerEventData&) override {}
    void onDestroy() override;

    bool isDown() const { return isDown_; }
    float curNodeScale() const { return curNodeScale_; }

private:
    bool scales() const {
        return effectType == EffectTypeName::缩小 || effectType == EffectTypeName::放大;
    }
    void scaleTo(float scale);
    void moveTo(float y, tavrin::Ease ease);

    tavrin::Vector3 originScale_;
    tavrin::Vector3 originPos_;
    bool scaleCaptured_ = false, posCaptured_ = false;
    bool isDown_ = false;
    tavrin::Handle<tavrin::tween::Tween> tween_;      // the running scale effect
    tavrin::Handle<tavrin::tween::Tween> moveTween_;  // the running move effect
    float curNodeScale_ = 1;
};
