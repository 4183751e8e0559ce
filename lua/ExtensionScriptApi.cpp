// Publishes the helper library: tavrin.Extension.LuaPos(rect, 1, 2), and rect:LuaPos(1, 2) on
// the class of each function's first parameter.
#include <vector>

#include "engine/physics2d/physics2d.h"
#include "engine/render/render.h"
#include "engine/script/binding.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "lua/Extension.h"
#include "lua/ExtensionScriptApi.h"

using namespace tavrin::script;

namespace {

// One function of an overload set: pick<void(Transform&, float, float)>(&Extension::LuaPos).
template <class Sig>
constexpr Sig* pick(Sig* f) {
    return f;
}

template <std::size_t N>
std::vector<tavrin::physics2d::Collider2D*> colliders(
    const std::array<tavrin::Handle<tavrin::physics2d::Collider2D>, N>& buffer) {
    std::vector<tavrin::physics2d::Collider2D*> out;
    for (const auto& c : buffer) out.push_back(c.get());
    return out;
}

}  // namespace

void publishExtension(Vm& vm) {
    using E = Extension;
    using tavrin::Canvas;
    using tavrin::Component;
    using tavrin::Image;
    using tavrin::RectTransform;
    using tavrin::SpriteRenderer;
    using tavrin::Text;
    using tavrin::Transform;
    using tavrin::Vector2;
    using tavrin::Vector3;
    using tavrin::tween::Sequence;
    using tavrin::tween::Tween;
    using Poly = tavrin::physics2d::PolygonCollider2D;
    using Box = tavrin::physics2d::BoxCollider2D;
    using Callback = E::Callback;

    Class<E> ext(vm, "Extension");
    ext.staticField("_tempVec3", &E::_tempVec3)
        .staticField("_temp1Vec3", &E::_temp1Vec3)
        .staticField("_temp2Vec3", &E::_temp2Vec3)
        .staticField("_temp3Vec3", &E::_temp3Vec3)
        .staticField("_temp4Vec3", &E::_temp4Vec3)
        .staticField("_temp5Vec3", &E::_temp5Vec3)
        .staticField("_tempVec2", &E::_tempVec2)
        .staticField("_temp1Vec2", &E::_temp1Vec2)
        .staticField("filter", &E::filter)
        .staticProperty("result", [] { return colliders(E::result); })
        .staticProperty("result1", [] { return colliders(E::result1); });

    // Layout of UI rectangles.
    ext.extension("LuaAnchorMin", &E::LuaAnchorMin, args("rect", "x", "y"))
        .extension("LuaAnchorMax", &E::LuaAnchorMax, args("rect", "x", "y"))
        .extension("LuaOffsetMin", &E::LuaOffsetMin, args("rect", "x", "y"))
        .extension("LuaOffsetMax", &E::LuaOffsetMax, args("rect", "x", "y"))
        .extension("LuaPivot", &E::LuaPivot, args("rect", "x", "y"))
        .extension("LuaAnchoredPosition", &E::LuaAnchoredPosition, args("rect", "x", "y"))
        .extension("LuaAnchorPos", &E::LuaAnchorPos, args("transform", "x", "y"))
        .extension("LuaAnchoredX", &E::LuaAnchoredX, args("rect", "x"))
        .extension("LuaAnchoredY", &E::LuaAnchoredY, args("rect", "y"))
        .extension("LuaAnchoredMoveX", &E::LuaAnchoredMoveX, args("rect", "x"))
        .extension("LuaAnchoredMoveY", &E::LuaAnchoredMoveY, args("rect", "y"))
        .extension("LuaAnchoredPosition3D", &E::LuaAnchoredPosition3D, args("rect", "x", "y", "z"))
        .extension("LuaSize", &E::LuaSize, args("transform", "width", "height"))
        .extension("LuaSizeWidth", &E::LuaSizeWidth, args("transform", "width"))
        .extension("LuaSizeHeight", &E::LuaSizeHeight, args("transform", "height"));

    // Transforms.
    ext.extension("LuaScale", &E::LuaScale, args("rect", "x", "y", "z"))
        .extension("LuaAddScale", &E::LuaAddScale, args("rect", "x", "y", "z"))
        .extension("LuaPos", pick<void(Transform&, float, float)>(&E::LuaPos),
                   args("rect", "x", "y"))
        .extension("LuaPos", pick<void(Transform&, float, float, float)>(&E::LuaPos),
                   args("rect", "x", "y", "z"))
        .extension("LuaPos", pick<void(RectTransform&, RectTransform&)>(&E::LuaPos),
                   args("rect", "tr"))
        .extension("LuaPos", pick<void(Transform&, Component&)>(&E::LuaPos), args("rect", "obj"))
        .extension("LuaPosY", &E::LuaPosY, args("transform", "y"))
        .extension("LuaLocalPos", &E::LuaLocalPos, args("rect", "x", "y"))
        .extension("LuaLocalX", &E::LuaLocalX, args("transform", "x"))
        .extension("LuaUIRotation", &E::LuaUIRotation, args("transform", "z"))
        .extension("LuaRotation", pick<void(Transform&, float)>(&E::LuaRotation),
                   args("transform", "x"))
        .extension("LuaRotation", pick<void(Transform&, float, float, float)>(&E::LuaRotation),
                   args("transform", "x", "y", "z"))
        .extension("LuaLocalRotation", &E::LuaLocalRotation, args("transform", "x", "y", "z"))
        .extension("SetChildToIndex", &E::SetChildToIndex, args("tr", "index"));

    // Objects and components.
    ext.extension("SetActive", &E::SetActive, args("component", "active"))
        .extension("AddComponent", &E::AddComponent, args("component", "type"))
        .extension("LuaSetOrder", &E::LuaSetOrder, args("sr", "order"))
        .extension("isUI", &E::isUI, args("comp"))
        .extension("isNull", &E::isNull, args("o"))
        .extension("setRedPointVisible", &E::setRedPointVisible,
                   args("rect", "isVisible", "top", "right"), defaults(0.0f, 0.0f))
        .extension("AddValueChange", &E::AddValueChange, args("rect", "evt"))
        .extension("RemoveValueChange", &E::RemoveValueChange, args("rect"));

    // Colour.
    ext.extension("Alpha", pick<void(Image&, float)>(&E::Alpha), args("img", "a"))
        .extension("Alpha", pick<void(SpriteRenderer&, float)>(&E::Alpha), args("img", "a"))
        .extension("Alpha", pick<void(Text&, float)>(&E::Alpha), args("txt", "a"))
        .extension("Color", pick<void(Image&, float, float, float, float)>(&E::Color),
                   args("img", "r", "g", "b", "a"))
        .extension("Color", pick<void(SpriteRenderer&, float, float, float, float)>(&E::Color),
                   args("img", "r", "g", "b", "a"))
        .extension("Color", pick<void(Text&, float, float, float, float)>(&E::Color),
                   args("txt", "r", "g", "b", "a"))
        .extension("UpdateSpriteMaterial", &E::UpdateSpriteMaterial, args("tr", "bHighlight"));

    // Sprites and bounds.
    ext.extension("Source", pick<void(Image&, const std::string&, bool)>(&E::Source),
                  args("img", "res", "setNativeSize"), defaults(false))
        .extension("Source", pick<void(SpriteRenderer&, const std::string&)>(&E::Source),
                   args("img", "res"))
        .extension("IsHasSprite", &E::IsHasSprite, args("tr"))
        .extension("GetSpritePos", &E::GetSpritePos, args("tr"))
        .extension("LuaGetBounds", &E::LuaGetBounds, args("transform"))
        .extension("GetPos", &E::GetPos, args("tr"))
        .extension("SetImagePolygon", &E::SetImagePolygon, args("poly"));

    // Coordinate conversions.
    ext.extension("worldToLocal", &E::worldToLocal, args("transform", "x", "y", "canvas"))
        .extension("worldToLocal1", &E::worldToLocal1, args("transform", "x", "y", "canvas"))
        .extension("worldToLocal2", &E::worldToLocal2, args("transform", "tr", "height", "canvas"))
        .extension("worldToLocal3",
                   pick<Vector2(RectTransform&, Vector3, Canvas&)>(&E::worldToLocal3),
                   args("transform", "pos", "canvas"))
        .extension("worldToLocal3",
                   pick<Vector2(RectTransform&, float, float, Canvas&)>(&E::worldToLocal3),
                   args("transform", "x", "y", "canvas"))
        .extension("ScreenPointToCanvas", &E::ScreenPointToCanvas, args("canvas", "x", "y"))
        .extension("UIWorldToScreenPos", pick<Vector2(Transform&, Canvas&)>(&E::UIWorldToScreenPos),
                   args("rect", "canvas"))
        .extension("UIWorldToScreenPos",
                   pick<Vector2(Transform*, Canvas&, Vector3)>(&E::UIWorldToScreenPos),
                   args("rect", "canvas", "pos"))
        .extension("LuaTransformPoint",
                   pick<Vector3(Transform&, RectTransform&)>(&E::LuaTransformPoint),
                   args("rect", "tr"))
        .extension("LuaTransformPoint",
                   pick<Vector3(Transform&, float, float)>(&E::LuaTransformPoint),
                   args("rect", "x", "y"))
        .extension("LuaInverseTransformPoint",
                   pick<Vector3(Transform&, RectTransform&)>(&E::LuaInverseTransformPoint),
                   args("rect", "tr"))
        .extension("LuaInverseTransformPoint",
                   pick<Vector3(Transform&, float, float)>(&E::LuaInverseTransformPoint),
                   args("rect", "x", "y"))
        .staticFunction("uiWidthToViewport", &E::uiWidthToViewport, args("w"))
        .staticFunction("uiHeightToViewport", &E::uiHeightToViewport, args("h"))
        .extension("getViewportCenter", &E::getViewportCenter, args("target"))
        .extension("getWorldUIViewportCenter", &E::getWorldUIViewportCenter,
                   args("target", "scale"))
        .extension("getViewportTop", &E::getViewportTop, args("target", "canvasScale"),
                   defaults(0.0f))
        .extension("CanSee", &E::CanSee, args("transform"))
        .extension("LuaUIContainMousePos", &E::LuaUIContainMousePos, args("canvas", "tr"))
        .extension("isPointIn", &E::isPointIn, args("poly", "screenPos", "canvas"));

    // Interpolation and distance.
    ext.extension("LuaLerp", pick<Vector3(Transform&, Vector3, float)>(&E::LuaLerp),
                  args("rect", "pos", "t"))
        .extension("LuaLerp",
                   pick<Vector3(Transform*, float, float, float, float, float)>(&E::LuaLerp),
                   args("rect", "x1", "y1", "x2", "y2", "t"))
        .extension("CreatTwoBezierCurvePoint", &E::CreatTwoBezierCurvePoint,
                   args("startTr", "t", "startX", "startY", "endPointX", "endPointY",
                        "middlePointX", "middlePointY"))
        .extension("LuaCreatBezierCurvePoint", &E::LuaCreatBezierCurvePoint,
                   args("startTr", "endPointX", "endPointY", "middlePointX", "middlePointY", "idx",
                        "fromX", "fromY"))
        .extension("LuaCubicBezier", &E::LuaCubicBezier,
                   args("rect", "t", "fromX", "fromY", "middle1X", "middle1Y", "middle2X",
                        "middle2Y", "toX", "toY"))
        .extension("LuaDistance", pick<float(RectTransform&, float, float)>(&E::LuaDistance),
                   args("startTr", "endPointX", "endPointY"))
        .extension("LuaDistance", pick<float(Transform&, float, float, float)>(&E::LuaDistance),
                   args("tr", "x", "y", "z"))
        .extension("CheckDis", &E::CheckDis, args("tr", "x", "y", "z"))
        .extension("LuaImageDis", &E::LuaImageDis, args("rect", "beginX", "beginY", "endX", "endY"))
        .extension("LuaToMove", &E::LuaToMove, args("rect", "pointPosX", "pointPosY", "s"));

    // 2D overlap tests.
    ext.extension("CheckCollide2D", &E::CheckCollide2D, args("collider", "collideName"))
        .extension("CheckOtherCollide2D", &E::CheckOtherCollide2D,
                   args("collider", "filterCollide"))
        .extension("CheckOtherCollide2D1", &E::CheckOtherCollide2D1,
                   args("collider", "collideName"))
        .extension("CheckOneCollide2D", &E::CheckOneCollide2D, args("collider"))
        .extension("CheckContains", &E::CheckContains, args("collider", "tr", "polygon"));

    // Text.
    ext.extension("SetTextWidthAndHeight", &E::SetTextWidthAndHeight, args("img", "maxWidth"))
        .extension("SetTextdHeight", &E::SetTextdHeight, args("img"))
        .extension("LoadText", &E::LoadText, args("tr", "textName"), defaults(std::string()));

    // Tweens and canned animations.
    const Callback none;
    ext.extension("Popup", &E::Popup, args("transform", "onComplete"), defaults(none))
        .extension("ClosePopup", &E::ClosePopup, args("transform", "onComplete"), defaults(none))
        .extension("ShowFood", &E::ShowFood, args("transform", "onComplete"), defaults(none))
        .extension("Flow", &E::Flow, args("transform", "height", "callback"), defaults(none))
        .extension("FlowToY", &E::FlowToY, args("transform", "y", "callback"), defaults(none))
        .extension("SlideUpEffect", &E::SlideUpEffect, args("rect", "y", "callBack"),
                   defaults(none))
        .extension("SlideDownEffect", &E::SlideDownEffect, args("rect", "y", "callBack"),
                   defaults(none))
        .extension("NodeFlyEffect", &E::NodeFlyEffect,
                   args("rect", "time", "type", "x", "y", "callback"), defaults(none))
        .extension("ListMoveAni", &E::ListMoveAni, args("rect", "x", "action"), defaults(none))
        .extension("BreathEffect", &E::BreathEffect, args("rect"))
        .extension("MergeGuide", &E::MergeGuide, args("rect", "callBack"), defaults(none))
        .extension("SpringbackAni", &E::SpringbackAni, args("rect", "originScale", "callBack"),
                   defaults(none))
        .extension("SpringbackEffect", &E::SpringbackEffect, args("tr", "callBack"), defaults(none))
        .extension("MergeLightAni", &E::MergeLightAni, args("rect"))
        .extension("AutoMergeAni", &E::AutoMergeAni, args("rect", "action"), defaults(none))
        .extension("ClickFlowerbedAni", &E::ClickFlowerbedAni, args("rect", "action"),
                   defaults(none))
        .extension("LuaSlidewayScale", &E::LuaSlidewayScale,
                   args("rect", "time", "callback1", "callback2"), defaults(none, none))
        .extension("LuaSlidewayMove", &E::LuaSlidewayMove,
                   args("rect", "time", "callback1", "callback2"), defaults(none, none))
        .extension("LuaFillAmount", &E::LuaFillAmount, args("img", "val", "time", "callback"),
                   defaults(none))
        .extension("LuaMove", &E::LuaMove,
                   args("rect", "x", "y", "timer", "onComplete", "onUpdate", "loop"),
                   defaults(none, none, false))
        .extension("LuaLocalMove", &E::LuaLocalMove, args("rect", "x", "y", "timer", "onComplete"),
                   defaults(none))
        .extension("LuaClearSequence", &E::LuaClearSequence, args("rect", "seq"));
}
