/*
 * Drives the hole of the tutorial overlay and decides which touches it blocks. guide() and
 * highlight() set the mode flags and the extra size, then share onHightLight(), which stores the
 * hole and sends it to the material through updateTween(). guide() adds a tween that repeats that
 * last step while the extra size shrinks. A script patch, where present, replaces a method's body.
 */
#include "ui/UITutorial.h"

#include "app/GameConst.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace tween = tavrin::tween;

UITutorial::UITutorial() {
    if (auto* p = kCtor.patch()) [[unlikely]]
        p->call(this);
}

void UITutorial::awake() {
    if (auto* p = kAwake.patch()) [[unlikely]]
        return p->call(this);
    tavrin::Graphic* image = gameObject().getComponent<tavrin::Graphic>();
    if (!image) return;
    image_ = image;
    // Kept so that onDestroy() can put it back.
    imageMaterial_ = image->material;
    if (imageMaterial_) {
        mat_ = std::make_shared<tavrin::Material>(*imageMaterial_);
    } else if (auto shader = tavrin::Shader::find("UI/Hollow")) {
        mat_ = std::make_shared<tavrin::Material>(std::move(shader));
        mat_->name = "Hollow";
    }
    // With neither a material nor the shader, mat_ stays null and holes are computed but not
    // drawn.
    if (mat_) image->material = mat_;
}

void UITutorial::onHightLight(tavrin::RectTransform* t, float x, float y, float w, float h) {
    if (auto* p = kOnHightLight.patch()) [[unlikely]]
        return p->call(this, t, x, y, w, h);
    eventCam_.reset();
    // Must precede the assignments below, since it resets the target and the size.
    Clear();
    target = t;
    centre_ = {x, y};
    size_ = {w * 0.5f, h * 0.5f};
    updateTween();
}

void UITutorial::updateTween() {
    if (auto* p = kUpdateTween.patch()) [[unlikely]]
        return p->call(this);
    // With w = 0.2 the half width is 0.1; an extra of 0.3 sends 0.13, and 0 sends 0.1.
    const float a = extra_ + 1;
    vec_ = {centre_.x, centre_.y, size_.x * a, size_.y * a};
    if (mat_) mat_->setVector("_Hollow", vec_);
}

void UITutorial::guide(tavrin::RectTransform* t, float x, float y, float w, float h,
                       tavrin::Camera* eventCam, bool bWeak) {
    if (auto* p = kGuide.patch()) [[unlikely]]
        return p->call(this, t, x, y, w, h, eventCam, bWeak);
    bWeak_ = bWeak;
    GameGlobal::CanMoveToPlace = false;
    // Set before onHightLight(), which sends the first hole at this size.
    extra_ = kGuideExtra;
    bEventThrough_ = true;
    onHightLight(t, x, y, w, h);
    // Assigned after onHightLight(), which resets it.
    eventCam_ = eventCam;
    tween::Tween& shrink = tween::to<float>([this] { return extra_; },
                                            [this](float v) { extra_ = v; }, 0, kGuideSeconds);
    shrink.setLink(*this).onUpdate([this] { updateTween(); });
    // Kept so that Clear() can stop the tween before another hole is shown.
    tween_ = &shrink;
}

void UITutorial::highlight(tavrin::RectTransform* t, float x, float y, float w, float h,
                           bool bWeak) {
    if (auto* p = kHighlight.patch()) [[unlikely]]
        return p->call(this, t, x, y, w, h, bWeak);
    bEventThrough_ = false;
    bWeak_ = bWeak;
    // An interrupted guide may have left a value between 0 and 0.3.
    extra_ = 0;
    onHightLight(t, x, y, w, h);
}

void UITutorial::Clear() {
    if (auto* p = kClear.patch()) [[unlikely]]
        return p->call(this);
    // A tween left running would go on changing extra_ and resending the hole.
    if (tween::Tween* t = tween_.get()) t->kill();
    tween_.reset();
    target.reset();
    size_ = {kClearedHalfSize, kClearedHalfSize};
}

bool UITutorial::IsRaycastLocationValid(tavrin::Vector2 sp, tavrin::Camera* eventCamera) {
    if (auto* p = kIsRaycastLocationValid.patch()) [[unlikely]]
        return p->call<bool>(this, sp, eventCamera);
    // The order decides: bWeak_ overrides the mode, highlight blocks without looking at the
    // target, and just the guide mode depends on the target being alive.
    if (bWeak_) return false;
    if (!bEventThrough_) return true;
    const tavrin::RectTransform* hole = target.get();
    if (!hole) return false;
    // The camera given to guide() takes precedence over the one the hit test supplies.
    const tavrin::Camera* camera = eventCam_ ? eventCam_.get() : eventCamera;
    return !tavrin::rectangleContainsScreenPoint(*hole, sp, camera);
}

void UITutorial::onDisable() {
    if (auto* p = kOnDisable.patch()) [[unlikely]]
        return p->call(this);
    // Done whatever the mode was, while Clear() leaves the flag as it is.
    GameGlobal::CanMoveToPlace = true;
}

void UITutorial::onDestroy() {
    if (auto* p = kOnDestroy.patch()) [[unlikely]]
        return p->call(this);
    // Restores the first material unless other code has replaced the overlay's own meanwhile.
    if (tavrin::Graphic* image = image_.get(); image && image->material == mat_)
        image->material = imageMaterial_;
    mat_.reset();
}
