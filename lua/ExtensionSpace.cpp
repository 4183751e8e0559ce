// The helper library's coordinate conversions, curves, distances and 2D overlap tests.
#include <algorithm>
#include <cmath>
#include <span>
#include <stdexcept>
#include <vector>

#include "app/GameConst.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "lua/Extension.h"

using namespace tavrin;

namespace {

// Screen positions of world points as the canvas's world camera sees them; without one, world
// units are screen pixels (as for an overlay canvas).
Vector3 toScreen(const Canvas& canvas, Vector3 world) {
    const Camera* camera = canvas.worldCamera.get();
    return camera ? camera->worldToScreenPoint(world) : world;
}

RectTransform& rectOf(Canvas& canvas) {
    RectTransform* rect = canvas.gameObject().rectTransform();
    if (!rect) throw std::invalid_argument("the canvas has no UI rectangle");
    return *rect;
}

// The screen point in `rect`'s own plane, in its local units.
Vector2 screenToLocal(const RectTransform& rect, Vector2 screen, const Canvas& canvas) {
    Vector2 local;
    screenPointToLocal(rect, screen, canvas.worldCamera.get(), local);
    return local;
}

// One step of the walked curve: from `from` towards `to` by t of the distance (a zero-length
// segment stays at its start).
Vector3 stepTowards(Vector3 from, Vector3 to, float t) {
    const Vector3 d = to - from;
    const float length = d.magnitude();
    if (length == 0) return from;
    return from + d / length * (t * length);
}

Vector3 lerp(Vector3 a, Vector3 b, float t) {
    return a + (b - a) * t;
}

// The private buffer the overlap tests query into: it grows to hold every overlap, so none is
// hidden by the size of the public buffers.
std::vector<physics2d::Collider2D*> overlaps(16);

// Queries the colliders on layer 8 that overlap `collider`, copies the first ones into
// `publicBuffer` (none in the slots after them) and returns them all.
template <std::size_t N>
std::span<physics2d::Collider2D* const> queryOverlaps(
    const physics2d::Collider2D& collider,
    std::array<Handle<physics2d::Collider2D>, N>& publicBuffer) {
    Extension::filter = {};
    Extension::filter.layerMask = Extension::kOverlapLayerMask;
    int found = collider.overlap(overlaps, Extension::filter);
    if (found > static_cast<int>(overlaps.size())) {
        overlaps.resize(static_cast<std::size_t>(found));
        found = collider.overlap(overlaps, Extension::filter);
    }
    const auto count = static_cast<std::size_t>(std::min<int>(found, overlaps.size()));
    for (std::size_t i = 0; i < N; ++i)
        publicBuffer[i] = i < count ? Handle<physics2d::Collider2D>(overlaps[i]) : nullptr;
    return {overlaps.data(), count};
}

bool named(const physics2d::Collider2D* c, const std::string& name) {
    return c->gameObject().name() == name;
}

}  // namespace

// ---- coordinate conversions ----

Vector2 Extension::worldToLocal(RectTransform& transform, float x, float y, Canvas& canvas) {
    return _tempVec2 = screenToLocal(transform, {x, y}, canvas);
}

Vector2 Extension::worldToLocal1(Transform* /*transform*/, float x, float y, Canvas& canvas) {
    return ScreenPointToCanvas(canvas, x, y);
}

Vector2 Extension::worldToLocal2(Transform* /*transform*/, Transform& tr, float height,
                                 Canvas& canvas) {
    _tempVec3 = tr.position() + Vector3{0, height, 0};
    const Vector3 screen = toScreen(canvas, _tempVec3);
    return _tempVec2 = screenToLocal(rectOf(canvas), {screen.x, screen.y}, canvas);
}

Vector2 Extension::worldToLocal3(RectTransform& transform, Vector3 pos, Canvas& canvas) {
    const Vector3 screen = toScreen(canvas, pos);
    return _tempVec2 = screenToLocal(transform, {screen.x, screen.y}, canvas);
}

Vector2 Extension::worldToLocal3(RectTransform& transform, float x, float y, Canvas& canvas) {
    return worldToLocal3(transform, Vector3{x, y, 0}, canvas);
}

Vector2 Extension::ScreenPointToCanvas(Canvas& canvas, float x, float y) {
    const RectTransform& rect = rectOf(canvas);
    const Vector3 world = rect.transformPoint(screenToLocal(rect, {x, y}, canvas));
    return _tempVec2 = {world.x, world.y};
}

Vector2 Extension::UIWorldToScreenPos(Transform& rect, Canvas& canvas) {
    return UIWorldToScreenPos(&rect, canvas, rect.position());
}

Vector2 Extension::UIWorldToScreenPos(Transform* /*rect*/, Canvas& canvas, Vector3 pos) {
    const Vector3 screen = toScreen(canvas, pos);
    return _tempVec2 = {screen.x, screen.y};
}

Vector3 Extension::LuaTransformPoint(Transform& rect, RectTransform& tr) {
    return rect.transformPoint(tr.localPosition());
}

Vector3 Extension::LuaTransformPoint(Transform& rect, float x, float y) {
    return rect.transformPoint({x, y, 0});
}

Vector3 Extension::LuaInverseTransformPoint(Transform& rect, RectTransform& tr) {
    return rect.inverseTransformPoint(tr.position());
}

Vector3 Extension::LuaInverseTransformPoint(Transform& rect, float x, float y) {
    return rect.inverseTransformPoint({x, y, 0});
}

float Extension::uiWidthToViewport(float w) {
    return w / GameConst::UIWidth;
}

float Extension::uiHeightToViewport(float h) {
    return h / GameConst::UIHeight;
}

Vector4 Extension::getViewportCenter(RectTransform& target) {
    const Vector3 v = mainCamera().worldToViewportPoint(target.position());
    const Vector2 pivot = target.pivot(), size = target.rect().size();
    const float w = uiWidthToViewport(size.x), h = uiHeightToViewport(size.y);
    return {v.x + (0.5f - pivot.x) * w, v.y + (0.5f - pivot.y) * h, w, h};
}

Vector4 Extension::getWorldUIViewportCenter(RectTransform& target, float scale) {
    const Vector3 v = mainCamera().worldToViewportPoint(target.position());
    const Vector2 pivot = target.pivot(), size = target.rect().size();
    const Vector3 lossy = target.lossyScale();
    const float w = lossy.x * size.x * scale * 100 / GameConst::ViewWidth;
    const float h = lossy.y * size.y * scale * 100 / GameConst::ViewHeight;
    return {v.x + (0.5f - pivot.x) * w, v.y + (0.5f - pivot.y) * h, w, h};
}

Vector2 Extension::getViewportTop(RectTransform& target, float /*canvasScale*/) {
    const Vector3 v = mainCamera().worldToViewportPoint(target.position());
    const Vector2 pivot = target.pivot(), size = target.rect().size();
    return {v.x + (0.5f - pivot.x) * uiWidthToViewport(size.x),
            v.y + (1 - pivot.y) * uiHeightToViewport(size.y)};
}

bool Extension::CanSee(Transform& transform) {
    const Vector3 v = mainCamera().worldToViewportPoint(transform.position());
    return v.x > -0.05f && v.x < 1.05f && v.y > -0.05f && v.y < 1.05f;
}

bool Extension::LuaUIContainMousePos(Canvas& canvas, RectTransform& tr) {
    const Vector2 pointer = input::Input::current().pointerPosition();
    const Vector2 local = worldToLocal(tr, pointer.x, pointer.y, canvas);
    const Vector2 size = tr.rect().size();
    return std::abs(local.x) <= size.x / 2 && std::abs(local.y) < size.y / 2;
}

bool Extension::isPointIn(PolygonCollider& poly, Vector2 screenPos, Canvas& canvas) {
    return poly.overlapPoint(ScreenPointToCanvas(canvas, screenPos.x, screenPos.y));
}

// ---- interpolation and distance ----

Vector3 Extension::LuaLerp(Transform& rect, Vector3 pos, float t) {
    return _tempVec3 = lerp(rect.position(), pos, std::clamp(t, 0.0f, 1.0f));
}

Vector3 Extension::LuaLerp(Transform* /*rect*/, float x1, float y1, float x2, float y2, float t) {
    return _tempVec3 = lerp({x1, y1, 0}, {x2, y2, 0}, std::clamp(t, 0.0f, 1.0f));
}

Vector3 Extension::CreatTwoBezierCurvePoint(Transform* /*startTr*/, float t, float startX,
                                            float startY, float endPointX, float endPointY,
                                            float middlePointX, float middlePointY) {
    _temp1Vec3 = {startX, startY, 0};
    _temp2Vec3 = {middlePointX, middlePointY, 0};
    _temp3Vec3 = {endPointX, endPointY, 0};
    const float a = 1 - t;
    return _tempVec3 =
               (_temp3Vec3 * t + _temp2Vec3 * a) * t + (_temp2Vec3 * t + _temp1Vec3 * a) * a;
}

Vector3 Extension::LuaCreatBezierCurvePoint(Transform* /*startTr*/, float endPointX,
                                            float endPointY, float middlePointX, float middlePointY,
                                            int idx, float fromX, float fromY) {
    constexpr float kSteps = 25;
    const float t = static_cast<float>(idx) / kSteps;
    _temp1Vec3 = {fromX, fromY, 0};
    _temp2Vec3 = {middlePointX, middlePointY, 0};
    _temp3Vec3 = {endPointX, endPointY, 0};
    _temp4Vec3 = stepTowards(_temp1Vec3, _temp2Vec3, t);
    _temp5Vec3 = stepTowards(_temp2Vec3, _temp3Vec3, t);
    return _tempVec3 = stepTowards(_temp4Vec3, _temp5Vec3, t);
}

Vector3 Extension::LuaCubicBezier(Transform* /*rect*/, float t, float fromX, float fromY,
                                  float middle1X, float middle1Y, float middle2X, float middle2Y,
                                  float toX, float toY) {
    _temp1Vec3 = {fromX, fromY, 0};
    _temp2Vec3 = {middle1X, middle1Y, 0};
    _temp3Vec3 = {middle2X, middle2Y, 0};
    _temp4Vec3 = {toX, toY, 0};
    const Vector3 a = lerp(_temp1Vec3, _temp2Vec3, t), b = lerp(_temp2Vec3, _temp3Vec3, t),
                  c = lerp(_temp3Vec3, _temp4Vec3, t);
    return _tempVec3 = lerp(lerp(a, b, t), lerp(b, c, t), t);
}

float Extension::LuaDistance(RectTransform& startTr, float endPointX, float endPointY) {
    return LuaDistance(startTr, endPointX, endPointY, 0);
}

float Extension::LuaDistance(Transform& tr, float x, float y, float z) {
    return (tr.position() - Vector3{x, y, z}).magnitude();
}

float Extension::CheckDis(Transform& tr, float x, float y, float z) {
    return LuaDistance(tr, x, y, z);
}

float Extension::LuaImageDis(Transform* /*rect*/, float beginX, float beginY, float endX,
                             float endY) {
    return (Vector2{endX, endY} - Vector2{beginX, beginY}).magnitude();
}

void Extension::LuaToMove(RectTransform& rect, float pointPosX, float pointPosY, float s) {
    const Vector2 from = rect.anchoredPosition();
    const Vector2 d = Vector2{pointPosX, pointPosY} - from;
    const float length = d.magnitude();
    if (length == 0) return;
    rect.setAnchoredPosition(from + d / length * s);
}

// ---- 2D overlap tests ----

bool Extension::CheckCollide2D(PolygonCollider& collider, const std::string& collideName) {
    const auto found = queryOverlaps(collider, result);
    return std::any_of(found.begin(), found.end(),
                       [&](const physics2d::Collider2D* c) { return named(c, collideName); });
}

int Extension::CheckOtherCollide2D(PolygonCollider& collider, const std::string& filterCollide) {
    const auto found = queryOverlaps(collider, result1);
    if (found.empty()) return 0;
    const bool other = std::any_of(found.begin(), found.end(), [&](const physics2d::Collider2D* c) {
        return !named(c, filterCollide);
    });
    return other ? 1 : 2;
}

int Extension::CheckOtherCollide2D1(physics2d::BoxCollider2D& collider,
                                    const std::string& collideName) {
    const auto found = queryOverlaps(collider, result1);
    if (found.empty()) return 0;
    const bool hit = std::any_of(found.begin(), found.end(), [&](const physics2d::Collider2D* c) {
        return named(c, collideName);
    });
    return hit ? 1 : 2;
}

std::string Extension::CheckOneCollide2D(PolygonCollider& collider) {
    const auto found = queryOverlaps(collider, result1);
    return found.empty() ? std::string() : found.front()->gameObject().name();
}

int Extension::CheckContains(PolygonCollider& collider, Transform& tr, PolygonCollider& polygon) {
    std::size_t inside = 0;
    for (const Vector2 p : polygon.points) {
        const Vector3 world = LuaTransformPoint(tr, p.x, p.y);
        if (collider.overlapPoint({world.x, world.y})) ++inside;
    }
    if (inside == 0) return 3;
    return inside == polygon.points.size() ? 2 : 1;
}
