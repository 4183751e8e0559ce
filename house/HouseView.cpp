/*
 * Runs the house camera: dragging with inertia, pinch zoom with a snap back, page placement, layer
 * hiding and taps. Everything hangs on scale_, from which the camera size and the position limits
 * are computed, so the scale is set first and the position clamped after it. Each frame update
 * reads the pinch or follows the hero, and lateUpdate glides on the velocity left by onUp.
 * Positions are local to the camera's parent, with the scene spanning 0 to size. Methods with a
 * patch slot test it first, and a patch found there runs in place of the body.
 */
#include "house/HouseView.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/GameConst.h"
#include "app/SingleTon.h"
#include "core/EventManager.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/layers.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "online/GameManager.h"

using tavrin::Vector2;
using tavrin::Vector3;

namespace {

// Gives the shared GameManager, which receives the click trail and the scale and decides whether a
// touch counts as a tap.
GameManager& touchInput() {
    return *SingleTon<GameManager>::Instance();
}

}  // namespace

// lo exceeds hi when the view is larger than the scene, a case std::clamp doesn't allow. The
// middle is used then: limits 6 and 4 give 5, which for the camera limits is the centre of the
// scene.
float HouseView::clampToLimits(float value, float lo, float hi) {
    return lo > hi ? (lo + hi) / 2 : std::clamp(value, lo, hi);
}

HouseView::HouseView() {
    if (auto* p = kCtor.patch()) [[unlikely]]
        p->call(this);
}

void HouseView::awake() {
    if (auto* p = kAwake.patch()) [[unlikely]]
        return p->call(this);
    // World units per screen pixel. On a screen exactly UIWidth pixels wide this is 0.01, so a
    // 100-pixel drag pans by 1 unit.
    delta_ = GameConst::UIWidth / static_cast<float>(tavrin::Screen::width()) / 100;
    es_ = tavrin::EventSystem::current();
    onTutorial_ = false;
    isSeeDecorative_ = false;
    isCanMove_ = true;
    // Known from creation, so that a scripted zoom before the scene starts has a base.
    baseHalfHeight_ = GameConst::ViewHeight / 200;
}

void HouseView::start() {
    if (auto* p = kStart.patch()) [[unlikely]]
        return p->call(this);
    camera_ = tavrin::Camera::main();
    // A Cam assigned beforehand is kept; the main camera's transform is just the fallback.
    if (!Cam && camera_) Cam = &camera_->transform();
    if (tavrin::GameObject* ui = world().findWithTag("UICamera"))
        uiCamera_ = ui->getComponent<tavrin::Camera>();
    // Read again: the UI camera fits ViewHeight to the screen when it starts.
    baseHalfHeight_ = GameConst::ViewHeight / 200;
    // The scale goes first because PlaceToScene clamps to limits computed from it.
    setCameraScale(1);
    PlaceToScene(1);
    touchInput().setClickTrailing(trailing.get());
}

// ---- scale and position ----

void HouseView::setCameraScale(float scale) {
    if (auto* p = kSetCameraScale.patch()) [[unlikely]]
        return p->call(this, scale);
    // Not held to min and max here, so a pinch can overshoot them. The half-height grows with the
    // scale: a base of 5 at scale 1.2 shows 6, which is zoomed out.
    scale_ = scale;
    if (tavrin::Camera* c = camera_.get()) c->orthographicSize = baseHalfHeight_ * scale;
    if (tavrin::Camera* c = uiCamera_.get()) c->orthographicSize = baseHalfHeight_ * scale;
    touchInput().setCameraScale(scale);
    // Sent once both cameras have their new size, but before setCamScale has moved the camera back
    // inside the limits.
    EventManager::sendEvent(GameEvent::CameraSizeChange, scale);
}

void HouseView::setCamScale(float scale) {
    if (auto* p = kSetCamScale.patch()) [[unlikely]]
        return p->call(this, scale);
    // The limits below depend on the new scale, so it has to be stored before they are read.
    setCameraScale(scale);
    if (!cam()) return;
    const Vector3 at = camPosition();
    // Written directly, not through setCameraX, so zooming sends no onSceneMove and uses the
    // normal limits even in decorative mode.
    setCamPosition(
        {clampToLimits(at.x, minX(), maxX()), clampToLimits(at.y, minY(), maxY()), at.z});
}

// Without a camera this is the zero vector, which looks like a real position; the setters
// therefore test cam() before using it.
Vector3 HouseView::camPosition() const {
    const tavrin::Transform* c = cam();
    return c ? c->localPosition() : Vector3{};
}

void HouseView::setCamPosition(Vector3 position) {
    if (tavrin::Transform* c = cam()) c->setLocalPosition(position);
}

// Anchors are given in world space but the camera is moved in its parent's space. With no parent
// the two are the same.
Vector3 HouseView::toScene(Vector3 world) const {
    const tavrin::Transform* c = cam();
    const tavrin::Transform* parent = c ? c->parent() : nullptr;
    return parent ? parent->inverseTransformPoint(world) : world;
}

float HouseView::CameraX() {
    if (auto* p = kGetCameraX.patch()) [[unlikely]]
        return p->call<float>(this);
    return camPosition().x;
}

void HouseView::setCameraX(float x) {
    if (auto* p = kSetCameraX.patch()) [[unlikely]]
        return p->call(this, x);
    if (!cam()) return;
    Vector3 at = camPosition();
    // Decorative mode replaces the scale-dependent limits with a fixed range.
    at.x = isSeeDecorative_ ? std::clamp(x, kDecorativeMinX, kDecorativeMaxX)
                            : clampToLimits(x, minX(), maxX());
    setCamPosition(at);
    // Sent on every call with a camera, even if clamping left x unchanged. setCameraY sends
    // nothing.
    EventManager::sendEvent(GameEvent::onSceneMove);
}

float HouseView::CameraY() {
    if (auto* p = kGetCameraY.patch()) [[unlikely]]
        return p->call<float>(this);
    return camPosition().y;
}

void HouseView::setCameraY(float y) {
    if (auto* p = kSetCameraY.patch()) [[unlikely]]
        return p->call(this, y);
    if (!cam()) return;
    Vector3 at = camPosition();
    at.y = clampToLimits(y, minY(), maxY());
    setCamPosition(at);
}

void HouseView::PlaceCamera(float x, float y) {
    if (auto* p = kPlaceCamera.patch()) [[unlikely]]
        return p->call(this, x, y);
    // y goes before x so that listeners to the event sent by setCameraX see both coordinates in
    // place. Decorative mode keeps y as it is.
    if (!isSeeDecorative_) setCameraY(y);
    setCameraX(x);
}

void HouseView::PlaceToScene(int index) {
    if (auto* p = kPlaceToScene.patch()) [[unlikely]]
        return p->call(this, index);
    // A jump, not a glide. With no usable anchor the camera stays put and anchor has logged why.
    if (tavrin::Transform* a = anchor(index, "PlaceToScene")) {
        const Vector3 at = toScene(a->position());
        PlaceCamera(at.x, at.y);
    }
}

// ---- derived values ----

float HouseView::Scale() {
    if (auto* p = kGetScale.patch()) [[unlikely]]
        return p->call<float>(this);
    return scale_;
}

float HouseView::minX() {
    if (auto* p = kGetMinX.patch()) [[unlikely]]
        return p->call<float>(this);
    // Half the visible width, the closest the centre may come to the left edge at 0. With
    // ViewWidth 1000 and size.x 30, scale 1 allows x from 5 to 25 and scale 2 from 10 to 20.
    return scale_ * GameConst::ViewWidth * 0.5f / 100;
}

float HouseView::maxX() {
    if (auto* p = kGetMaxX.patch()) [[unlikely]]
        return p->call<float>(this);
    return size.x - scale_ * GameConst::ViewWidth * 0.5f / 100;
}

float HouseView::minY() {
    if (auto* p = kGetMinY.patch()) [[unlikely]]
        return p->call<float>(this);
    return scale_ * GameConst::ViewHeight * 0.5f / 100;
}

float HouseView::maxY() {
    if (auto* p = kGetMaxY.patch()) [[unlikely]]
        return p->call<float>(this);
    return size.y - scale_ * GameConst::ViewHeight * 0.5f / 100;
}

float HouseView::CameraHeight() {
    if (auto* p = kGetCameraHeight.patch()) [[unlikely]]
        return p->call<float>(this);
    // Uses UIHeight, whereas minY and maxY use ViewHeight, so this isn't simply twice minY.
    return scale_ * GameConst::UIHeight / 100;
}

float HouseView::totalHeight() {
    if (auto* p = kGetTotalHeight.patch()) [[unlikely]]
        return p->call<float>(this);
    return size.y;
}

int HouseView::Page() {
    if (auto* p = kGetPage.patch()) [[unlikely]]
        return p->call<int>(this);
    // The middle of the limits is half of size.x, whatever the scale. With size.x 30, x = 15
    // already counts as page 1 and 14.9 as page 0.
    return CameraX() >= (minX() + maxX()) / 2 ? 1 : 0;
}

// ---- mode flags ----

float HouseView::decelerationRate() {
    if (auto* p = kGetDecelerationRate.patch()) [[unlikely]]
        return p->call<float>(this);
    return decelerationRate_;
}

void HouseView::setDecelerationRate(float rate) {
    if (auto* p = kSetDecelerationRate.patch()) [[unlikely]]
        return p->call(this, rate);
    // Used as the base of a power in lateUpdate: between 0 and 1 it slows the glide, and above 1
    // it would speed it up.
    decelerationRate_ = rate;
}

bool HouseView::onTutorial() {
    if (auto* p = kGetOnTutorial.patch()) [[unlikely]]
        return p->call<bool>(this);
    return onTutorial_;
}

void HouseView::setOnTutorial(bool on) {
    if (auto* p = kSetOnTutorial.patch()) [[unlikely]]
        return p->call(this, on);
    onTutorial_ = on;
}

bool HouseView::IsSeeDecorative() {
    if (auto* p = kGetIsSeeDecorative.patch()) [[unlikely]]
        return p->call<bool>(this);
    return isSeeDecorative_;
}

void HouseView::setIsSeeDecorative(bool on) {
    if (auto* p = kSetIsSeeDecorative.patch()) [[unlikely]]
        return p->call(this, on);
    // Doesn't move the camera; the other limits apply from the next time a position is set.
    isSeeDecorative_ = on;
}

bool HouseView::IsCanMove() {
    if (auto* p = kGetIsCanMove.patch()) [[unlikely]]
        return p->call<bool>(this);
    return isCanMove_;
}

void HouseView::setIsCanMove(bool on) {
    if (auto* p = kSetIsCanMove.patch()) [[unlikely]]
        return p->call(this, on);
    // Holds back dragging and inertia. Pinch zoom doesn't look at this flag.
    isCanMove_ = on;
}

bool HouseView::IsAvgTask() {
    if (auto* p = kGetIsAvgTask.patch()) [[unlikely]]
        return p->call<bool>(this);
    return isAvgTask_;
}

void HouseView::setIsAvgTask(bool on) {
    if (auto* p = kSetIsAvgTask.patch()) [[unlikely]]
        return p->call(this, on);
    isAvgTask_ = on;
}

// ---- drag and inertia ----

bool HouseView::pageOrPlaceMoving() const {
    return tween || moveToPlaceTween;
}

void HouseView::onBegin() {
    if (auto* p = kOnBegin.patch()) [[unlikely]]
        return p->call(this);
    beginX_ = CameraX();
    // Otherwise the old glide would go on moving the camera under the finger.
    inertiaVelocity_ = {};
}

void HouseView::move(float x, float y) {
    if (auto* p = kMove.patch()) [[unlikely]]
        return p->call(this, x, y);
    if (pageOrPlaceMoving() || onTutorial_ || !isCanMove_) return;
    // Subtracting makes the scene follow the finger: with delta_ 0.01, a move of 50 pixels to the
    // right shifts the camera 0.5 to the left.
    if (!isSeeDecorative_) setCameraY(CameraY() - delta_ * y);
    setCameraX(CameraX() - delta_ * x);
}

void HouseView::onUp(Vector2 velocity) {
    if (auto* p = kOnUp.patch()) [[unlikely]]
        return p->call(this, velocity);
    if (onTutorial_) {
        inertiaVelocity_ = {};
        return;
    }
    // The frame time serves as the blend weight, so just a small share of the release velocity is
    // taken: from rest, 100 at 0.02 s gives 2. The clamp keeps a long frame from overshooting it.
    const float k = std::clamp(world().time().deltaTime, 0.0f, 1.0f);
    inertiaVelocity_ = inertiaVelocity_ + (velocity - inertiaVelocity_) * k;
}

void HouseView::lateUpdate() {
    if (auto* p = kLateUpdate.patch()) [[unlikely]]
        return p->call(this);
    const Vector2 v = inertiaVelocity_;
    // Compares the squared length, so the cut-off is a speed of 0.00001. While a flag blocks the
    // glide the velocity is kept, not cleared.
    if (onTutorial_ || !isCanMove_ || v.x * v.x + v.y * v.y < 1e-10f) return;
    const float k = 3 * world().time().deltaTime;
    // Raising the rate to the elapsed time makes the slowing independent of the frame rate. With
    // rate 0.1 a frame of 1/60 s gives k = 0.05 and keeps about 89% of the speed; a full second
    // keeps 0.1%.
    const float decay = std::pow(decelerationRate_, k);
    float at[2] = {CameraX(), CameraY()};
    float* velocity[2] = {&inertiaVelocity_.x, &inertiaVelocity_.y};
    for (int axis = 0; axis < 2; ++axis) {
        float& speed = *velocity[axis];
        speed *= decay;
        // Decay alone never reaches zero, so each axis is stopped on its own once it is slow
        // enough.
        if (std::fabs(speed) < 0.01f) speed = 0;
        at[axis] += k * speed;
    }
    PlaceCamera(clampToLimits(at[0], minX(), maxX()), clampToLimits(at[1], minY(), maxY()));
}

// ---- pinch ----

void HouseView::update() {
    if (auto* p = kUpdate.patch()) [[unlikely]]
        return p->call(this);
    // Following the hero takes over the whole frame: the pinch isn't read and the checks below are
    // skipped.
    if (isAvgTask_) return CamerafollowHero();
    const tavrin::EventSystem* es = es_.get();
    // An event system that is present but inactive blocks the pinch; having none at all doesn't.
    if ((es && !es->isActiveAndEnabled()) || pageOrPlaceMoving() || onTutorial_ || isSeeDecorative_)
        return;
    readPinch();
}

void HouseView::readPinch() {
    const tavrin::input::Input* in = tavrin::input::Input::currentOrNull();
    const int count = in ? in->touchCount() : 0;
    if (count == 2) {
        const Vector2 apart = in->touches()[0].position - in->touches()[1].position;
        const float d = apart.magnitude();
        // A negative distance means no earlier sample, so the first frame with two fingers just
        // records one and the scale doesn't jump.
        if (distance_ >= 0) {
            float change = d - distance_;
            // Limits one frame's change in either direction, keeping its sign.
            if (std::fabs(change) >= kPinchStepLimit)
                change = std::copysign(kPinchStepLimit, change);
            ScaleChange(change * kPinchGain);
        }
        distance_ = d;
    }
    // The pinch ends when two touches drop to one or none; forgetting the distance lets the next
    // pinch start afresh.
    if (touchCount_ == 2 && count <= 1) {
        distance_ = -1;
        OnScaleStop();
    }
    touchCount_ = count;
}

void HouseView::ScaleChange(float amount) {
    if (auto* p = kScaleChange.patch()) [[unlikely]]
        return p->call(this, amount);
    // Only a step leading further out is damped. With max 1.5 and scale 1.6, +0.1 uses deadRatio_
    // while -0.1 uses normalRatio_, so coming back isn't slowed.
    const bool beyond = (amount > 0 && scale_ > max) || (amount < 0 && scale_ < min);
    scale_ += (beyond ? deadRatio_ : normalRatio_) * amount;
    setCamScale(scale_);
}

void HouseView::OnScaleStop() {
    if (auto* p = kOnScaleStop.patch()) [[unlikely]]
        return p->call(this);
    float target;
    if (scale_ < min)
        target = min;
    else if (scale_ > max)
        target = max;
    else
        return;
    // A limit of zero or less is no usable target, as the camera size is a multiple of the scale.
    if (!(target > 0)) return;
    // Two tweens running at once would both write scale_.
    if (tavrin::tween::Tween* running = cameraTween_.get()) running->kill();
    auto& snap = tavrin::tween::to<float>(
        [this] { return scale_; }, [this](float v) { scale_ = v; }, target, kSnapBackSeconds);
    // The setter above stores just the number; this step applies it to the cameras and the limits.
    // The link is there because the lambdas hold this.
    snap.setLink(*this).onUpdate([this] { OnCameraTween(); });
    cameraTween_ = &snap;
}

void HouseView::OnCameraTween() {
    if (auto* p = kOnCameraTween.patch()) [[unlikely]]
        return p->call(this);
    setCamScale(scale_);
}

// ---- layers ----

void HouseView::LockLayer(const std::string& layer) {
    if (auto* p = kLockLayer.patch()) [[unlikely]]
        return p->call(this, layer);
    // Locks aren't counted: locking a layer twice still takes a single unlock to show it.
    if (std::find(lockLayer_.begin(), lockLayer_.end(), layer) != lockLayer_.end()) return;
    lockLayer_.push_back(layer);
    applyCullingMask();
}

void HouseView::UnlockLayer(const std::string& layer) {
    if (auto* p = kUnlockLayer.patch()) [[unlikely]]
        return p->call(this, layer);
    auto found = std::find(lockLayer_.begin(), lockLayer_.end(), layer);
    if (found == lockLayer_.end()) return;
    lockLayer_.erase(found);
    applyCullingMask();
}

void HouseView::setShow(bool show) {
    if (auto* p = kSetShow.patch()) [[unlikely]]
        return p->call(this, show);
    // Hiding locks each of these layers, so it shares one list with LockLayer, and showing also
    // lifts a lock set there by hand.
    for (const char* layer : kShownLayers) show ? UnlockLayer(layer) : LockLayer(layer);
}

void HouseView::applyCullingMask() {
    // camera_ is empty until start has run, so an earlier lock goes to the main camera.
    tavrin::Camera* c = camera_ ? camera_.get() : tavrin::Camera::main();
    if (!c) return;
    std::uint32_t hidden = 0;
    for (const std::string& name : lockLayer_) {
        // A name that is no layer hides nothing.
        const int layer = tavrin::layers::nameToLayer(name);
        if (layer >= 0) hidden |= 1u << (layer % tavrin::layers::kCount);
    }
    // The mask is rebuilt from the list each time, replacing whatever the camera had. Hiding
    // layers 5 and 8 gives hidden = 0x120 and a mask of 0xFFFFFEDF.
    c->cullingMask = ~hidden;
}

// ---- tap ----

void HouseView::onClick() {
    if (auto* p = kOnClick.patch()) [[unlikely]]
        return p->call(this);
    const tavrin::input::Input* in = tavrin::input::Input::currentOrNull();
    if (!in || in->touchCount() == 0) return;
    const Vector2 at = in->touches()[0].position;
    const tavrin::Camera* c = camera_.get();
    // isClick judges the first touch, so a touch it rejects raises no ClickMap.
    if (!c || !touchInput().isClick(at)) return;
    EventManager::sendEvent(GameEvent::ClickMap, c->screenToWorldPoint({at.x, at.y, 0}));
}

// ---- screen and cameras ----

float HouseView::getScreenWidth() {
    if (auto* p = kGetScreenWidth.patch()) [[unlikely]]
        return p->call<float>(this);
    return static_cast<float>(tavrin::Screen::width());
}

float HouseView::getScreenHeight() {
    if (auto* p = kGetScreenHeight.patch()) [[unlikely]]
        return p->call<float>(this);
    return static_cast<float>(tavrin::Screen::height());
}

tavrin::Camera* HouseView::GetUICamera() {
    if (auto* p = kGetUICamera.patch()) [[unlikely]]
        return p->call<tavrin::Camera*>(this);
    // Null until start has found the object tagged UICamera.
    return uiCamera_.get();
}

tavrin::Transform* HouseView::anchor(int index, const char* operation) const {
    // Valid pages run from 0 to one less than the number of anchors. The size is cast to int so
    // that a negative index is compared as signed.
    if (index < 0 || index >= static_cast<int>(scenePoint.size())) {
        tavrin::log::message(tavrin::log::Kind::Warning,
                             fmt::format("HouseView.{}: no page {} (the scene has {})", operation,
                                         index, scenePoint.size()));
        return nullptr;
    }
    tavrin::Transform* a = scenePoint[index].get();
    // The slot exists but its object no longer does; this is logged under the caller's name and
    // null is returned, so callers must test the result.
    if (!a)
        tavrin::log::message(
            tavrin::log::Kind::Warning,
            fmt::format("HouseView.{}: the anchor of page {} is gone", operation, index));
    return a;
}
