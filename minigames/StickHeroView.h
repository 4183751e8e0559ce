#pragma once
// The stick-bridge mini-game's native view, driven by the game scripts: it tips and stretches
// the bridge, walks the hero, tints a failed bridge, keeps the bridge texture's tiling equal
// to its length, frames the camera between platforms and follows the hero with a smoothed
// camera, raising RefreshStickCamMove on every frame the camera follows.
//
// The component's own transform is the camera rig. Each bridge mesh is given a material of
// its own on first use (a copy of the one it was authored with), owned by its renderer and
// freed with it; the view only remembers which copies it made.
#include <functional>
#include <memory>
#include <vector>

#include "characters/Role.h"
#include "engine/base/math.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"

class StickHeroView : public tavrin::Component {
public:
    using Callback = std::function<void()>;

    tavrin::Handle<tavrin::Camera> mainCam, moveCam;
    tavrin::Handle<tavrin::Canvas> moveCanvas;
    tavrin::Handle<tavrin::Transform> moveCanvasTr;
    tavrin::Handle<tavrin::Transform> boxPlatform;
    tavrin::Handle<tavrin::RectTransform> hero;  // the hero in the UI
    tavrin::Handle<tavrin::Transform> skHero;    // the hero in the 3D set
    // The dressable characters on `hero` and `skHero`, found at start, for the scripts.
    tavrin::Handle<Role> role;
    tavrin::Handle<AnimationRole> skRole;

    tavrin::Vector3 skOffsetVec;   // skHero's world position at start; hero targets add to it
    tavrin::Vector3 offsetVec;     // the authored rig position; camera targets add to it
    tavrin::Vector3 CamPos;        // the camera follow target
    tavrin::Vector3 camMoveSpeed;  // velocity state of the smoothed follow
    bool isMoveCamera = false;
    float moveTime = 0;      // seconds of the last hero walk
    float cameraAdjust = 0;  // moveCam's authored size or field of view

    tavrin::Handle<tavrin::tween::Tween> tween;             // the bridge's tipping
    tavrin::Handle<tavrin::tween::Tween> bridgeTween;       // the bridge's stretching
    tavrin::Handle<tavrin::tween::Tween> moveTween;         // the hero's walk
    tavrin::Handle<tavrin::tween::Tween> bridgeCololTween;  // the failed bridge's tint
    tavrin::Handle<tavrin::Transform> bridgeParentTr, bridgeTr;

    tavrin::Vector3 rotateVec, moveVec, tempVec, tempVec1, lookAtPoint;
    tavrin::Color redColor{0.97f, 0.55f, 0.5f, 1};
    tavrin::Color commonColor{1, 1, 1, 1};

    static constexpr int _width = 750, _height = 1334;
    // Below this walk the hero is put on its target at once.
    static constexpr float kMinWalkDistance = 1e-4f;

    void bridgeFall(tavrin::Transform& tr, float angle, Callback callback, float time,
                    float length);
    void heroMove(float x, float y, float z, float speed, tavrin::Vector3 pos1, float nextX,
                  float nextY, float nextZ, Callback callback);
    void bridgeFailEffect(tavrin::Transform& tr, float time);
    void changeBridgeUVScale(tavrin::Transform& tr, float scale);
    void reviveRefresh(tavrin::Vector3 pos, tavrin::Transform& bridge, tavrin::Vector3 pos1);
    void getCameraOffset(tavrin::Vector3 p1, tavrin::Vector3 p2);
    float getDis(const tavrin::Transform& tr, float x, float y, float z) const;
    void mainCameraAdjust();
    // The stretch's own step: the bridge mesh's tiling follows the bridge's length.
    void onBridgeUpdate();
    // The tipping's own end, before the caller's callback.
    void onComplete();

    // The material this view gave `tr`'s mesh, made on first use; nullptr without a mesh
    // renderer.
    tavrin::Material* bridgeMaterial(tavrin::Transform& tr);

    void start() override;
    void lateUpdate() override;
    void onDisable() override;
    void onDestroy() override;

private:
    void killTweens();

    bool offsetCaptured_ = false;
    bool cameraAuthored_ = false;
    std::vector<std::weak_ptr<tavrin::Material>> ownMaterials_;
};
