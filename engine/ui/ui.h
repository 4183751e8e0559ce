#pragma once
// The UI module: canvases and graphics, the event system, callback lists and the standard
// widgets, and their registration with the scene registry.
#include "engine/scene/registry.h"
#include "engine/ui/callback_list.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/widgets.h"

namespace tavrin {

// The fields files set on a graphic, and on an image, for those types and the ones derived
// from them: registry.add<MyImage>("MyImage") then describeImageFields(builder).
template <class T>
TypeBuilder<T>& describeGraphicFields(TypeBuilder<T>& type) {
    return type.field("color", static_cast<Color T::*>(&Graphic::color))
        .field("raycastTarget", static_cast<bool T::*>(&Graphic::raycastTarget));
}
template <class T>
TypeBuilder<T>& describeImageFields(TypeBuilder<T>& type) {
    return describeGraphicFields(type)
        .field("sprite", static_cast<std::shared_ptr<Sprite> T::*>(&Image::sprite))
        .field("type", static_cast<Image::Type T::*>(&Image::type))
        .field("preserveAspect", static_cast<bool T::*>(&Image::preserveAspect))
        .field("fillCenter", static_cast<bool T::*>(&Image::fillCenter))
        .field("fillMethod", static_cast<Fill::Method T::*>(&Image::fillMethod))
        .field("fillOrigin", static_cast<int T::*>(&Image::fillOrigin))
        .field("fillAmount", static_cast<float T::*>(&Image::fillAmount))
        .field("fillClockwise", static_cast<bool T::*>(&Image::fillClockwise));
}

// The fields files set on a button and on a scroll view, likewise for derived types.
template <class T>
TypeBuilder<T>& describeButtonFields(TypeBuilder<T>& type) {
    return type.field("interactable", &Button::interactable).field("onClick", &Button::onClick);
}
template <class T>
TypeBuilder<T>& describeScrollRectFields(TypeBuilder<T>& type) {
    return type.field("content", &ScrollRect::content)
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
}

// Registers Canvas, CanvasScaler, CanvasGroup, RectMask, Image, Text, Button, Scrollbar,
// ScrollRect and EventSystem with the fields scene and template files set.
void registerUiTypes(ComponentRegistry& registry);

}  // namespace tavrin
