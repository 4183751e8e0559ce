// The scripted moves of the house camera: pages, places, the wall, villas, furniture and the
// hero follow.
#include <cmath>

#include "app/GameConst.h"
#include "engine/base/smoothing.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "house/HouseView.h"

using tavrin::Vector3;
namespace tween = tavrin::tween;

namespace {

// The comparison is exact because camVec_ holds (0, 0, 0) while no view is saved. At a depth of
// -100, a camera at x 0, y 0 still counts as a saved view.
bool isZero(Vector3 v) {
    return v.x == 0 && v.y == 0 && v.z == 0;
}

}  // namespace

Vector3 HouseView::GetScenePostion(int index) {
    if (auto* p = kGetScenePostion.patch()) [[unlikely]]
        return p->call<Vector3>(this, index);
    const tavrin::Transform* a = anchor(index, "GetScenePostion");
    return a ? a->position() : Vector3{};
}

float HouseView::getSceneX(int index) {
    if (auto* p = kGetSceneX.patch()) [[unlikely]]
        return p->call<float>(this, index);
    const tavrin::Transform* a = anchor(index, "getSceneX");
    // Without that page the camera stays where it is.
    if (!a) return CameraX();
    return clampToLimits(toScene(a->position()).x, minX(), maxX());
}

void HouseView::moveToPage(int index) {
    if (auto* p = kMoveToPage.patch()) [[unlikely]]
        return p->call(this, index);
    if (!cam() || !anchor(index, "moveToPage")) return;
    if (tween::Tween* running = tween.get()) running->kill();
    const float x = getSceneX(index);
    // The duration grows with the horizontal distance: at 0.02 seconds per unit, 15 units take 0.3
    // s.
    const float seconds = speed_ * std::fabs(CameraX() - x);
    auto& page = tween::localMoveTo(*cam(), {x, minY(), kCameraDepth}, seconds);
    page.setLink(*this).onUpdate([this] { onTweenUpdate(); }).onComplete([this] {
        onChangePageTweenComplete();
    });
    tween = &page;
}

void HouseView::onTweenUpdate() {
    if (auto* p = kOnTweenUpdate.patch()) [[unlikely]]
        return p->call(this);
    // The scale goes first because the limits PlaceCamera clamps to depend on it. A place move
    // only writes scale_, so this is also where its zoom reaches the cameras.
    setCameraScale(scale_);
    PlaceCamera(CameraX(), CameraY());
}

void HouseView::onChangePageTweenComplete() {
    if (auto* p = kOnChangePageTweenComplete.patch()) [[unlikely]]
        return p->call(this);
    // Cleared before the hook, so that a page move started from a patched OnChangePage keeps its
    // handle.
    tween = {};
    OnChangePage();
}

void HouseView::OnChangePage() {
    if (auto* p = kOnChangePage.patch()) [[unlikely]]
        return p->call(this);
}

void HouseView::moveToPlace(float x, float y, Callback action, float cameraScale, float time) {
    if (auto* p = kMoveToPlace.patch()) [[unlikely]]
        return p->call(this, x, y, action, cameraScale, time);
    // A blocked move still runs its action at once, so a caller that chains on it goes on.
    if (!GameGlobal::CanMoveToPlace || !cam()) {
        if (action) action();
        return;
    }
    // Completing the earlier move runs its action before this one starts, and before scale_ is
    // read below.
    if (tween::Tween* running = moveToPlaceTween.get()) running->kill(true);
    // The target is kept in the limits of scale 1, whatever the zoom on the way.
    const float scale = scale_;
    // The limit getters read scale_, so it is swapped for the four reads and put back;
    // setCameraScale is not called, so the cameras do not see the 1.
    scale_ = 1;
    const float lo = minX(), hi = maxX(), bottom = minY(), top = maxY();
    scale_ = scale;
    x = clampToLimits(x, lo, hi);
    y = clampToLimits(y, bottom, top);

    auto& place = tween::sequence();
    // Move and zoom run side by side, the zoom ending 0.1 s earlier: a time of 0.5 gives 0.4 s of
    // zoom.
    place.append(tween::localMoveTo(*cam(), {x, y, camPosition().z}, time))
        .join(tween::to<float>([this] { return scale_; }, [this](float v) { scale_ = v; },
                               cameraScale, time - 0.1f));
    place.setLink(*this).onUpdate([this] { onTweenUpdate(); });
    place.onComplete([this, action = std::move(action)] { onTweenComplete(action); });
    moveToPlaceTween = &place;
}

void HouseView::onTweenComplete(const Callback& action) {
    if (auto* p = kOnTweenComplete.patch()) [[unlikely]]
        return p->call(this, action);
    // Cleared first, so an action that starts another place move keeps the new handle.
    moveToPlaceTween = {};
    if (action) action();
}

tween::Tween& HouseView::zoomTween(float from, float to, float seconds) {
    auto& zoom =
        tween::to<float>([from] { return from; }, [this](float v) { MyFunc(v); }, to, seconds);
    zoom.setEase(tavrin::Ease::Linear).setLink(*this);
    return zoom;
}

// Callers check cam() first, since it is dereferenced here. `then` is part of the sequence, so
// completing the sequence early runs it too.
tween::Sequence& HouseView::moveSequence(Vector3 to, Callback then) {
    auto& seq = tween::sequence();
    seq.append(tween::localMoveTo(*cam(), to, kMoveSeconds));
    if (then) seq.appendCallback(std::move(then));
    seq.setLink(*this);
    return seq;
}

void HouseView::finishViewMove() {
    // The zoom is completed before the move, so the move's callback finds the final scale applied.
    if (tween::Tween* zoom = viewZoom_.get()) zoom->kill(true);
    if (tween::Tween* move = viewMove_.get()) move->kill(true);
    viewZoom_ = {};
    viewMove_ = {};
}

void HouseView::MyFunc(float scale) {
    if (auto* p = kMyFunc.patch()) [[unlikely]]
        return p->call(this, scale);
    setCameraScale(scale);
}

void HouseView::ZoomInToWall(Callback callback) {
    if (auto* p = kZoomInToWall.patch()) [[unlikely]]
        return p->call(this, callback);
    if (!cam()) return;
    // A running move is brought to its end first; otherwise a view from the middle of a flight
    // would be saved as the one to return to.
    finishViewMove();
    camVec_ = camPosition();
    camSize_ = scale_;
    wallSize_ = kWallHalfHeight / baseHalfHeight_;
    viewMove_ = &moveSequence(wallPoint_, std::move(callback));
    viewZoom_ = &zoomTween(camSize_, wallSize_, kZoomSeconds);
}

void HouseView::PullAwayToWall(Callback callback) {
    if (auto* p = kPullAwayToWall.patch()) [[unlikely]]
        return p->call(this, callback);
    if (!cam()) return;
    backToSavedView(std::move(callback), wallSize_, kMoveSeconds);
}

void HouseView::backToSavedView(Callback callback, float zoomFrom, float seconds) {
    finishViewMove();
    // Nothing saved: there is no view to go back to.
    if (isZero(camVec_)) {
        if (callback) callback();
        return;
    }
    // Back at the saved view, it is spent: a later villa move saves its own.
    viewMove_ = &moveSequence(camVec_, [this, callback = std::move(callback)] {
        // Cleared ahead of the callback, so a villa move started there saves the current view.
        camVec_ = {};
        if (callback) callback();
    });
    viewZoom_ = &zoomTween(zoomFrom, camSize_, seconds);
}

void HouseView::MoveToVilla(Vector3 position, bool immediate, Callback callback) {
    if (auto* p = kMoveToVilla.patch()) [[unlikely]]
        return p->call(this, position, immediate, callback);
    if (!cam()) return;
    finishViewMove();
    // From villa to villa the first saved view is kept, so the way back leads to where the camera
    // was before the first one.
    if (isZero(camVec_)) {
        camVec_ = camPosition();
        camSize_ = scale_;
    }
    villaSize_ = kVillaHalfHeight / baseHalfHeight_;
    // The camera keeps its depth: a villa's own depth would put it into the scene plane.
    const Vector3 to{position.x, position.y, camPosition().z};
    if (immediate) {
        setCameraScale(villaSize_);
        setCamPosition(to);
        if (callback) callback();
        return;
    }
    viewMove_ = &moveSequence(to, std::move(callback));
    viewZoom_ = &zoomTween(camSize_, villaSize_, kZoomSeconds);
}

void HouseView::MoveToVillaBack(Callback callback) {
    if (auto* p = kMoveToVillaBack.patch()) [[unlikely]]
        return p->call(this, callback);
    if (!cam()) return;
    backToSavedView(std::move(callback), scale_, kZoomSeconds);
}

void HouseView::MoveToVillaFurniture(Vector3 position, float halfHeight) {
    if (auto* p = kMoveToVillaFurniture.patch()) [[unlikely]]
        return p->call(this, position, halfHeight);
    if (!cam()) return;
    // The running furniture move is stopped where it is. The view saved by a wall or villa move is
    // left alone, so the way back still leads there.
    ClearMoveVillaFurniture();
    // The zoom takes 0.25 s and the move 0.3 s, so both handles can be dropped when the move ends.
    furnitureSeq_ = &moveSequence({position.x, position.y, kCameraDepth}, [this] {
        furnitureSeq_ = {};
        furnitureSeq1_ = {};
    });
    furnitureSeq1_ = &zoomTween(scale_, halfHeight / baseHalfHeight_, kZoomSeconds);
}

void HouseView::ClearMoveVillaFurniture() {
    if (auto* p = kClearMoveVillaFurniture.patch()) [[unlikely]]
        return p->call(this);
    if (!furnitureSeq_) return;
    furnitureSeq_->kill();
    if (tween::Tween* zoom = furnitureSeq1_.get()) zoom->kill();
    furnitureSeq_ = {};
    furnitureSeq1_ = {};
}

void HouseView::isAnswerPhone(bool on, tavrin::Transform* hero) {
    if (auto* p = kIsAnswerPhone.patch()) [[unlikely]]
        return p->call(this, on, hero);
    isAvgTask_ = on;
    heroTr_ = hero;
    // Turning the task off leaves the scale as it is; only `on` sets one, 1.5 with a base
    // half-height of 10.
    if (on) setCameraScale(kFollowHalfHeight / baseHalfHeight_);
}

void HouseView::CamerafollowHero() {
    if (auto* p = kCamerafollowHero.patch()) [[unlikely]]
        return p->call(this);
    const tavrin::Transform* hero = heroTr_.get();
    if (!GameGlobal::CanMoveToPlace || !hero || !cam()) return;
    const Vector3 at = toScene(hero->position());
    const Vector3 from = camPosition();
    // The target is clamped rather than the result, so the camera eases up to the edge: with maxX
    // at 90, a hero at 95 is followed to 90. Depth stays as it was.
    camPos_ = {clampToLimits(at.x, minX(), maxX()), clampToLimits(at.y, minY(), maxY()), from.z};
    setCamPosition(
        tavrin::smoothDamp(from, camPos_, camMoveSpeed_, moveTime_, world().time().deltaTime));
}
