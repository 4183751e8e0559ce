#pragma once
// The scripts' helper library: class-level functions that lay out, move, colour, hit-test,
// measure and animate UI elements and scene objects. They take plain numbers where the engine
// takes vectors, colours or rectangles, so a script passes a few numbers across the binding,
// and the canned animations (popups, slides, breathing, spring-backs, merge hints) are defined
// here once with their fixed timings and eases. The functions whose first parameter is an
// object are also methods of that object's class in the scripts (`rect:LuaPos(1, 2)`).
//
// The library keeps its intermediate points in the class-level scratch values below and its
// overlap results in two fixed buffers with one shared query filter, so a call allocates
// nothing of its own. Everything runs on the main thread; no function is entered again while
// one runs.
//
// A none argument where an object is required, a sprite address without a slash and
// `LuaGetBounds` on an object without a sprite renderer are caller errors: the call throws
// std::invalid_argument, which the binding reports to the calling script.
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "engine/base/math.h"
#include "engine/physics2d/physics2d.h"
#include "engine/scene/object.h"

namespace tavrin {
class Camera;
class Canvas;
class Component;
class Graphic;
class Image;
class RectTransform;
class ScrollRect;
class SpriteRenderer;
class Text;
class Transform;
struct Sprite;
namespace tween {
class Sequence;
class Tween;
}  // namespace tween
}  // namespace tavrin

class Extension {
public:
    using Transform = tavrin::Transform;
    using RectTransform = tavrin::RectTransform;
    using Vector2 = tavrin::Vector2;
    using Vector3 = tavrin::Vector3;
    using Vector4 = tavrin::Vector4;
    using Callback = std::function<void()>;
    using PolygonCollider = tavrin::physics2d::PolygonCollider2D;

    // ---- scratch values shared by all functions, visible to scripts ----
    static inline Vector3 _tempVec3, _temp1Vec3, _temp2Vec3, _temp3Vec3, _temp4Vec3, _temp5Vec3;
    static inline Vector2 _tempVec2{0, -1}, _temp1Vec2{0, -1};
    // The first colliders the last overlap test found (none in the slots beyond them).
    static inline std::array<tavrin::Handle<tavrin::physics2d::Collider2D>, 5> result;
    static inline std::array<tavrin::Handle<tavrin::physics2d::Collider2D>, 2> result1;
    // Set by every overlap test before its query: colliders on layer 8 only.
    static inline tavrin::physics2d::QueryFilter filter;
    static constexpr std::uint32_t kOverlapLayerMask = 256;

    // Delivers sprite `sprite` of the atlas at address `atlas`, at once when the atlas is
    // cached (the resource manager's LoadAtlas; the app's assembly connects it).
    using SpriteDelivery = std::function<void(std::shared_ptr<tavrin::Sprite>)>;
    static inline std::function<void(const std::string& atlas, const std::string& sprite,
                                     SpriteDelivery)>
        loadSprite;

    // ---- layout of UI rectangles ----
    static void LuaAnchorMin(RectTransform& rect, float x, float y);
    static void LuaAnchorMax(RectTransform& rect, float x, float y);
    static void LuaOffsetMin(RectTransform& rect, float x, float y);
    static void LuaOffsetMax(RectTransform& rect, float x, float y);
    static void LuaPivot(RectTransform& rect, float x, float y);
    static void LuaAnchoredPosition(RectTransform& rect, float x, float y);
    static void LuaAnchorPos(RectTransform& transform, float x, float y);
    static void LuaAnchoredX(RectTransform& rect, float x);
    static void LuaAnchoredY(RectTransform& rect, float y);
    static void LuaAnchoredMoveX(RectTransform& rect, float x);
    static void LuaAnchoredMoveY(RectTransform& rect, float y);
    static void LuaAnchoredPosition3D(RectTransform& rect, float x, float y, float z);
    static void LuaSize(RectTransform& transform, float width, float height);
    static void LuaSizeWidth(RectTransform& transform, float width);
    static void LuaSizeHeight(RectTransform& transform, float height);

    // ---- transforms ----
    static void LuaScale(Transform& rect, float x, float y, float z);
    static void LuaAddScale(Transform& rect, float x, float y, float z);
    // World x and y; z as it is.
    static void LuaPos(Transform& rect, float x, float y);
    static void LuaPos(Transform& rect, float x, float y, float z);
    // To `tr`'s world x and y.
    static void LuaPos(RectTransform& rect, RectTransform& tr);
    // To the centre of `obj`'s sprite renderer's world bounds, or `obj`'s world position.
    static void LuaPos(Transform& rect, tavrin::Component& obj);
    static void LuaPosY(Transform& transform, float y);
    // Local (x, y) with z as it is (a UI rectangle: z 0); nothing for a none object.
    static void LuaLocalPos(Transform* rect, float x, float y);
    static void LuaLocalX(Transform& transform, float x);
    static void LuaUIRotation(Transform& transform, float z);
    static void LuaRotation(Transform& transform, float x);
    static void LuaRotation(Transform& transform, float x, float y, float z);
    static void LuaLocalRotation(Transform& transform, float x, float y, float z);
    // Moves `tr` to `index` among its siblings; -1 is the last place. A root object has no
    // siblings to move among and stays as it is.
    static void SetChildToIndex(Transform& tr, int index);

    // ---- objects and components ----
    static void SetActive(tavrin::Component& component, bool active);
    // A new component of the registered type named `type` on the component's object.
    static tavrin::Component* AddComponent(tavrin::Component& component, const std::string& type);
    static void LuaSetOrder(tavrin::SpriteRenderer& sr, int order);
    static bool isUI(tavrin::Component* comp);
    static bool isNull(tavrin::Object* o);
    // Shows the direct child "redPoint" (a UI element) when `isVisible`, else hides it.
    static void setRedPointVisible(Transform& rect, bool isVisible, float top, float right);
    static void AddValueChange(tavrin::ScrollRect& rect, std::function<void(Vector2)> evt);
    static void RemoveValueChange(tavrin::ScrollRect& rect);

    // ---- colour ----
    static void Alpha(tavrin::Image& img, float a);
    static void Alpha(tavrin::SpriteRenderer& img, float a);
    static void Alpha(tavrin::Text& txt, float a);
    // Any other UI graphic, such as a skeleton drawn as a UI element.
    static void Alpha(tavrin::Graphic& skg, float a);
    static void Color(tavrin::Image& img, float r, float g, float b, float a);
    static void Color(tavrin::SpriteRenderer& img, float r, float g, float b, float a);
    static void Color(tavrin::Text& txt, float r, float g, float b, float a);
    static void Color(tavrin::Graphic& skg, float r, float g, float b, float a);
    // Alpha 0.01 (highlighted) or 1 on the object's sprite renderer, or else on those of its
    // direct children.
    static void UpdateSpriteMaterial(Transform& tr, bool bHighlight);

    // ---- sprites and bounds ----
    // Loads the sprite "atlas/sprite" into the target, which stays disabled until it arrives.
    // Only the latest request for a target is applied: an earlier one that arrives later is
    // dropped. A missing sprite leaves the target enabled and empty, with the console line
    // "error <res>".
    static void Source(tavrin::Image& img, const std::string& res, bool setNativeSize);
    static void Source(tavrin::SpriteRenderer& img, const std::string& res);
    static bool IsHasSprite(Transform& tr);
    static Vector2 GetSpritePos(Transform& tr);
    static Vector3 LuaGetBounds(Transform& transform);
    static Vector3 GetPos(Transform& tr);
    // Scales the collider's points by 100, once per collider: a pooled collider that comes
    // back keeps its scaled points (points set anew are scaled again).
    static void SetImagePolygon(PolygonCollider& poly);

    // ---- coordinate conversions (through the canvas's world camera, or the main camera) ----
    static Vector2 worldToLocal(RectTransform& transform, float x, float y, tavrin::Canvas& canvas);
    static Vector2 worldToLocal1(Transform* transform, float x, float y, tavrin::Canvas& canvas);
    static Vector2 worldToLocal2(Transform* transform, Transform& tr, float height,
                                 tavrin::Canvas& canvas);
    static Vector2 worldToLocal3(RectTransform& transform, Vector3 pos, tavrin::Canvas& canvas);
    static Vector2 worldToLocal3(RectTransform& transform, float x, float y,
                                 tavrin::Canvas& canvas);
    static Vector2 ScreenPointToCanvas(tavrin::Canvas& canvas, float x, float y);
    static Vector2 UIWorldToScreenPos(Transform& rect, tavrin::Canvas& canvas);
    static Vector2 UIWorldToScreenPos(Transform* rect, tavrin::Canvas& canvas, Vector3 pos);
    // Points of `rect`'s space in world space and back; the (x, y) forms take z 0.
    static Vector3 LuaTransformPoint(Transform& rect, RectTransform& tr);
    static Vector3 LuaTransformPoint(Transform& rect, float x, float y);
    static Vector3 LuaInverseTransformPoint(Transform& rect, RectTransform& tr);
    static Vector3 LuaInverseTransformPoint(Transform& rect, float x, float y);
    static float uiWidthToViewport(float w);
    static float uiHeightToViewport(float h);
    // (centre x, centre y, width, height) in the main camera's viewport.
    static Vector4 getViewportCenter(RectTransform& target);
    static Vector4 getWorldUIViewportCenter(RectTransform& target, float scale);
    static Vector2 getViewportTop(RectTransform& target, float canvasScale);
    static bool CanSee(Transform& transform);
    static bool LuaUIContainMousePos(tavrin::Canvas& canvas, RectTransform& tr);
    static bool isPointIn(PolygonCollider& poly, Vector2 screenPos, tavrin::Canvas& canvas);

    // ---- interpolation and distance ----
    static Vector3 LuaLerp(Transform& rect, Vector3 pos, float t);
    static Vector3 LuaLerp(Transform* rect, float x1, float y1, float x2, float y2, float t);
    static Vector3 CreatTwoBezierCurvePoint(Transform* startTr, float t, float startX, float startY,
                                            float endPointX, float endPointY, float middlePointX,
                                            float middlePointY);
    static Vector3 LuaCreatBezierCurvePoint(Transform* startTr, float endPointX, float endPointY,
                                            float middlePointX, float middlePointY, int idx,
                                            float fromX, float fromY);
    static Vector3 LuaCubicBezier(Transform* rect, float t, float fromX, float fromY,
                                  float middle1X, float middle1Y, float middle2X, float middle2Y,
                                  float toX, float toY);
    static float LuaDistance(RectTransform& startTr, float endPointX, float endPointY);
    static float LuaDistance(Transform& tr, float x, float y, float z);
    static float CheckDis(Transform& tr, float x, float y, float z);
    static float LuaImageDis(Transform* rect, float beginX, float beginY, float endX, float endY);
    // Moves the anchored position `s` towards the point; nothing when it is already there.
    static void LuaToMove(RectTransform& rect, float pointPosX, float pointPosY, float s);

    // ---- 2D overlap tests (colliders on layer 8) ----
    // Every overlapping collider is examined; the first ones are copied into `result` or
    // `result1`.
    static bool CheckCollide2D(PolygonCollider& collider, const std::string& collideName);
    static int CheckOtherCollide2D(PolygonCollider& collider, const std::string& filterCollide);
    static int CheckOtherCollide2D1(tavrin::physics2d::BoxCollider2D& collider,
                                    const std::string& collideName);
    static std::string CheckOneCollide2D(PolygonCollider& collider);
    // 1: some of `polygon`'s points (taken as local points of `tr`) lie in `collider`, some
    // not; 2: all; 3: none, or no points.
    static int CheckContains(PolygonCollider& collider, Transform& tr, PolygonCollider& polygon);

    // ---- text ----
    static Vector2 SetTextWidthAndHeight(tavrin::Text& img, float maxWidth);
    static float SetTextdHeight(tavrin::Text& img);
    // The packaged text "Privacy".
    static std::string LoadText(Transform* tr, const std::string& textName);

    // ---- tweens and canned animations ----
    static void Popup(Transform& transform, Callback onComplete);
    static void ClosePopup(Transform& transform, Callback onComplete);
    static void ShowFood(Transform& transform, Callback onComplete);
    static void Flow(RectTransform& transform, float height, Callback callback);
    static void FlowToY(RectTransform& transform, float y, Callback callback);
    static void SlideUpEffect(RectTransform& rect, float y, Callback callBack);
    static void SlideDownEffect(RectTransform& rect, float y, Callback callBack);
    static tavrin::tween::Tween& NodeFlyEffect(RectTransform& rect, float time, int type, float x,
                                               float y, Callback callback);
    static tavrin::tween::Sequence& ListMoveAni(RectTransform& rect, float x, Callback action);
    static tavrin::tween::Sequence& BreathEffect(Transform& rect);
    static tavrin::tween::Sequence& MergeGuide(Transform& rect, Callback callBack);
    static tavrin::tween::Sequence& SpringbackAni(Transform& rect, float originScale,
                                                  Callback callBack);
    static void SpringbackEffect(Transform& tr, Callback callBack);
    static tavrin::tween::Sequence& MergeLightAni(tavrin::Image& rect);
    static tavrin::tween::Sequence& AutoMergeAni(Transform& rect, Callback action);
    static tavrin::tween::Sequence& ClickFlowerbedAni(Transform& rect, Callback action);
    static tavrin::tween::Sequence& LuaSlidewayScale(Transform& rect, float time,
                                                     Callback callback1, Callback callback2);
    static tavrin::tween::Sequence& LuaSlidewayMove(Transform& rect, float time, Callback callback1,
                                                    Callback callback2);
    static tavrin::tween::Sequence& LuaFillAmount(tavrin::Image& img, float val, float time,
                                                  Callback callback);
    static tavrin::tween::Tween& LuaMove(Transform& rect, float x, float y, float timer,
                                         Callback onComplete, Callback onUpdate, bool loop);
    static void LuaLocalMove(Transform& rect, float x, float y, float timer, Callback onComplete);
    // Kills `seq` without completing it; nothing for none.
    static void LuaClearSequence(Transform* rect, tavrin::tween::Tween* seq);

    // Puts the scratch values, buffers, filter and pending sprite requests back as at start.
    static void Reset();

private:
    // The main camera; a caller error when the scene has none.
    static tavrin::Camera& mainCamera();
};
