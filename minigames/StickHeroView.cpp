/*
 * Animates the stick-bridge game: it tips and stretches the bridge, walks the hero and moves its
 * own transform as the camera rig. Positions are built on two origins, skOffsetVec, taken from the
 * hero in start, and offsetVec, taken from the rig by the first getCameraOffset call, which should
 * come before heroMove or reviveRefresh. heroMove only chooses the camera target; lateUpdate then
 * carries the rig there frame by frame. Running tweens are kept in four handles so that killTweens
 * can stop them.
 */
#include "minigames/StickHeroView.h"

#include <algorithm>
#include <utility>

#include "core/EventManager.h"
#include "core/GameEvent.h"
#include "engine/base/smoothing.h"
#include "engine/render/mesh.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"

using namespace tavrin;

namespace {

constexpr float kDesignAspect = 0.5622189f;  // 750 / 1334
// Serves twice: lateUpdate ends the follow within this distance, and heroMove takes two points
// closer than this as one.
constexpr float kArrival = 0.01f;
constexpr float kSmoothingDivisor = 1.73f;

Vector3 midpoint(Vector3 a, Vector3 b) {
    return (a + b) * 0.5f;
}

// Runs `callback` once the handle has been cleared, so that a callback that throws leaves
// no stale handle behind.
void clearThenRun(Handle<tween::Tween>& handle, const StickHeroView::Callback& callback) {
    // Clearing first also protects a walk that the callback starts: a later reset would drop the
    // new handle, and killTweens could no longer reach that walk.
    handle.reset();
    if (callback) callback();
}

}  // namespace

void StickHeroView::start() {
    if (hero) role = hero->gameObject().getComponent<Role>();
    if (skHero) skRole = skHero->gameObject().getComponent<AnimationRole>();
    if (moveCanvas) moveCanvasTr = &moveCanvas->transform();
    mainCameraAdjust();
    if (skHero) {
        skOffsetVec = skHero->position();
        skHero->setEulerAngles(transform().eulerAngles());
    }
}

void StickHeroView::mainCameraAdjust() {
    if (!moveCam) return;
    const float ratio = kDesignAspect / (static_cast<float>(Screen::width()) /
                                         static_cast<float>(Screen::height()));
    // The authored view is kept once, so that calling again does not scale again.
    if (!cameraAuthored_) {
        cameraAdjust = moveCam->orthographic ? moveCam->orthographicSize : moveCam->fieldOfView;
        cameraAuthored_ = true;
    }
    // Only screens narrower than the design widen the view. At 1080 x 2400 the aspect is 0.45 and
    // the ratio about 1.25, so a size of 5 becomes about 6.25; on a wider screen the ratio is
    // below 1 and max keeps 5.
    const float fitted = std::max(cameraAdjust, ratio * cameraAdjust);
    if (moveCam->orthographic)
        moveCam->orthographicSize = fitted;
    else
        moveCam->fieldOfView = fitted;
}

// Gives the renderer a material of its own on first use, so that tint and tiling do not spread to
// other objects sharing the authored one. Returns nullptr when there is no MeshRenderer.
Material* StickHeroView::bridgeMaterial(Transform& tr) {
    auto* renderer = tr.gameObject().getComponent<MeshRenderer>();
    if (!renderer) return nullptr;
    // Expired entries must go before the comparison: their lock() yields null, which would match a
    // renderer that has no material and return nullptr instead of a fresh copy.
    std::erase_if(ownMaterials_, [](const std::weak_ptr<Material>& m) { return m.expired(); });
    for (const std::weak_ptr<Material>& own : ownMaterials_)
        if (own.lock() == renderer->material) return renderer->material.get();
    const std::shared_ptr<Material>& authored =
        renderer->material ? renderer->material : Material::defaultMaterial();
    renderer->material = std::make_shared<Material>(*authored);
    ownMaterials_.push_back(renderer->material);
    return renderer->material.get();
}

// Tipping and stretching run side by side for the same time, and the callback belongs to the
// tipping. length is the final local z scale, not an amount to add.
void StickHeroView::bridgeFall(Transform& tr, float angle, Callback callback, float time,
                               float length) {
    const Vector3 euler = tr.localEulerAngles();
    rotateVec = {angle, euler.y, euler.z};
    bridgeParentTr = &tr;
    // The first child carries the bridge's texture; without one, onBridgeUpdate does nothing.
    bridgeTr = tr.childCount() > 0 ? tr.child(0) : nullptr;
    tween::Tween& rotation = tween::localRotateTo(tr, rotateVec, time).setEase(Ease::InSine);
    rotation.onComplete([this, callback = std::move(callback)] {
        onComplete();
        if (callback) callback();
    });
    tween = &rotation;

    Transform* target = &tr;
    tween::Tween& stretch = tween::to<float>([target] { return target->localScale().z; },
                                             [target](float z) {
                                                 Vector3 s = target->localScale();
                                                 s.z = z;
                                                 target->setLocalScale(s);
                                             },
                                             length, time);
    stretch.setLink(tr).onUpdate([this] { onBridgeUpdate(); });
    stretch.onComplete([this] { bridgeTween.reset(); });
    bridgeTween = &stretch;
}

void StickHeroView::onBridgeUpdate() {
    if (!bridgeParentTr || !bridgeTr) return;
    if (Material* m = bridgeMaterial(*bridgeTr))
        m->setFloat("_Scale", bridgeParentTr->localScale().z);
}

void StickHeroView::onComplete() {
    tween.reset();
}

void StickHeroView::heroMove(float x, float y, float z, float speed, Vector3 pos1, float nextX,
                             float nextY, float nextZ, Callback callback) {
    // Without a hero the callback is never called, so a caller must not wait for it.
    if (!skHero) return;
    const Vector3 offset{x, y, z};
    moveVec = tempVec = skOffsetVec + offset;
    tempVec1 = offset;

    const float distance = (skHero->position() - moveVec).magnitude();
    // A walk that cannot take time (no speed, no distance) puts the hero there at once; its
    // completion still comes from the tween, on the next frame like any walk's.
    const bool instant = speed <= 0 || distance < kMinWalkDistance;
    // 6 units at speed 3 take 2 seconds. The instant case also keeps a zero speed out of the
    // division.
    moveTime = instant ? 0 : distance / speed;
    // Targets are world positions (skOffsetVec is one): the hero's own parent, wherever it
    // stands, does not shift them.
    if (instant) skHero->setPosition(moveVec);
    tween::Tween& walk = tween::moveTo(*skHero, moveVec, moveTime).setEase(Ease::Linear);
    walk.onComplete([this, callback = std::move(callback)] { clearThenRun(moveTween, callback); });
    moveTween = &walk;

    const Vector3 next{nextX, nextY, nextZ};
    // The camera frames the landing point and pos1: offsets of x = 2 and x = 6 centre it on 4. If
    // the two coincide, it frames pos1 and the next point instead, where an all-zero next point
    // means there is none and no new follow starts.
    if ((pos1 - offset).magnitude() > kArrival) {
        CamPos = offsetVec + midpoint(offset, pos1);
        isMoveCamera = true;
    } else if (next != Vector3{}) {
        tempVec1 = next;
        CamPos = offsetVec + midpoint(pos1, next);
        isMoveCamera = true;
    }
}

void StickHeroView::lateUpdate() {
    if (!isMoveCamera) return;
    Transform& rig = transform();
    // camMoveSpeed carries the velocity from frame to frame and is zeroed on arrival, so the next
    // follow starts from rest. The smoothing time scales with the walk's duration.
    const Vector3 moved = smoothDamp(rig.position(), CamPos, camMoveSpeed,
                                     moveTime / kSmoothingDivisor, world().time().deltaTime);
    rig.setPosition(moved);
    if ((moved - CamPos).magnitude() <= kArrival) {
        rig.setPosition(CamPos);
        camMoveSpeed = {};
        isMoveCamera = false;
    }
    EventManager::sendEvent(GameEvent::RefreshStickCamMove);
}

void StickHeroView::bridgeFailEffect(Transform& tr, float time) {
    // Called for its effect too: the renderer now holds its own copy, so the material captured
    // below is not the shared one.
    if (!bridgeMaterial(tr)) return;
    auto* renderer = tr.gameObject().getComponent<MeshRenderer>();
    // Held weakly: the material belongs to the renderer, which may drop it.
    std::weak_ptr<Material> material = renderer->material;
    tween::Tween& tint = tween::to<Color>(
        [material] {
            auto m = material.lock();
            return m ? m->getColor("_Color") : Color{};
        },
        [material](Color c) {
            if (auto m = material.lock()) m->setColor("_Color", c);
        },
        redColor, time);
    tint.setLink(*renderer);
    tint.onComplete([this] { bridgeCololTween.reset(); });
    bridgeCololTween = &tint;
}

void StickHeroView::changeBridgeUVScale(Transform& tr, float scale) {
    if (Material* m = bridgeMaterial(tr)) m->setFloat("_Scale", scale);
}

void StickHeroView::reviveRefresh(Vector3 pos, Transform& bridge, Vector3 pos1) {
    // Running tweens would write over the revived state on their next step.
    killTweens();
    if (skHero) skHero->setPosition(skOffsetVec + pos);
    if (Material* m = bridgeMaterial(bridge)) {
        m->setColor("_Color", commonColor);
        m->setFloat("_Scale", 0);
    }
    transform().setPosition(offsetVec + midpoint(pos, pos1));
    // The rig has just been placed directly; a follow left on would pull it back toward the old
    // CamPos.
    isMoveCamera = false;
    camMoveSpeed = {};
}

void StickHeroView::getCameraOffset(Vector3 p1, Vector3 p2) {
    // The authored rig position, taken once: later framings must not fold into it.
    if (!offsetCaptured_) {
        offsetVec = transform().position();
        offsetCaptured_ = true;
    }
    lookAtPoint = midpoint(p1, p2);
    // With the rig authored at (0, 2, -10), framing (0, 0, 0) and (4, 0, 0) puts it at (2, 2,
    // -10).
    transform().setPosition(lookAtPoint + offsetVec);
}

float StickHeroView::getDis(const Transform& tr, float x, float y, float z) const {
    return (tr.position() - Vector3{x, y, z}).magnitude();
}

// Completion handlers capture this, so tweens must not outlive the view; hence the calls on
// disable and destroy. isMoveCamera is left alone, and reviveRefresh clears it separately.
void StickHeroView::killTweens() {
    for (Handle<tween::Tween>* handle : {&tween, &bridgeTween, &moveTween, &bridgeCololTween}) {
        if (tween::Tween* t = handle->get()) t->kill();
        handle->reset();
    }
}

void StickHeroView::onDisable() {
    killTweens();
}

void StickHeroView::onDestroy() {
    killTweens();
}
