#include "ui/UiKitTypes.h"

#include "engine/ui/ui.h"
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

namespace {

// A member of a base class as a field of the derived type T.
template <class T, class Base, class V>
V T::*as(V Base::*member) {
    return static_cast<V T::*>(member);
}

}  // namespace

void registerUiKitTypes(tavrin::ComponentRegistry& registry) {
    using tavrin::Button;
    using tavrin::ScrollRect;

    registry.add<IgnoreEvent>("IgnoreEvent");
    registry.add<BlockEvent>("BlockEvent");
    registry.add<PassEvent>("PassEvent")
        .field("onClick", &PassEvent::onClick)
        .field("clickThrough", as<PassEvent>(&PassEventBase::clickThrough));
    registry.add<PassEventOutExit>("PassEventOutExit")
        .field("clickThrough", as<PassEventOutExit>(&PassEventBase::clickThrough));
    registry.add<ListPassEvent>("ListPassEvent")
        .field("onClick", &ListPassEvent::onClick)
        .field("clickThrough", as<ListPassEvent>(&PassEventBase::clickThrough))
        .field("eventName", &ListPassEvent::eventName)
        .field("targetObj", &ListPassEvent::targetObj)
        .field("isBeginDrag", &ListPassEvent::isBeginDrag)
        .field("isCanDrag", &ListPassEvent::isCanDrag);
    registry.add<PassEventButton>("PassEventButton")
        .field("onClick", &PassEventButton::onClick)
        .field("clickThrough", &PassEventButton::clickThrough)
        .field("buttonName", &PassEventButton::buttonName);
    registry.add<ClickThrough>("ClickThrough");

    registry.add<TouchHandler>("TouchHandler")
        .field("onDown", &TouchHandler::onDown)
        .field("onMove", &TouchHandler::onMove)
        .field("onUp", &TouchHandler::onUp)
        .field("onClick", &TouchHandler::onClick);
    registry.add<DownUpHandler>("DownUpHandler")
        .field("onDown", &DownUpHandler::onDown)
        .field("onUp", &DownUpHandler::onUp);
    registry.add<UIClick>("UIClick").field("onClick", &UIClick::onClick);
    registry.add<StrictButton>("StrictButton")
        .field("interactable", as<StrictButton>(&Button::interactable))
        .field("onClick", as<StrictButton>(&Button::onClick));
    registry.add<MarketButton>("MarketButton")
        .field("isAdd", &MarketButton::isAdd)
        .field("state", &MarketButton::state);

    registry.add<ButtonEffect>("ButtonEffect")
        .field("onDown", &ButtonEffect::onDown)
        .field("onMove", &ButtonEffect::onMove)
        .field("onUp", &ButtonEffect::onUp)
        .field("onClick", &ButtonEffect::onClick)
        .field("effectType", &ButtonEffect::effectType)
        .field("targetScale", &ButtonEffect::targetScale);

    registry.add<CustomScrollRect>("CustomScrollRect")
        .field("content", as<CustomScrollRect>(&ScrollRect::content))
        .field("viewport", as<CustomScrollRect>(&ScrollRect::viewport))
        .field("horizontal", as<CustomScrollRect>(&ScrollRect::horizontal))
        .field("vertical", as<CustomScrollRect>(&ScrollRect::vertical))
        .field("movementType", as<CustomScrollRect>(&ScrollRect::movementType))
        .field("elasticity", as<CustomScrollRect>(&ScrollRect::elasticity))
        .field("inertia", as<CustomScrollRect>(&ScrollRect::inertia))
        .field("decelerationRate", as<CustomScrollRect>(&ScrollRect::decelerationRate))
        .field("scrollSensitivity", as<CustomScrollRect>(&ScrollRect::scrollSensitivity))
        .field("horizontalScrollbar", as<CustomScrollRect>(&ScrollRect::horizontalScrollbar))
        .field("verticalScrollbar", as<CustomScrollRect>(&ScrollRect::verticalScrollbar))
        .field("onValueChanged", as<CustomScrollRect>(&ScrollRect::onValueChanged))
        .field("m_Parent", &CustomScrollRect::m_Parent);
    registry.add<DragAdsorption>("DragAdsorption")
        .field("content", &DragAdsorption::content)
        .message("StartDrag", &DragAdsorption::StartDrag)
        .message("EndDrag", &DragAdsorption::EndDrag);
    registry.add<PageView>("PageView");

    registry.add<UITutorial>("UITutorial").field("target", &UITutorial::target);
    registry.add<AutoPopup>("AutoPopup").message("popup", &AutoPopup::popup);
    registry.add<UnderLine>("UnderLine")
        .field("linkText", &UnderLine::linkText)
        .field("underLineType", &UnderLine::underLineType)
        .field("autoLink", &UnderLine::autoLink);

    auto graphics = registry.add<CustomGraphics>("CustomGraphics");
    tavrin::describeGraphicFields(graphics);
    auto polygonImage = registry.add<PolygonImage>("PolygonImage");
    tavrin::describeImageFields(polygonImage);
    registry.add<UICamera>("UICamera").field("ClearBuffer", &UICamera::ClearBuffer);
    registry.add<AutoCameraScale>("AutoCameraScale")
        .field("initScale", &AutoCameraScale::initScale);
}
