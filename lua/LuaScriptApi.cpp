/*
 * Publishes three native classes to a Lua VM: the script host, the binding lists and the large
 * helper library Extension. Everything goes through registerLuaScriptApi, which fills the registry
 * it is given and has the signature LuaManager::scriptApi expects, so the host can run it for each
 * new VM before a module is loaded. The quoted names are what scripts use and are independent of
 * the C++ identifiers: renaming a C++ function leaves scripts working, while editing a string
 * breaks the scripts that use it. Argument names and default values are matched to the C++
 * parameters by position and must be kept in step with them by hand.
 */
#include "lua/LuaScriptApi.h"

#include <string>
#include <vector>

#include "app/SingleTon.h"
#include "engine/physics2d/physics2d.h"
#include "engine/render/render.h"
#include "engine/script/binding.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "lua/Extension.h"
#include "lua/HotFixList.h"
#include "lua/LuaManager.h"

using namespace tavrin::script;

namespace {

// Copies one of HotFixList's constant arrays into strings that own their text, the form in which
// the list properties hand them to the scripts. N is deduced from the argument, so the lists of
// 14, 12, 8 and 2 names share this one function, and a list that grows needs no change here. The
// order of the names is kept and duplicates are not removed.
template <std::size_t N>
std::vector<std::string> names(const std::array<std::string_view, N>& list) {
    // The braces hold two iterators, not two elements: an iterator over string_view does not
    // convert to std::string, so the vector's range constructor is chosen. That constructor builds
    // each string directly from its view, which matters because the conversion from string_view to
    // std::string is explicit and would not happen in a plain assignment of one vector to another.
    return {list.begin(), list.end()};
}

// One function of an overload set: pick<void(Transform&, float, float)>(&Extension::LuaPos).
template <class Sig>
constexpr Sig* pick(Sig* f) {
    // The work is done by the argument's type, not by this line. The name of an overloaded
    // function has no single type, so a template that deduces its parameter could not take it.
    // Writing the signature at the call gives the compiler a target, and it selects the overload
    // that matches exactly, return type included. If a signature in Extension changes, from float
    // to double for instance, the matching pick no longer compiles, so a stale registration cannot
    // go unnoticed. Sig* is a plain function pointer, so this works for static members but not for
    // methods that need an object.
    return f;
}

// Gives scripts a readable form of Extension's fixed collider buffers, which hold handles that
// have to be resolved one by one. The vector is a snapshot made at the call: changes to the buffer
// afterwards do not show in it, and changes to the vector do not reach the buffer. The pointers
// own nothing, so a script should use them at once and read the property again after the next
// query, not store them.
template <std::size_t N>
std::vector<tavrin::physics2d::Collider2D*> colliders(
    const std::array<tavrin::Handle<tavrin::physics2d::Collider2D>, N>& buffer) {
    std::vector<tavrin::physics2d::Collider2D*> out;
    // Every slot is copied, used or not, so the result has N entries whatever the last query
    // found, and entry i comes from slot i of the buffer. Its length is therefore no count of
    // hits. Whatever get() yields for an unfilled slot is passed on too, so a reader must check an
    // entry before using it.
    for (const auto& c : buffer) out.push_back(c.get());
    return out;
}

// Registers the helper library, grouped by subject. Entries added with `extension` name the object
// they act on as their first argument; only uiWidthToViewport and uiHeightToViewport have none and
// use `staticFunction`. Functions that share a Lua name are told apart by their arguments: LuaPos
// with two numbers after the object keeps z, with three it sets z, and with one object it copies a
// position. A new overload must therefore differ in the number or type of its arguments.
// `defaults` covers the last parameters: setRedPointVisible has four and two defaults, so top and
// right may be left out, but isVisible may not.
void registerExtension(Registry& registry) {
    using E = Extension;
    using tavrin::Canvas;
    using tavrin::Component;
    using tavrin::Graphic;
    using tavrin::Image;
    using tavrin::RectTransform;
    using tavrin::SpriteRenderer;
    using tavrin::Text;
    using tavrin::Transform;
    using tavrin::Vector2;
    using tavrin::Vector3;
    using tavrin::tween::Sequence;
    using tavrin::tween::Tween;
    using Callback = E::Callback;

    // The statements below all add to this one class entry; the split into groups has no effect on
    // scripts. Several overlap tests answer with a number whose meaning differs from one function
    // to the next. When the only overlap is a collider of the requested name, CheckOtherCollide2D
    // gives 2 and CheckOtherCollide2D1 gives 1, while CheckContains uses 3 for no point inside.
    // Lua treats 0 as true, so scripts have to compare these results with a number and cannot use
    // them as a condition. Changing a code means changing its description here and every script
    // that compares it.
    Class<E> ext(registry, "Extension");
    // The two literals are joined into one text at compile time, so the space after "canned" is
    // needed to keep it apart from "animations". The same holds for the other descriptions that
    // are split over two lines.
    ext.doc(
        "The scripts' helper library: layout, coordinates, colours, hit tests and canned "
        "animations");
    // The vectors and the filter are registered by address, so scripts work on the same static
    // storage as native code. They are scratch values: one user's contents last only until the
    // next writes to the same field, and a value that must survive has to be copied out. `result`
    // and `result1` are properties instead, because their buffers hold handles that must first be
    // turned into colliders. Each read runs the conversion again, so a loop should read the
    // property once and keep the table in a local. They are given a getter and no setter.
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
    ext.extension("LuaAnchorMin", &E::LuaAnchorMin, args("rect", "x", "y"),
                  doc("Sets the anchor minimum"))
        .extension("LuaAnchorMax", &E::LuaAnchorMax, args("rect", "x", "y"),
                   doc("Sets the anchor maximum"))
        .extension("LuaOffsetMin", &E::LuaOffsetMin, args("rect", "x", "y"),
                   doc("Sets the lower-left offset"))
        .extension("LuaOffsetMax", &E::LuaOffsetMax, args("rect", "x", "y"),
                   doc("Sets the upper-right offset"))
        .extension("LuaPivot", &E::LuaPivot, args("rect", "x", "y"), doc("Sets the pivot"))
        .extension("LuaAnchoredPosition", &E::LuaAnchoredPosition, args("rect", "x", "y"),
                   doc("Sets the anchored position"))
        .extension("LuaAnchorPos", &E::LuaAnchorPos, args("transform", "x", "y"),
                   doc("Sets the anchored position"))
        .extension("LuaAnchoredX", &E::LuaAnchoredX, args("rect", "x"),
                   doc("Sets the anchored x, y kept"))
        .extension("LuaAnchoredY", &E::LuaAnchoredY, args("rect", "y"),
                   doc("Sets the anchored y, x kept"))
        .extension("LuaAnchoredMoveX", &E::LuaAnchoredMoveX, args("rect", "x"),
                   doc("Adds to the anchored x"))
        .extension("LuaAnchoredMoveY", &E::LuaAnchoredMoveY, args("rect", "y"),
                   doc("Adds to the anchored y"))
        .extension("LuaAnchoredPosition3D", &E::LuaAnchoredPosition3D, args("rect", "x", "y", "z"),
                   doc("Sets the 3D anchored position"))
        .extension("LuaSize", &E::LuaSize, args("transform", "width", "height"),
                   doc("Sets the size delta"))
        .extension("LuaSizeWidth", &E::LuaSizeWidth, args("transform", "width"),
                   doc("Sets the size delta's width, height kept"))
        .extension("LuaSizeHeight", &E::LuaSizeHeight, args("transform", "height"),
                   doc("Sets the size delta's height, width kept"));

    // Transforms.
    ext.extension("LuaScale", &E::LuaScale, args("rect", "x", "y", "z"),
                  doc("Sets the local scale"))
        .extension("LuaAddScale", &E::LuaAddScale, args("rect", "x", "y", "z"),
                   doc("Adds to the local scale"))
        .extension("LuaPos", pick<void(Transform&, float, float)>(&E::LuaPos),
                   args("rect", "x", "y"), doc("Sets the world x and y, z kept"))
        .extension("LuaPos", pick<void(Transform&, float, float, float)>(&E::LuaPos),
                   args("rect", "x", "y", "z"), doc("Sets the world position"))
        .extension("LuaPos", pick<void(RectTransform&, RectTransform&)>(&E::LuaPos),
                   args("rect", "tr"), doc("Takes the other rectangle's world x and y"))
        .extension("LuaPos", pick<void(Transform&, Component&)>(&E::LuaPos), args("rect", "obj"),
                   doc("Takes the centre of the other object's sprite, or its world x and y"))
        .extension("LuaPosY", &E::LuaPosY, args("transform", "y"), doc("Sets the world y"))
        .extension("LuaLocalPos", &E::LuaLocalPos, args("rect", "x", "y"),
                   doc("Sets the local x and y (a UI rectangle: z 0); nothing for none"))
        .extension("LuaLocalX", &E::LuaLocalX, args("transform", "x"), doc("Sets the local x"))
        .extension("LuaUIRotation", &E::LuaUIRotation, args("transform", "z"),
                   doc("Sets the world rotation's z angle"))
        .extension("LuaRotation", pick<void(Transform&, float)>(&E::LuaRotation),
                   args("transform", "x"), doc("Sets the world rotation's x angle"))
        .extension("LuaRotation", pick<void(Transform&, float, float, float)>(&E::LuaRotation),
                   args("transform", "x", "y", "z"), doc("Sets the world Euler angles"))
        .extension("LuaLocalRotation", &E::LuaLocalRotation, args("transform", "x", "y", "z"),
                   doc("Sets the local Euler angles"))
        .extension("SetChildToIndex", &E::SetChildToIndex, args("tr", "index"),
                   doc("Moves the object among its siblings; -1 is the last place"));

    // Objects and components.
    ext.extension("SetActive", &E::SetActive, args("component", "active"),
                  doc("Activates or deactivates the component's object"))
        .extension("AddComponent", &E::AddComponent, args("component", "type"),
                   doc("Adds a component of the named type to the component's object"))
        .extension("LuaSetOrder", &E::LuaSetOrder, args("sr", "order"),
                   doc("Sets the sorting order"))
        .extension("isUI", &E::isUI, args("comp"), doc("Whether the component is a UI rectangle"))
        .extension("isNull", &E::isNull, args("o"), doc("Whether the object is none or destroyed"))
        .extension("setRedPointVisible", &E::setRedPointVisible,
                   args("rect", "isVisible", "top", "right"),
                   doc("Shows or hides the direct UI child \"redPoint\""), defaults(0.0f, 0.0f))
        .extension("AddValueChange", &E::AddValueChange, args("rect", "evt"),
                   doc("Adds a value-changed listener to the scroll view"))
        .extension("RemoveValueChange", &E::RemoveValueChange, args("rect"),
                   doc("Removes every value-changed listener of the scroll view"));

    // Colour.
    ext.extension("Alpha", pick<void(Image&, float)>(&E::Alpha), args("img", "a"),
                  doc("Sets the alpha, colour kept"))
        .extension("Alpha", pick<void(SpriteRenderer&, float)>(&E::Alpha), args("img", "a"),
                   doc("Sets the alpha, colour kept"))
        .extension("Alpha", pick<void(Text&, float)>(&E::Alpha), args("txt", "a"),
                   doc("Sets the alpha, colour kept"))
        .extension("Alpha", pick<void(Graphic&, float)>(&E::Alpha), args("skg", "a"),
                   doc("Sets the alpha of any other UI graphic (a UI skeleton), colour kept"))
        .extension("Color", pick<void(Image&, float, float, float, float)>(&E::Color),
                   args("img", "r", "g", "b", "a"), doc("Sets the colour"))
        .extension("Color", pick<void(SpriteRenderer&, float, float, float, float)>(&E::Color),
                   args("img", "r", "g", "b", "a"), doc("Sets the colour"))
        .extension("Color", pick<void(Text&, float, float, float, float)>(&E::Color),
                   args("txt", "r", "g", "b", "a"), doc("Sets the colour"))
        .extension("Color", pick<void(Graphic&, float, float, float, float)>(&E::Color),
                   args("skg", "r", "g", "b", "a"),
                   doc("Sets the colour of any other UI graphic (a UI skeleton)"))
        .extension(
            "UpdateSpriteMaterial", &E::UpdateSpriteMaterial, args("tr", "bHighlight"),
            doc("Alpha 0.01 (highlighted) or 1 on the object's sprite, else on its children's"));

    // Sprites and bounds.
    ext.extension("Source", pick<void(Image&, const std::string&, bool)>(&E::Source),
                  args("img", "res", "setNativeSize"),
                  doc("Loads the sprite \"atlas/sprite\" into the image; the latest request wins"),
                  defaults(false))
        .extension(
            "Source", pick<void(SpriteRenderer&, const std::string&)>(&E::Source),
            args("img", "res"),
            doc("Loads the sprite \"atlas/sprite\" into the renderer; the latest request wins"))
        .extension("IsHasSprite", &E::IsHasSprite, args("tr"),
                   doc("Whether the object has a sprite renderer"))
        .extension("GetSpritePos", &E::GetSpritePos, args("tr"),
                   doc("The centre of the sprite's world bounds, or the world position"))
        .extension("LuaGetBounds", &E::LuaGetBounds, args("transform"),
                   doc("The size of the sprite's world bounds"))
        .extension(
            "GetPos", &E::GetPos, args("tr"),
            doc("Beside the sprite (x + half its width, y - 2, z -100), or the world position"))
        .extension("SetImagePolygon", &E::SetImagePolygon, args("poly"),
                   doc("Scales the collider's points by 100, once per collider"));

    // Coordinate conversions.
    ext.extension("worldToLocal", &E::worldToLocal, args("transform", "x", "y", "canvas"),
                  doc("The screen point as a local point of the rectangle"))
        .extension("worldToLocal1", &E::worldToLocal1, args("transform", "x", "y", "canvas"),
                   doc("The screen point on the canvas's plane, in world space"))
        .extension("worldToLocal2", &E::worldToLocal2, args("transform", "tr", "height", "canvas"),
                   doc("The world point height above the object as a local point of the canvas"))
        .extension("worldToLocal3",
                   pick<Vector2(RectTransform&, Vector3, Canvas&)>(&E::worldToLocal3),
                   args("transform", "pos", "canvas"),
                   doc("The world point as a local point of the rectangle"))
        .extension("worldToLocal3",
                   pick<Vector2(RectTransform&, float, float, Canvas&)>(&E::worldToLocal3),
                   args("transform", "x", "y", "canvas"),
                   doc("The world point (x, y, 0) as a local point of the rectangle"))
        .extension("ScreenPointToCanvas", &E::ScreenPointToCanvas, args("canvas", "x", "y"),
                   doc("The screen point on the canvas's plane, in world space"))
        .extension("UIWorldToScreenPos", pick<Vector2(Transform&, Canvas&)>(&E::UIWorldToScreenPos),
                   args("rect", "canvas"), doc("The screen position of the object"))
        .extension("UIWorldToScreenPos",
                   pick<Vector2(Transform*, Canvas&, Vector3)>(&E::UIWorldToScreenPos),
                   args("rect", "canvas", "pos"), doc("The screen position of the world point"))
        .extension("LuaTransformPoint",
                   pick<Vector3(Transform&, RectTransform&)>(&E::LuaTransformPoint),
                   args("rect", "tr"),
                   doc("The other rectangle's local position, from this space to world space"))
        .extension("LuaTransformPoint",
                   pick<Vector3(Transform&, float, float)>(&E::LuaTransformPoint),
                   args("rect", "x", "y"), doc("The point (x, y, 0) of this space in world space"))
        .extension("LuaInverseTransformPoint",
                   pick<Vector3(Transform&, RectTransform&)>(&E::LuaInverseTransformPoint),
                   args("rect", "tr"), doc("The other rectangle's world position in this space"))
        .extension("LuaInverseTransformPoint",
                   pick<Vector3(Transform&, float, float)>(&E::LuaInverseTransformPoint),
                   args("rect", "x", "y"), doc("The world point (x, y, 0) in this space"))
        .staticFunction("uiWidthToViewport", &E::uiWidthToViewport, args("w"),
                        doc("A UI width as a fraction of the UI reference width"))
        .staticFunction("uiHeightToViewport", &E::uiHeightToViewport, args("h"),
                        doc("A UI height as a fraction of the UI reference height"))
        .extension("getViewportCenter", &E::getViewportCenter, args("target"),
                   doc("The rectangle's centre and size in the main camera's viewport"))
        .extension("getWorldUIViewportCenter", &E::getWorldUIViewportCenter,
                   args("target", "scale"),
                   doc("The centre and size of a UI element placed in the world, in the viewport"))
        .extension("getViewportTop", &E::getViewportTop, args("target", "canvasScale"),
                   doc("The middle of the rectangle's top edge in the viewport"), defaults(0.0f))
        .extension("CanSee", &E::CanSee, args("transform"),
                   doc("Whether the position lies within 5 % around the main camera's view"))
        .extension("LuaUIContainMousePos", &E::LuaUIContainMousePos, args("canvas", "tr"),
                   doc("Whether the pointer lies in the rectangle (left and right edges in, top "
                       "and bottom out)"))
        .extension("isPointIn", &E::isPointIn, args("poly", "screenPos", "canvas"),
                   doc("Whether the screen point, on the canvas's plane, lies in the collider"));

    // Interpolation and distance.
    ext.extension("LuaLerp", pick<Vector3(Transform&, Vector3, float)>(&E::LuaLerp),
                  args("rect", "pos", "t"),
                  doc("From the world position towards the point by t (clamped to 0..1)"))
        .extension("LuaLerp",
                   pick<Vector3(Transform*, float, float, float, float, float)>(&E::LuaLerp),
                   args("rect", "x1", "y1", "x2", "y2", "t"),
                   doc("From one 2D point towards the other by t (clamped to 0..1)"))
        .extension("CreatTwoBezierCurvePoint", &E::CreatTwoBezierCurvePoint,
                   args("startTr", "t", "startX", "startY", "endPointX", "endPointY",
                        "middlePointX", "middlePointY"),
                   doc("A point of the quadratic Bezier curve (t not clamped)"))
        .extension("LuaCreatBezierCurvePoint", &E::LuaCreatBezierCurvePoint,
                   args("startTr", "endPointX", "endPointY", "middlePointX", "middlePointY", "idx",
                        "fromX", "fromY"),
                   doc("A point of the quadratic Bezier curve walked in 25 steps, at idx / 25"))
        .extension("LuaCubicBezier", &E::LuaCubicBezier,
                   args("rect", "t", "fromX", "fromY", "middle1X", "middle1Y", "middle2X",
                        "middle2Y", "toX", "toY"),
                   doc("A point of the cubic Bezier curve (t not clamped)"))
        .extension("LuaDistance", pick<float(RectTransform&, float, float)>(&E::LuaDistance),
                   args("startTr", "endPointX", "endPointY"),
                   doc("The distance from the world position to (x, y, 0)"))
        .extension("LuaDistance", pick<float(Transform&, float, float, float)>(&E::LuaDistance),
                   args("tr", "x", "y", "z"),
                   doc("The distance from the world position to the point"))
        .extension("CheckDis", &E::CheckDis, args("tr", "x", "y", "z"),
                   doc("The distance from the world position to the point"))
        .extension("LuaImageDis", &E::LuaImageDis, args("rect", "beginX", "beginY", "endX", "endY"),
                   doc("The distance between two 2D points"))
        .extension(
            "LuaToMove", &E::LuaToMove, args("rect", "pointPosX", "pointPosY", "s"),
            doc("Moves the anchored position s towards the point; nothing when already there"));

    // 2D overlap tests.
    ext.extension("CheckCollide2D", &E::CheckCollide2D, args("collider", "collideName"),
                  doc("Whether a collider of that name on layer 8 overlaps"))
        .extension("CheckOtherCollide2D", &E::CheckOtherCollide2D,
                   args("collider", "filterCollide"),
                   doc("0: no overlap on layer 8; 1: one named otherwise; 2: all of that name"))
        .extension("CheckOtherCollide2D1", &E::CheckOtherCollide2D1,
                   args("collider", "collideName"),
                   doc("0: no overlap on layer 8; 1: one of that name; 2: only others"))
        .extension("CheckOneCollide2D", &E::CheckOneCollide2D, args("collider"),
                   doc("The name of the first collider on layer 8 that overlaps, or \"\""))
        .extension(
            "CheckContains", &E::CheckContains, args("collider", "tr", "polygon"),
            doc("1: some outline points (local to tr) lie in the collider; 2: all; 3: none"));

    // Text.
    ext.extension("SetTextWidthAndHeight", &E::SetTextWidthAndHeight, args("img", "maxWidth"),
                  doc("Fits the text's width (at most maxWidth), then its height; returns both"))
        .extension("SetTextdHeight", &E::SetTextdHeight, args("img"),
                   doc("Sets the text's height to its preferred height and returns it"))
        .extension("LoadText", &E::LoadText, args("tr", "textName"),
                   doc("The packaged privacy text"), defaults(std::string()));

    // Tweens and canned animations.
    const Callback none;
    // `none` is a default-constructed Callback used wherever a callback may be left out; having
    // the parameter's own type, it serves as a default without a conversion. Defaults fill from
    // the end: LuaMove has seven parameters and three defaults, so the object, x, y and timer are
    // required, and a script that wants onUpdate has to pass something for onComplete as well.
    // BreathEffect and MergeLightAni repeat forever and so take no callback. The durations and
    // easings quoted in the descriptions are plain text that nothing ties to the animations, so a
    // change of timing in Extension has to be repeated here.
    ext.extension("Popup", &E::Popup, args("transform", "onComplete"),
                  doc("Pops open from scale 0 to 1 in 0.3 s (OutBack 1)"), defaults(none))
        .extension("ClosePopup", &E::ClosePopup, args("transform", "onComplete"),
                   doc("Shrinks to scale 0 in 0.3 s (InBack 1)"), defaults(none))
        .extension("ShowFood", &E::ShowFood, args("transform", "onComplete"),
                   doc("Pops open from scale 0 to 1 in 0.2 s (OutBack 1)"), defaults(none))
        .extension("Flow", &E::Flow, args("transform", "height", "callback"),
                   doc("From anchored (0, 0) rises to anchored y 300 in 0.3 s (InExpo 1)"),
                   defaults(none))
        .extension("FlowToY", &E::FlowToY, args("transform", "y", "callback"),
                   doc("Kills its tweens, then goes to anchored y in 0.25 s (InExpo 1)"),
                   defaults(none))
        .extension("SlideUpEffect", &E::SlideUpEffect, args("rect", "y", "callBack"),
                   doc("Goes to anchored y in 0.5 s (OutBack 1)"), defaults(none))
        .extension("SlideDownEffect", &E::SlideDownEffect, args("rect", "y", "callBack"),
                   doc("Goes to anchored y in 0.5 s (InBack 1)"), defaults(none))
        .extension("NodeFlyEffect", &E::NodeFlyEffect,
                   args("rect", "time", "type", "x", "y", "callback"),
                   doc("Flies to the anchored position; type 2 Linear, 3 OutElastic 1, 4 OutCubic, "
                       "else InSine"),
                   defaults(none))
        .extension("ListMoveAni", &E::ListMoveAni, args("rect", "x", "action"),
                   doc("Goes to anchored x in 0.2 s, then the action"), defaults(none))
        .extension("BreathEffect", &E::BreathEffect, args("rect"),
                   doc("Breathes to 0.8 and back in 1 s each, pauses 1 s; forever"))
        .extension("MergeGuide", &E::MergeGuide, args("rect", "callBack"),
                   doc("The merge hint's bounce, a 2.5 s pause, then the callback"), defaults(none))
        .extension("SpringbackAni", &E::SpringbackAni, args("rect", "originScale", "callBack"),
                   doc("Springs about the original scale, then the callback"), defaults(none))
        .extension("SpringbackEffect", &E::SpringbackEffect, args("tr", "callBack"),
                   doc("Drops 1 unit onto its place, squashes and springs back, then the callback"),
                   defaults(none))
        .extension("MergeLightAni", &E::MergeLightAni, args("rect"),
                   doc("Fades in to 0.8 and out over 2 s, pauses 1 s; forever"))
        .extension("AutoMergeAni", &E::AutoMergeAni, args("rect", "action"),
                   doc("Shrinks to 0 in 0.1 s (InBack), then the action"), defaults(none))
        .extension("ClickFlowerbedAni", &E::ClickFlowerbedAni, args("rect", "action"),
                   doc("Swells to 1.1 and back in 0.1 s each (InBack), then the action"),
                   defaults(none))
        .extension("LuaSlidewayScale", &E::LuaSlidewayScale,
                   args("rect", "time", "callback1", "callback2"),
                   doc("Squashes y to 0 and back in time each (OutQuint 1), a callback after each"),
                   defaults(none, none))
        .extension("LuaSlidewayMove", &E::LuaSlidewayMove,
                   args("rect", "time", "callback1", "callback2"),
                   doc("Rises 4 units and back in time each (OutCirc 1) while turning 90 degrees"),
                   defaults(none, none))
        .extension("LuaFillAmount", &E::LuaFillAmount, args("img", "val", "time", "callback"),
                   doc("Fills to val in time, then the callback"), defaults(none))
        .extension("LuaMove", &E::LuaMove,
                   args("rect", "x", "y", "timer", "onComplete", "onUpdate", "loop"),
                   doc("Moves to the world point in timer; forever when loop"),
                   defaults(none, none, false))
        .extension("LuaLocalMove", &E::LuaLocalMove, args("rect", "x", "y", "timer", "onComplete"),
                   doc("Moves to the local point in timer"), defaults(none))
        .extension("LuaClearSequence", &E::LuaClearSequence, args("rect", "seq"),
                   doc("Kills the tween or sequence without completing it"));
}

}  // namespace

// Entry point for a VM's setup, to be called with that VM's registry before any script runs, since
// Preload and index may use these classes from their first line. When it is installed as
// LuaManager::scriptApi, it runs inside the LuaManager constructor, while the host is still being
// built. Nothing here may therefore use the host directly; code that needs it belongs in a
// function that runs later, as with Instance below. It keeps no state of its own, so calling it
// for another VM's registry publishes the same set again.
void registerLuaScriptApi(Registry& registry) {
    // Instance is a lambda evaluated at each read, because the object may not be finished when
    // this runs. Naming Component as the base links the class to the component type; IEvent is not
    // named, and onEvent is published as the host's own method. tickFunc, fixedFunc and
    // loadSceneFunc are the very members the native calls go through, and luaPath is the list
    // CustomLoader searches, whereas rootPath is no longer consulted once the constructor has
    // built luaPath. Public members such as luaEnv, luaEventMgr, reloadModule and moduleName are
    // not registered here, so adding one to the C++ class does not show it to scripts.
    Class<LuaManager, tavrin::Component>(registry, "LuaManager")
        .doc("The Lua host: the VM, the pack loader and the scripts' entry points")
        .staticProperty("Instance", [] { return SingleTon<LuaManager>::Instance(); })
        .staticField("rootPath", &LuaManager::rootPath)
        .field("luaPath", &LuaManager::luaPath)
        .field("tickFunc", &LuaManager::tickFunc)
        .field("fixedFunc", &LuaManager::fixedFunc)
        .field("loadSceneFunc", &LuaManager::loadSceneFunc)
        .method("Preload", &LuaManager::Preload, doc("Runs the module Preload"))
        .method("Init", &LuaManager::Init,
                doc("Publishes the managers, runs the module index and fetches the entry points"))
        .method("CustomLoader", &LuaManager::CustomLoader, args("filepath"),
                doc("A module's source from the stored pack, or nil"))
        .method("LoadString", &LuaManager::LoadString, args("filepath"),
                doc("A module's source text; an error when the pack lacks it"))
        .method("onEvent", &LuaManager::onEvent, args("evt", "param"),
                doc("Hands an event of the native bus to the scripts' EventManager"))
        .method("loadLuaScene", &LuaManager::loadLuaScene, args("sceneName"),
                doc("Calls the script global loadScene"))
        .method("GC", &LuaManager::GC, doc("A full garbage collection of the VM"));

    // Each property builds a fresh vector of strings when read, so a script that edits the table
    // it receives changes neither the constants nor what the next reader gets. To add a name,
    // raise the array's size in HotFixList with it: one name too many does not compile, while a
    // size larger than the number of names compiles and publishes blank names at the end.
    Class<HotFixList>(registry, "HotFixList")
        .doc("The binding configuration, by class and type name")
        .staticProperty("list", [] { return names(HotFixList::list); })
        .staticProperty("luaCallList", [] { return names(HotFixList::luaCallList); })
        .staticProperty("csharpCallList", [] { return names(HotFixList::csharpCallList); })
        .staticProperty("reflectionUseList", [] { return names(HotFixList::reflectionUseList); });

    // Fills the same registry, so all three classes are in place when this function returns. The
    // short aliases for engine types stay local to registerExtension and do not reach the
    // registrations above.
    registerExtension(registry);
}
