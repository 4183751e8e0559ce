/*
 * Ties the UI components to scene and template files. The PersistentCall codec converts a stored
 * callback between a JSON object and a target handle, a method name and an optional string
 * argument, with the reference map resolving the target. registerUiTypes gives the registry the
 * member behind each field name, partly through the describe templates of ui.h, which derived
 * widget types can share.
 */
#include "engine/ui/ui.h"

namespace tavrin {

// A malformed shape throws SceneError instead of giving a half-filled call. The target may be of
// any JSON type at this point, because decoding it is left to the handle codec.
PersistentCall FieldCodec<PersistentCall>::read(const nlohmann::json& j, const ReferenceMap& refs) {
    if (!j.is_object()) throw SceneError("a persistent call is {\"target\": ..., \"method\": ...}");
    const auto target = j.find("target");
    const auto method = j.find("method");
    if (target == j.end() || method == j.end() || !method->is_string())
        throw SceneError("a persistent call needs a target and a method name, got " + j.dump());
    PersistentCall call;
    call.target = FieldCodec<Handle<Object>>::read(*target, refs);
    call.method = method->get<std::string>();
    // A missing key leaves the argument unset, which is not the same as an empty string. An
    // explicit null counts as present and is refused, since it is not a string.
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
    // The key is left out when no argument is set, so reading the result back gives an unset
    // argument again.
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
    auto image = registry.add<Image>("Image");
    describeImageFields(image);
    auto text = registry.add<Text>("Text");
    describeGraphicFields(text)
        .field("text", &Text::text)
        .field("font", &Text::font)
        .field("fontSize", &Text::fontSize)
        .field("lineSpacing", &Text::lineSpacing)
        .field("alignment", &Text::alignment)
        .field("horizontalOverflow", &Text::horizontalOverflow);
    auto button = registry.add<Button>("Button");
    describeButtonFields(button);
    // Files fill value and size straight into the members, whereas scripts assign them through
    // setValue and setSize.
    registry.add<Scrollbar>("Scrollbar")
        .field("handleRect", &Scrollbar::handleRect)
        .field("direction", &Scrollbar::direction)
        .field("value", &Scrollbar::value)
        .field("size", &Scrollbar::size)
        .field("onValueChanged", &Scrollbar::onValueChanged);
    auto scrollRect = registry.add<ScrollRect>("ScrollRect");
    describeScrollRectFields(scrollRect);
    registry.add<EventSystem>("EventSystem")
        .field("pixelDragThreshold", &EventSystem::pixelDragThreshold);
}

}  // namespace tavrin
