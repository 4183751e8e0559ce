/*
 * Builds the script classes for the UI widgets, their callback lists and the tweens. Members bound
 * as fields give scripts the C++ member itself, while properties go through a getter and, where
 * one is given, a setter. Callback lists are reached through small ListenerList values that listOf
 * creates on access and that carry a handle to the owning component. Tweens are started by static
 * functions on the Tween class, which return the tween so that a script can go on to configure it.
 */
#include "engine/ui/ui_script_api.h"

#include <functional>
#include <stdexcept>
#include <string>

#include "engine/script/binding.h"
#include "engine/ui/tweens.h"
#include "engine/ui/ui.h"

namespace tavrin::script {
namespace {

// Publishes one script class for one set of listener argument types. Each set makes a distinct
// ListenerList type, so each needs its own call and its own script name; Invoke takes exactly
// those arguments.
template <class... Args>
void publishList(Registry& registry, const std::string& name) {
    using L = ListenerList<Args...>;
    // The methods act on a ListenerList value, not on the CallbackList itself. Two reads of the
    // same property give two values that point at one list, so a listener added through the first
    // is counted by the second. Once the owner is gone, listenerCount and Invoke throw, while the
    // two removal methods return quietly.
    Class<L>(registry, name)
        .method("AddListener", &L::add, args("call"))
        .method("RemoveListener", &L::remove, args("call"))
        .method("RemoveAllListeners", &L::removeAll)
        .method("Invoke", &L::invoke)
        .property("listenerCount", &L::count);
}

// Graphic is published before Image and Text, which name it as their base and so list only their
// own members. Keep a new base class ahead of the classes derived from it.
void publishWidgets(Registry& registry) {
    enumeration<Canvas::RenderMode>(registry, "RenderMode",
                                    {{"ScreenSpaceOverlay", Canvas::RenderMode::ScreenSpaceOverlay},
                                     {"ScreenSpaceCamera", Canvas::RenderMode::ScreenSpaceCamera},
                                     {"WorldSpace", Canvas::RenderMode::WorldSpace}});
    // isRootCanvas and scaleFactor have a getter and no setter, because the canvas works them out
    // through methods. ForceUpdateCanvases is static and is called on the class, without a canvas.
    Class<Canvas, Component>(registry, "Canvas")
        .field("renderMode", &Canvas::renderMode)
        .field("worldCamera", &Canvas::worldCamera)
        .field("planeDistance", &Canvas::planeDistance)
        .field("overrideSorting", &Canvas::overrideSorting)
        .field("sortingLayer", &Canvas::sortingLayer)
        .field("sortingOrder", &Canvas::sortingOrder)
        .property("isRootCanvas", &Canvas::isRootCanvas)
        .property("scaleFactor", &Canvas::scaleFactor)
        .staticFunction("ForceUpdateCanvases", &Canvas::forceUpdateCanvases);
    Class<CanvasGroup, Component>(registry, "CanvasGroup")
        .field("alpha", &CanvasGroup::alpha)
        .field("interactable", &CanvasGroup::interactable)
        .field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
    // The rectTransform lambda turns the reference into a pointer, so a script works on the
    // graphic's own transform and not on a copy.
    Class<Graphic, Component>(registry, "Graphic")
        .field("color", &Graphic::color)
        .field("raycastTarget", &Graphic::raycastTarget)
        .property("canvas", &Graphic::canvas)
        .property("rectTransform", [](const Graphic& g) { return &g.rectTransform(); });

    enumeration<Image::Type>(registry, "ImageType",
                             {{"Simple", Image::Type::Simple},
                              {"Sliced", Image::Type::Sliced},
                              {"Filled", Image::Type::Filled}});
    enumeration<Fill::Method>(registry, "FillMethod",
                              {{"Horizontal", Fill::Method::Horizontal},
                               {"Vertical", Fill::Method::Vertical},
                               {"Radial90", Fill::Method::Radial90},
                               {"Radial180", Fill::Method::Radial180},
                               {"Radial360", Fill::Method::Radial360}});
    Class<Image, Graphic>(registry, "Image")
        .field("type", &Image::type)
        .field("preserveAspect", &Image::preserveAspect)
        .field("fillCenter", &Image::fillCenter)
        .field("fillMethod", &Image::fillMethod)
        .field("fillOrigin", &Image::fillOrigin)
        .field("fillClockwise", &Image::fillClockwise)
        .field("fillAmount", &Image::fillAmount)
        .method("SetNativeSize", &Image::setNativeSize);
    Class<Text, Graphic>(registry, "Text")
        .field("text", &Text::text)
        .field("font", &Text::font)
        .field("fontSize", &Text::fontSize)
        .field("lineSpacing", &Text::lineSpacing)
        .field("alignment", &Text::alignment)
        .property("preferredWidth", &Text::preferredWidth)
        .property("preferredHeight", &Text::preferredHeight);

    // listOf deduces the listener arguments from the member it is given. A callback list with
    // arguments other than these four sets would yield a ListenerList type that has no class here,
    // so add a publishList line along with such a member.
    publishList<>(registry, "CallbackList");
    publishList<Vector2>(registry, "Vector2CallbackList");
    publishList<float>(registry, "FloatCallbackList");
    publishList<std::string>(registry, "StringCallbackList");

    // onClick has no setter: scripts add and remove listeners but cannot replace the list as a
    // whole.
    Class<Button, Component>(registry, "Button")
        .field("interactable", &Button::interactable)
        .property("onClick", listOf(&Button::onClick))
        .method("IsInteractable", &Button::isInteractable);
    // value and size are read from the members but written through setValue and setSize, so a
    // script's assignment runs the scrollbar's own logic. Binding them as plain fields would
    // bypass it.
    Class<Scrollbar, Component>(registry, "Scrollbar")
        .property(
            "value", [](const Scrollbar& s) { return s.value; }, &Scrollbar::setValue)
        .property(
            "size", [](const Scrollbar& s) { return s.size; }, &Scrollbar::setSize)
        .field("handleRect", &Scrollbar::handleRect)
        .property("onValueChanged", listOf(&Scrollbar::onValueChanged));
    enumeration<ScrollRect::MovementType>(registry, "MovementType",
                                          {{"Unrestricted", ScrollRect::MovementType::Unrestricted},
                                           {"Elastic", ScrollRect::MovementType::Elastic},
                                           {"Clamped", ScrollRect::MovementType::Clamped}});
    // Settings are plain fields, while velocity and the normalized positions use getter and setter
    // pairs, since the scroll view has to act on or compute them. The horizontal and vertical
    // variants let a script move one axis without supplying the other.
    Class<ScrollRect, Component>(registry, "ScrollRect")
        .field("content", &ScrollRect::content)
        .field("viewport", &ScrollRect::viewport)
        .field("horizontal", &ScrollRect::horizontal)
        .field("vertical", &ScrollRect::vertical)
        .field("movementType", &ScrollRect::movementType)
        .field("elasticity", &ScrollRect::elasticity)
        .field("inertia", &ScrollRect::inertia)
        .field("decelerationRate", &ScrollRect::decelerationRate)
        .field("scrollSensitivity", &ScrollRect::scrollSensitivity)
        .field("horizontalScrollbar", &ScrollRect::horizontalScrollbar)
        .field("verticalScrollbar", &ScrollRect::verticalScrollbar)
        .property("velocity", &ScrollRect::velocity, &ScrollRect::setVelocity)
        .property("normalizedPosition", &ScrollRect::normalizedPosition,
                  &ScrollRect::setNormalizedPosition)
        .property("horizontalNormalizedPosition", &ScrollRect::horizontalNormalizedPosition,
                  &ScrollRect::setHorizontalNormalizedPosition)
        .property("verticalNormalizedPosition", &ScrollRect::verticalNormalizedPosition,
                  &ScrollRect::setVerticalNormalizedPosition)
        .property("onValueChanged", listOf(&ScrollRect::onValueChanged))
        .method("StopMovement", &ScrollRect::stopMovement);
    Class<PointerEventData>(registry, "PointerEventData")
        .field("pointerId", &PointerEventData::pointerId)
        .field("position", &PointerEventData::position)
        .field("delta", &PointerEventData::delta)
        .field("pressPosition", &PointerEventData::pressPosition)
        .field("scrollDelta", &PointerEventData::scrollDelta)
        .field("pointerEnter", &PointerEventData::pointerEnter)
        .field("pointerPress", &PointerEventData::pointerPress)
        .field("pointerDrag", &PointerEventData::pointerDrag)
        .field("dragging", &PointerEventData::dragging)
        .field("clickCount", &PointerEventData::clickCount)
        .field("used", &PointerEventData::used);
    // current is read on the class itself, which gives a script its way to an event system without
    // searching the scene. The two pointer queries then take the id of the pointer in question.
    Class<EventSystem, Component>(registry, "EventSystem")
        .staticProperty("current", &EventSystem::current)
        .field("pixelDragThreshold", &EventSystem::pixelDragThreshold)
        .method("IsPointerOverGameObject", &EventSystem::isPointerOverGameObject, args("pointerId"))
        .method("ObjectUnderPointer", &EventSystem::objectUnderPointer, args("pointerId"));
}

// The enums come first, then Tween, then Sequence, which derives from it. The casts on Scale and
// Fade pick one C++ overload each, as the address of an overloaded function is ambiguous without a
// target type. Scripts see a single name, and the arguments decide: Fade accepts a graphic, a
// sprite renderer or a canvas group.
void publishTweens(Registry& registry) {
    std::vector<std::pair<std::string, lua_Integer>> eases;
    // The position in this array becomes the enum's number, so the order must match the
    // enumerators of Ease counted from 0: Linear is 0, InSine 1, InQuad 4 and InOutBounce 30. A
    // name inserted or moved here without the same change in Ease would make scripts select the
    // wrong curve, with no compile error.
    const char* names[] = {"Linear",     "InSine",    "OutSine",    "InOutSine",  "InQuad",
                           "OutQuad",    "InOutQuad", "InCubic",    "OutCubic",   "InOutCubic",
                           "InQuart",    "OutQuart",  "InOutQuart", "InQuint",    "OutQuint",
                           "InOutQuint", "InExpo",    "OutExpo",    "InOutExpo",  "InCirc",
                           "OutCirc",    "InOutCirc", "InElastic",  "OutElastic", "InOutElastic",
                           "InBack",     "OutBack",   "InOutBack",  "InBounce",   "OutBounce",
                           "InOutBounce"};
    for (std::size_t i = 0; i < std::size(names); ++i)
        eases.emplace_back(names[i], static_cast<lua_Integer>(i));
    registry.addEnum("Ease", detail::typeId<Ease>(), std::move(eases));
    enumeration<tween::LoopType>(
        registry, "LoopType",
        {{"Restart", tween::LoopType::Restart}, {"Yoyo", tween::LoopType::Yoyo}});

    using tween::Tween;
    // SetEase has two forms. With an ease alone the first lambda runs; with a further number the
    // second does. The lambdas return the tween by reference, so calls can be chained.
    Class<Tween, Object>(registry, "Tween")
        .method(
            "SetEase", [](Tween& t, Ease e) -> Tween& { return t.setEase(e); }, args("ease"))
        .method(
            "SetEase",
            [](Tween& t, Ease e, float overshoot, float period) -> Tween& {
                // A script may leave out the period, which is then 0: SetEase(ease, 1.5) arrives
                // here as setEase(ease, 1.5, 0).
                return t.setEase(e, overshoot, period);
            },
            args("ease", "overshootOrAmplitude", "period"), defaults(0.0f))
        .method("SetDelay", &Tween::setDelay, args("seconds"))
        .method("SetLoops", &Tween::setLoops, args("loops", "loopType"),
                defaults(tween::LoopType::Restart))
        .method("SetRelative", &Tween::setRelative, args("relative"), defaults(true))
        .method("SetAutoKill", &Tween::setAutoKill, args("autoKill"))
        .method("SetLink", &Tween::setLink, args("owner"))
        .method("OnUpdate", &Tween::onUpdate, args("callback"))
        .method("OnComplete", &Tween::onComplete, args("callback"))
        .method("Kill", &Tween::kill, args("complete"), defaults(false))
        .method("Complete", &Tween::complete)
        .method("Restart", &Tween::restart)
        .property("isComplete", &Tween::isComplete)
        .property("duration", &Tween::duration)
        .property("delay", &Tween::delay)
        .property("loops", &Tween::loops)
        .property("elapsed", &Tween::elapsed)
        .staticFunction("Move", &tween::moveTo, args("transform", "position", "duration"))
        .staticFunction("MoveY", &tween::moveYTo, args("transform", "y", "duration"))
        .staticFunction("LocalMove", &tween::localMoveTo, args("transform", "position", "duration"))
        .staticFunction("AnchorPos", &tween::anchorPosTo, args("rect", "position", "duration"))
        .staticFunction("AnchorPosX", &tween::anchorPosXTo, args("rect", "x", "duration"))
        .staticFunction("AnchorPosY", &tween::anchorPosYTo, args("rect", "y", "duration"))
        .staticFunction("Scale", static_cast<Tween& (*)(Transform&, float, float)>(&tween::scaleTo),
                        args("transform", "scale", "duration"))
        .staticFunction("Scale",
                        static_cast<Tween& (*)(Transform&, Vector3, float)>(&tween::scaleTo),
                        args("transform", "scale", "duration"))
        .staticFunction("ScaleY", &tween::scaleYTo, args("transform", "y", "duration"))
        .staticFunction("Rotate", &tween::rotateTo, args("transform", "eulerAngles", "duration"))
        .staticFunction("LocalRotate", &tween::localRotateTo,
                        args("transform", "eulerAngles", "duration"))
        .staticFunction("Color", &tween::colorTo<Graphic>, args("graphic", "color", "duration"))
        .staticFunction("Color", &tween::colorTo<SpriteRenderer>,
                        args("renderer", "color", "duration"))
        .staticFunction("Fade",
                        static_cast<Tween& (*)(Graphic&, float, float)>(&tween::fadeTo<Graphic>),
                        args("graphic", "alpha", "duration"))
        .staticFunction(
            "Fade",
            static_cast<Tween& (*)(SpriteRenderer&, float, float)>(&tween::fadeTo<SpriteRenderer>),
            args("renderer", "alpha", "duration"))
        .staticFunction("Fade", static_cast<Tween& (*)(CanvasGroup&, float, float)>(&tween::fadeTo),
                        args("group", "alpha", "duration"))
        .staticFunction("FillAmount", &tween::fillAmountTo, args("image", "amount", "duration"))
        .staticFunction(
            "To",
            [](std::function<float()> getter, std::function<void(float)> setter, float end,
               float duration) -> Tween& {
                // Animates whatever the two script functions read and write, and the tween takes
                // over both. Only a float is supported, so to animate a vector or a colour a
                // script can run a float from 0 to 1 and interpolate in its setter.
                return tween::to<float>(std::move(getter), std::move(setter), end, duration);
            },
            args("getter", "setter", "endValue", "duration"))
        .staticFunction("Sequence", &tween::sequence)
        .staticFunction(
            "KillTweensOf",
            [](Object& target, bool complete) { return tween::killTweensOf(target, complete); },
            args("target", "complete"), defaults(false));

    using tween::Sequence;
    // No constructor is published; a script gets a sequence from Tween.Sequence(). With Tween as
    // its base, a sequence also has the tween methods such as SetLoops and OnComplete, and can
    // itself be passed where a tween is expected, as in Append.
    Class<Sequence, Tween>(registry, "Sequence")
        .method("Append", &Sequence::append, args("tween"))
        .method("Join", &Sequence::join, args("tween"))
        .method("Insert", &Sequence::insert, args("at", "tween"))
        .method("AppendInterval", &Sequence::appendInterval, args("seconds"))
        .method("PrependInterval", &Sequence::prependInterval, args("seconds"))
        .method("AppendCallback", &Sequence::appendCallback, args("callback"))
        .method("InsertCallback", &Sequence::insertCallback, args("at", "callback"));
}

}  // namespace

// The widgets go first, so that Graphic, Image and CanvasGroup are already published when the
// tween functions that take them are bound. Component and Object, used as bases here, belong to
// the scene types and must be registered before this call.
void registerUiScriptApi(Registry& registry) {
    publishWidgets(registry);
    publishTweens(registry);
}

}  // namespace tavrin::script
