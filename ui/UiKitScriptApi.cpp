/*
 * Publishes the UI kit to the scripts in six groups, which registerUiKitScriptApi() runs one after
 * another. An entry gives a class its script name and doc text, most also name a base class, and
 * the chained calls add methods and properties. withFields() wraps the classes that list their own
 * fields through describeFields(), so those fields are not repeated here. The strings are the
 * names scripts write, so renaming a C++ member leaves scripts working as long as its string
 * stays.
 */
#include "ui/UiKitScriptApi.h"

#include "engine/physics2d/physics2d.h"
#include "engine/script/binding.h"
#include "engine/ui/ui_script_api.h"
#include "ui/AutoCameraScale.h"
#include "ui/AutoPopup.h"
#include "ui/ButtonEffect.h"
#include "ui/CustomGraphics.h"
#include "ui/CustomScrollRect.h"
#include "ui/DragAdsorption.h"
#include "ui/PageView.h"
#include "ui/PassEvent.h"
#include "ui/PolygonImage.h"
#include "ui/TouchWidgets.h"
#include "ui/UICamera.h"
#include "ui/UITutorial.h"
#include "ui/UnderLine.h"

using namespace tavrin::script;
using tavrin::Component;

namespace {

void registerCovers(Registry& registry) {
    // IgnoreEvent, BlockEvent and ClickThrough have no withFields() wrapper, which matches their
    // plain add() in UiKitTypes.cpp; the four covers wrapped here use addDescribed() there. A
    // class that gains described fields has to change in both places.
    Class<IgnoreEvent, Component>(registry, "IgnoreEvent")
        .doc("Keeps its object and those below from being recorded as pressed through a cover");
    Class<BlockEvent, Component>(registry, "BlockEvent").doc("A marker for scripts");
    withFields(Class<PassEvent, Component>(registry, "PassEvent"))
        .doc("A cover that passes every pointer event to the widget beneath it");
    withFields(Class<PassEventOutExit, Component>(registry, "PassEventOutExit"))
        .doc("A cover that passes presses, releases and drags, but no clicks or exits");
    withFields(Class<ListPassEvent, Component>(registry, "ListPassEvent"))
        .doc("A cover over a list: drags over the list scroll it, the rest goes beneath");
    withFields(Class<PassEventButton, Component>(registry, "PassEventButton"))
        .doc("A cover that passes short clicks to the button beneath named buttonName");
    Class<ClickThrough, Component>(registry, "ClickThrough")
        .doc("Passes drags and releases to the TouchHandler of the \"UIMerge\" object beneath");
}

void registerTouchWidgets(Registry& registry) {
    // The pointer methods are not bound: scripts add listeners to the callback lists, which come
    // in as fields. get() is static, so a script calls it with an object and may receive a handler
    // that other code already listens to. Since clear() spares onClick, a script that reuses a
    // handler has to remove its click listeners itself.
    withFields(Class<TouchHandler, Component>(registry, "TouchHandler"))
        .doc("Down, move, up (leaving counts as the release) and click callbacks")
        .staticFunction("get", &TouchHandler::get, args("o"),
                        doc("The TouchHandler of the object, added when it has none"))
        .method("clear", &TouchHandler::clear,
                doc("Removes the listeners of onDown, onMove and onUp; onClick keeps its own"));
    withFields(Class<DownUpHandler, Component>(registry, "DownUpHandler"))
        .doc("Down and up callbacks with the pointer position");
    withFields(Class<UIClick, Component>(registry, "UIClick")).doc("Click callbacks");
    // The base is the engine's button rather than Component, so the entry needs just the name and
    // the doc. The stricter click is a virtual override and takes effect without being bound.
    Class<StrictButton, tavrin::Button>(registry, "StrictButton")
        .doc("A button that clicks only when released near the press, interactable or not");
    // A plain record without a base class. Both properties are getters that return copies, so a
    // script cannot alter the payload. The C++ side sends a pointer to one static record shared by
    // all MarketButtons; a script that needs the values later must copy id and data inside its
    // listener.
    Class<MarketPressData>(registry, "MarketPressData")
        .doc("The MarketPressChange payload, valid during the event")
        .property("id", [](const MarketPressData& d) { return d.id; })
        .property("data", [](const MarketPressData& d) { return d.data; });
    // isAdd and state arrive through the described fields. isAdd picks the sign of the payload:
    // true sends +1, and false, the default, sends -1.
    withFields(Class<MarketButton, Component>(registry, "MarketButton"))
        .doc("Press and hold: MarketPressChange every 0.1 s while held");
}

void registerButtonEffect(Registry& registry) {
    using E = ButtonEffect::EffectTypeName;
    // The script names are the Chinese enumerator names themselves (move down, shrink, enlarge,
    // move up), so scripts must spell them with the same characters. Values come from the
    // enumerators, so the order of this list carries no meaning.
    enumeration<E>(registry, "EffectTypeName",
                   {{"下移", E::下移}, {"缩小", E::缩小}, {"放大", E::放大}, {"上移", E::上移}});
    // isDown is given a getter alone, so scripts can read it but not set it; isCheck and curPage
    // in registerScrolling() pass a setter as well.
    withFields(Class<ButtonEffect, Component>(registry, "ButtonEffect"))
        .doc("The press feedback of buttons: position callbacks and a shrink, grow or nudge")
        .staticFunction("get", &ButtonEffect::get, args("o"),
                        doc("The ButtonEffect of the object, added when it has none"))
        .method("show", &ButtonEffect::show, doc("Plays the press effect"))
        .method("recover", &ButtonEffect::recover, doc("Plays the release effect"))
        .method("updateTween", &ButtonEffect::updateTween,
                doc("Applies the animated scale to all three axes"))
        .method("clear", &ButtonEffect::clear, doc("Kills the move tweens of the element"))
        .property("isDown", &ButtonEffect::isDown);
}

void registerScrolling(Registry& registry) {
    withFields(Class<CustomScrollRect, tavrin::ScrollRect>(registry, "CustomScrollRect"))
        .doc("A scroll view that hands drags across its direction to the view around it")
        .method("findHandler", &CustomScrollRect::findHandler,
                doc("The nearest ancestor that handles drags, or nil"));
    // StartDrag and EndDrag are also registered as messages under the same names in
    // UiKitTypes.cpp, so a change to either name has to consider both routes. InitListInfo comes
    // first, as it supplies the sizes and the callback that snapping works with.
    withFields(Class<DragAdsorption, Component>(registry, "DragAdsorption"))
        .doc("Snaps a horizontal list of three-item pages to a page after each drag")
        .method("InitListInfo", &DragAdsorption::InitListInfo,
                args("w", "interval", "maxPage", "act"),
                doc("Starts snapping: item width, gap, last page, page-turn callback"))
        .method("StartDrag", &DragAdsorption::StartDrag, doc("Call when a drag of the list starts"))
        .method("EndDrag", &DragAdsorption::EndDrag, doc("Call when it ends: turn or glide back"))
        .method("CountPage", &DragAdsorption::CountPage,
                doc("Turns one page the way the last drag went"))
        .property("isCheck", &DragAdsorption::isCheck, &DragAdsorption::setIsCheck)
        .property("curPage", &DragAdsorption::curPage, &DragAdsorption::setCurPage);
    Class<PageView, Component>(registry, "PageView")
        .doc("The house scene's drag surface: one-finger drags pan the house camera")
        .method("initHouse", &PageView::initHouse, doc("Looks the house camera up"))
        .method("check", &PageView::check,
                doc("Whether drags are taken: a house camera and exactly one finger"))
        .method("OnBegin", &PageView::OnBegin, args("eventData"),
                doc("Starts a drag at the event's position"));
}

void registerTutorialAndPopups(Registry& registry) {
    // x and y are the hole's centre, and w and h its full size, in fractions of the view: 0.5,
    // 0.5, 0.2, 0.1 is a centred hole a fifth of the view wide. bWeak is the seventh argument of
    // guide but the sixth of highlight, which takes no camera. With a null eventCam the hit test
    // uses the camera it is called with. The docs on blocking describe bWeak = false; with true,
    // touches pass in both modes.
    withFields(Class<UITutorial, Component>(registry, "UITutorial"))
        .doc("The tutorial overlay: darkens the screen but a hole over the element to touch")
        .method("guide", &UITutorial::guide,
                args("target", "x", "y", "w", "h", "eventCam", "bWeak"),
                doc("A hole that closes onto the target; only touches on the target pass"))
        .method("highlight", &UITutorial::highlight, args("target", "x", "y", "w", "h", "bWeak"),
                doc("A hole at once; every touch is blocked, on the target too"))
        .method("Clear", &UITutorial::Clear, doc("Forgets the target and stops the hole's tween"))
        .method("IsRaycastLocationValid", &UITutorial::IsRaycastLocationValid,
                args("sp", "eventCamera"), doc("Whether the overlay blocks a touch at sp"));
    Class<AutoPopup, Component>(registry, "AutoPopup")
        .doc("The pop a dialog plays when shown")
        .method("popup", &AutoPopup::popup, doc("Plays the pop from scale 0.8"));
    enumeration<UnderLineType>(
        registry, "UnderLineType",
        {{"Bottom", UnderLineType::Bottom}, {"Center", UnderLineType::Center}});
    // defaults() fills the last argument, so a call with just the text passes an empty function
    // and draws the line without making a button.
    withFields(Class<UnderLine, Component>(registry, "UnderLine"))
        .doc("An underline, or a line through the middle, of a text")
        .method("CreateLink", &UnderLine::CreateLink, args("text", "onClickBtn"),
                defaults(std::function<void()>()),
                doc("Lays the line over the text; with onClickBtn the text becomes a button"));
}

void registerDrawingAndCameras(Registry& registry) {
    // points is bound here by hand because the class has no describeFields() wrapper. The entry
    // names the member itself, whereas setPoints and addPoint also rebuild the mesh.
    Class<CustomGraphics, tavrin::Graphic>(registry, "CustomGraphics")
        .doc("A UI graphic filling the polygon of its points")
        .field("points", &CustomGraphics::points)
        .method("show", &CustomGraphics::show, doc("Activates its object"))
        .method("hide", &CustomGraphics::hide, doc("Deactivates its object"))
        .method("setPoints", &CustomGraphics::setPoints, args("points"),
                doc("Replaces the outline and rebuilds the mesh"))
        .method("addPoint", &CustomGraphics::addPoint, args("point"),
                doc("Appends a point to the outline and rebuilds the mesh"))
        .method("clear", &CustomGraphics::clear, doc("Does nothing; the points stay"));
    Class<PolygonImage, tavrin::Image>(registry, "PolygonImage")
        .doc("An image touched only inside its polygon collider")
        .property("Polygon", &PolygonImage::Polygon);
    // target is nil until the camera has started. DontClear has no getter, and setting it to true
    // also prepares the CPU copy. FillAmount looks like a plain value, but a read fetches the
    // whole texture and walks all its pixels, so a script should keep the result rather than read
    // it repeatedly.
    withFields(Class<UICamera, tavrin::Component>(registry, "UICamera"))
        .doc("The UI camera: fits the UI to the screen and renders into a texture")
        .property("target", &UICamera::target)
        .writeOnlyProperty("DontClear", &UICamera::setDontClear)
        .property("FillAmount", &UICamera::FillAmount);
    withFields(Class<AutoCameraScale, tavrin::Component>(registry, "AutoCameraScale"))
        .doc("Keeps its object's scale proportional to the house camera's zoom")
        .method("onCameraSizeChange", &AutoCameraScale::onCameraSizeChange, args("data"),
                doc("Applies a camera scale (the listener of CameraSizeChange)"));
}

}  // namespace

// The engine's button, scroll view, graphic and image must be registered beforehand, because
// StrictButton, CustomScrollRect, CustomGraphics and PolygonImage name them as bases. A new
// component needs an entry in one of these groups and another in registerUiKitTypes();
// enumerations and event payloads are entered just here.
void registerUiKitScriptApi(Registry& registry) {
    registerCovers(registry);
    registerTouchWidgets(registry);
    registerButtonEffect(registry);
    registerScrolling(registry);
    registerTutorialAndPopups(registry);
    registerDrawingAndCameras(registry);
}
