#pragma once
// The camera of the house scene. One-finger drags (from the page surface, which calls
// onBegin, move and onUp) pan it with inertia; two-finger pinches, read here every frame, zoom
// it with a rubber band beyond [min, max] and a snap back when a finger lifts. Scripts fly it
// to pages, places, the wall, villas and furniture, make it follow the hero during a story
// task, hide scene layers from it, and turn a tap into ClickMap with the tapped world point.
//
// Positions are in the scene's space: that of the camera's parent, which is the world when
// the camera is a root object. The view's edges stay inside the rectangle from (0, 0) to
// `size` of that space. The zoom is a scale: the camera's half-height is the base half-height
// (ViewHeight / 200) times the scale, so a larger scale shows more.
//
// Every operation has a patch slot. Page indices outside scenePoint are logged and ignored; a
// destroyed camera, hero or anchor is skipped.
#include <functional>
#include <string>
#include <vector>

#include "engine/base/math.h"
#include "engine/render/camera.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/script/patch.h"
#include "engine/tween/tween.h"
#include "engine/ui/event_system.h"

class HouseView : public tavrin::Component {
public:
    using Callback = std::function<void()>;

    static constexpr float kCameraDepth = -100;
    static constexpr float kPinchStepLimit = 50;  // pixels of finger distance per frame
    static constexpr float kPinchGain = -0.01f;   // scale per pixel: spreading zooms in
    static constexpr float kSnapBackSeconds = 0.3f;
    static constexpr float kMoveSeconds = 0.3f;
    static constexpr float kZoomSeconds = 0.25f;
    static constexpr float kWallHalfHeight = 5;
    static constexpr float kVillaHalfHeight = 21;
    static constexpr float kFollowHalfHeight = 15;
    static constexpr float kDecorativeMinX = 29.8f, kDecorativeMaxX = 38.35f;
    static constexpr const char* kShownLayers[] = {"Default", "Entity"};

    // Set in the scene; read and written by scripts.
    tavrin::Handle<tavrin::Transform> Cam;       // the main camera's transform
    tavrin::Handle<tavrin::Transform> trailing;  // the click trail, handed to the touch input
    std::vector<tavrin::Handle<tavrin::Transform>> scenePoint;  // where each page looks
    tavrin::Vector2 size;                                       // the scene's width and height
    float max = 1.2f;                                           // largest scale a pinch settles at
    float min = 0.9f;                                           // smallest scale a pinch settles at
    tavrin::Handle<tavrin::tween::Tween> tween;                 // the running page move
    tavrin::Handle<tavrin::tween::Tween> moveToPlaceTween;      // the running place move
    // For scripts only.
    float baseHeight = 0;
    float updownThreshold = 1;
    std::vector<tavrin::Handle<tavrin::Transform>> uiDesks, uiFlowerbeds, lstRestRoot;
    tavrin::Handle<tavrin::Transform> roomContainer, UIGarden;

    template <class Fields>
    static void describeFields(Fields& fields) {
        fields.field("Cam", &HouseView::Cam)
            .field("trailing", &HouseView::trailing)
            .field("scenePoint", &HouseView::scenePoint)
            .field("size", &HouseView::size)
            .field("max", &HouseView::max)
            .field("min", &HouseView::min)
            .field("baseHeight", &HouseView::baseHeight)
            .field("updownThreshold", &HouseView::updownThreshold)
            .field("uiDesks", &HouseView::uiDesks)
            .field("uiFlowerbeds", &HouseView::uiFlowerbeds)
            .field("lstRestRoot", &HouseView::lstRestRoot)
            .field("roomContainer", &HouseView::roomContainer)
            .field("UIGarden", &HouseView::UIGarden);
    }

    HouseView();

    void awake() override;
    void start() override;
    void update() override;      // pinch zoom, or the hero follow
    void lateUpdate() override;  // inertia

    // Layers hidden from the main camera.
    void LockLayer(const std::string& layer);
    void UnlockLayer(const std::string& layer);
    void setShow(bool show);  // true shows "Default" and "Entity", false hides them

    tavrin::Vector3 GetScenePostion(int index);  // the anchor's world position
    float getSceneX(int index);                  // its x, clamped to [minX, maxX]
    void moveToPage(int index);

    // The drag of the page surface: pixel deltas, then the velocity the camera should keep.
    void onBegin();
    void move(float x, float y);
    void onUp(tavrin::Vector2 velocity);
    void onClick();

    void moveToPlace(float x, float y, Callback action, float cameraScale, float time);
    void ZoomInToWall(Callback callback);
    void PullAwayToWall(Callback callback);
    void MoveToVilla(tavrin::Vector3 position, bool immediate, Callback callback);
    void MoveToVillaBack(Callback callback);
    void MoveToVillaFurniture(tavrin::Vector3 position, float halfHeight);
    void ClearMoveVillaFurniture();
    void isAnswerPhone(bool on, tavrin::Transform* hero);
    void CamerafollowHero();

    float getScreenWidth();
    float getScreenHeight();
    tavrin::Camera* GetUICamera();

    float CameraX();
    void setCameraX(float x);
    float CameraY();
    void setCameraY(float y);
    float decelerationRate();
    void setDecelerationRate(float rate);
    bool onTutorial();
    void setOnTutorial(bool on);
    bool IsSeeDecorative();
    void setIsSeeDecorative(bool on);
    bool IsCanMove();
    void setIsCanMove(bool on);
    bool IsAvgTask();
    void setIsAvgTask(bool on);

    float Scale();
    int Page();
    float minX();
    float maxX();
    float minY();
    float maxY();
    float CameraHeight();
    float totalHeight();

    // Applies a scale to both cameras and tells the touch input and CameraSizeChange.
    void setCameraScale(float scale);
    // setCameraScale, then the camera clamped to the limits of the new scale.
    void setCamScale(float scale);
    // CameraY (unless in decoration view), then CameraX.
    void PlaceCamera(float x, float y);
    // PlaceCamera at that page's anchor.
    void PlaceToScene(int index);
    void ScaleChange(float amount);
    void OnScaleStop();
    void OnCameraTween();
    void onTweenUpdate();
    void onTweenComplete(const Callback& action);
    void onChangePageTweenComplete();
    // Runs when a page move ends; empty, for scripts to patch.
    void OnChangePage();
    void MyFunc(float scale);

    // State the scripts and tests read.
    tavrin::Vector2 inertiaVelocity() const { return inertiaVelocity_; }
    float pinchDistance() const { return distance_; }
    int lastTouchCount() const { return touchCount_; }
    tavrin::Vector3 savedView() const { return camVec_; }
    float savedScale() const { return camSize_; }
    float baseHalfHeight() const { return baseHalfHeight_; }
    float delta() const { return delta_; }
    const std::vector<std::string>& lockedLayers() const { return lockLayer_; }
    tavrin::Transform* hero() const { return heroTr_.get(); }

private:
    // Limits that cross (a scene smaller than the view) hold the value in their middle.
    static float clampToLimits(float value, float lo, float hi);
    tavrin::Transform* cam() const { return Cam.get(); }
    tavrin::Vector3 camPosition() const;
    void setCamPosition(tavrin::Vector3 position);
    // A world point in the scene's space (the camera parent's).
    tavrin::Vector3 toScene(tavrin::Vector3 world) const;
    tavrin::Transform* anchor(int index, const char* operation) const;
    void applyCullingMask();
    bool pageOrPlaceMoving() const;
    // A float tween of the scale applied each step, ended (not kept) when done.
    tavrin::tween::Tween& zoomTween(float from, float to, float seconds);
    // A move of the camera followed by `then`.
    tavrin::tween::Sequence& moveSequence(tavrin::Vector3 to, Callback then);
    // Completes the wall or villa move still running, so that its callback and end run.
    void finishViewMove();
    // Flies back to the view saved by the wall or villa move, zooming from `zoomFrom`, and
    // spends it; with nothing saved only the callback runs.
    void backToSavedView(Callback callback, float zoomFrom, float seconds);
    void readPinch();

    float delta_ = 0;
    float speed_ = 0.02f;
    float baseHalfHeight_ = 0;
    float scale_ = 1;
    float deadRatio_ = 0.001f;
    float normalRatio_ = 0.1f;
    tavrin::Handle<tavrin::tween::Tween> cameraTween_;
    tavrin::Vector2 inertiaVelocity_;
    float decelerationRate_ = 0.08f;
    int touchCount_ = 0;
    float distance_ = -1;
    float beginX_ = 0;
    tavrin::Vector3 camVec_;
    float camSize_ = 0;
    tavrin::Vector3 wallPoint_{34.12f, 33, kCameraDepth};
    float wallSize_ = 7;
    float villaSize_ = 7;
    tavrin::Handle<tavrin::tween::Tween> viewMove_, viewZoom_;  // the wall or villa move
    tavrin::Handle<tavrin::tween::Tween> furnitureSeq_, furnitureSeq1_;
    std::vector<std::string> lockLayer_;
    tavrin::Handle<tavrin::Camera> camera_, uiCamera_;
    tavrin::Handle<tavrin::EventSystem> es_;
    tavrin::Handle<tavrin::Transform> heroTr_;
    tavrin::Vector3 camPos_{1, 1, 1};
    tavrin::Vector3 camMoveSpeed_;
    float moveTime_ = 0.3f;
    bool onTutorial_ = false;
    bool isSeeDecorative_ = false;
    bool isCanMove_ = true;
    bool isAvgTask_ = false;

    using Slot = tavrin::script::PatchSlot;
    static inline Slot kCtor{"HouseView", ".ctor"};
    static inline Slot kAwake{"HouseView", "Awake"};
    static inline Slot kStart{"HouseView", "Start"};
    static inline Slot kUpdate{"HouseView", "Update"};
    static inline Slot kLateUpdate{"HouseView", "LateUpdate"};
    static inline Slot kLockLayer{"HouseView", "LockLayer"};
    static inline Slot kUnlockLayer{"HouseView", "UnlockLayer"};
    static inline Slot kSetShow{"HouseView", "set_show"};
    static inline Slot kGetScenePostion{"HouseView", "GetScenePostion"};
    static inline Slot kGetSceneX{"HouseView", "getSceneX"};
    static inline Slot kMoveToPage{"HouseView", "moveToPage"};
    static inline Slot kOnBegin{"HouseView", "onBegin"};
    static inline Slot kMove{"HouseView", "move"};
    static inline Slot kOnUp{"HouseView", "onUp"};
    static inline Slot kOnClick{"HouseView", "onClick"};
    static inline Slot kMoveToPlace{"HouseView", "moveToPlace"};
    static inline Slot kZoomInToWall{"HouseView", "ZoomInToWall"};
    static inline Slot kPullAwayToWall{"HouseView", "PullAwayToWall"};
    static inline Slot kMoveToVilla{"HouseView", "MoveToVilla"};
    static inline Slot kMoveToVillaBack{"HouseView", "MoveToVillaBack"};
    static inline Slot kMoveToVillaFurniture{"HouseView", "MoveToVillaFurniture"};
    static inline Slot kClearMoveVillaFurniture{"HouseView", "ClearMoveVillaFurniture"};
    static inline Slot kIsAnswerPhone{"HouseView", "isAnswerPhone"};
    static inline Slot kCamerafollowHero{"HouseView", "CamerafollowHero"};
    static inline Slot kGetScreenWidth{"HouseView", "getScreenWidth"};
    static inline Slot kGetScreenHeight{"HouseView", "getScreenHeight"};
    static inline Slot kGetUICamera{"HouseView", "GetUICamera"};
    static inline Slot kGetCameraX{"HouseView", "get_CameraX"};
    static inline Slot kSetCameraX{"HouseView", "set_CameraX"};
    static inline Slot kGetCameraY{"HouseView", "get_CameraY"};
    static inline Slot kSetCameraY{"HouseView", "set_CameraY"};
    static inline Slot kGetDecelerationRate{"HouseView", "get_decelerationRate"};
    static inline Slot kSetDecelerationRate{"HouseView", "set_decelerationRate"};
    static inline Slot kGetOnTutorial{"HouseView", "get_onTutorial"};
    static inline Slot kSetOnTutorial{"HouseView", "set_onTutorial"};
    static inline Slot kGetIsSeeDecorative{"HouseView", "get_IsSeeDecorative"};
    static inline Slot kSetIsSeeDecorative{"HouseView", "set_IsSeeDecorative"};
    static inline Slot kGetIsCanMove{"HouseView", "get_IsCanMove"};
    static inline Slot kSetIsCanMove{"HouseView", "set_IsCanMove"};
    static inline Slot kGetIsAvgTask{"HouseView", "get_IsAvgTask"};
    static inline Slot kSetIsAvgTask{"HouseView", "set_IsAvgTask"};
    static inline Slot kGetScale{"HouseView", "get_Scale"};
    static inline Slot kGetPage{"HouseView", "get_Page"};
    static inline Slot kGetMinX{"HouseView", "get_minX"};
    static inline Slot kGetMaxX{"HouseView", "get_maxX"};
    static inline Slot kGetMinY{"HouseView", "get_minY"};
    static inline Slot kGetMaxY{"HouseView", "get_maxY"};
    static inline Slot kGetCameraHeight{"HouseView", "get_CameraHeight"};
    static inline Slot kGetTotalHeight{"HouseView", "get_totalHeight"};
    static inline Slot kSetCameraScale{"HouseView", "set_CameraScale"};
    static inline Slot kSetCamScale{"HouseView", "set_CamScale"};
    static inline Slot kPlaceCamera{"HouseView", "PlaceCamera"};
    static inline Slot kPlaceToScene{"HouseView", "PlaceToScene"};
    static inline Slot kScaleChange{"HouseView", "ScaleChange"};
    static inline Slot kOnScaleStop{"HouseView", "OnScaleStop"};
    static inline Slot kOnCameraTween{"HouseView", "OnCameraTween"};
    static inline Slot kOnTweenUpdate{"HouseView", "onTweenUpdate"};
    static inline Slot kOnTweenComplete{"HouseView", "onTweenComplete"};
    static inline Slot kOnChangePageTweenComplete{"HouseView", "onChangePageTweenComplete"};
    static inline Slot kOnChangePage{"HouseView", "OnChangePage"};
    static inline Slot kMyFunc{"HouseView", "MyFunc"};
};
