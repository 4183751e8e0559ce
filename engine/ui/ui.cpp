#include "engine/ui/ui.h"

namespace tavrin {

PersistentCall FieldCodec<PersistentCall>::read(const nlohmann::json& j, const ReferenceMap& refs) {
    if (!j.is_object()) throw SceneError("a persistent call is {\"target\": ..., \"method\": ...}");
    const auto target = j.find("target");
    const auto method = j.find("method");
    if (target == j.end() || method == j.end() || !method->is_string())
        throw SceneError("a persistent call needs a target and a method name, got " + j.dump());
    PersistentCall call;
    call.target = FieldCodec<Handle<Object>>::read(*target, refs);
    call.method = method->get<std::string>();
    if (const auto argument = j.find("argument"); argument != j.end()) {
        if (!argument->is_string())
            throw SceneError("a call's argument is a string, got " + j.dump());
        call.argument = argument->get<std::string>();
    }
    return call;
}

nlohmann::json FieldCodec<PersistentCall>::write(const PersistentCall& call,
                                                 const ReferenceMap& refs) {
    nlohmann::json out = {{"target", refs.write(call.target.get())}, {"method", call.method}};
    if (call.argument) out["argument"] = *call.argument;
    return out;
}

void registerUiTypes(ComponentRegistry& registry) {
    registry.add<Canvas>("Canvas")
        .field("renderMode", &Canvas::renderMode)
        .field("worldCamera", &Canvas::worldCamera)
        .field("planeDistance", &Canvas::planeDistance)
        .field("overrideSorting", &Canvas::overrideSorting)
        .field("sortingLayer", &Canvas::sortingLayer)
        .field("sortingOrder", &Canvas::sortingOrder);
    registry.add<CanvasScaler>("CanvasScaler")
        .field("uiScaleMode", &CanvasScaler::uiScaleMode)
        .field("referenceResolution", &CanvasScaler::referenceResolution)
        .field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight)
        .field("scaleFactor", &CanvasScaler::scaleFactor)
        .field("referencePixelsPerUnit", &CanvasScaler::referencePixelsPerUnit);
    registry.add<CanvasGroup>("CanvasGroup")
        .field("alpha", &CanvasGroup::alpha)
        .field("interactable", &CanvasGroup::interactable)
        .field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
    registry.add<RectMask>("RectMask");
    registry.add<Image>("Image")
        .field("sprite", &Image::sprite)
        .field("color", static_cast<Color Image::*>(&Graphic::color))
        .field("raycastTarget", static_cast<bool Image::*>(&Graphic::raycastTarget))
        .field("type", &Image::type)
        .field("preserveAspect", &Image::preserveAspect)
        .field("fillCenter", &Image::fillCenter)
        .field("fillMethod", &Image::fillMethod)
        .field("fillOrigin", &Image::fillOrigin)
        .field("fillAmount", &Image::fillAmount)
        .field("fillClockwise", &Image::fillClockwise);
    registry.add<Text>("Text")
        .field("text", &Text::text)
        .field("font", &Text::font)
        .field("fontSize", &Text::fontSize)
        .field("lineSpacing", &Text::lineSpacing)
        .field("alignment", &Text::alignment)
        .field("horizontalOverflow", &Text::horizontalOverflow)
        .field("color", static_cast<Color Text::*>(&Graphic::color))
        .field("raycastTarget", static_cast<bool Text::*>(&Graphic::raycastTarget));
    registry.add<Button>("Button")
        .field("interactable", &Button::interactable)
        .field("onClick", &Button::onClick);
    registry.add<Scrollbar>("Scrollbar")
        .field("handleRect", &Scrollbar::handleRect)
        .field("direction", &Scrollbar::direction)
        .field("value", &Scrollbar::value)
        .field("size", &Scrollbar::size)
        .field("onValueChanged", &Scrollbar::onValueChanged);
    registry.add<ScrollRect>("ScrollRect")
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
        .field("onValueChanged", &ScrollRect::onValueChanged);
    registry.add<EventSystem>("EventSystem")
        .field("pixelDragThreshold", &EventSystem::pixelDragThreshold);
}

}  // namespace tavrin
