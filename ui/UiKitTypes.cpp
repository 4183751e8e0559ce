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

template <class T>
void addDescribed(tavrin::ComponentRegistry& registry, const char* name) {
    auto type = registry.add<T>(name);
    T::describeFields(type);
}

}  // namespace

void registerUiKitTypes(tavrin::ComponentRegistry& registry) {
    registry.add<IgnoreEvent>("IgnoreEvent");
    registry.add<BlockEvent>("BlockEvent");
    addDescribed<PassEvent>(registry, "PassEvent");
    addDescribed<PassEventOutExit>(registry, "PassEventOutExit");
    addDescribed<ListPassEvent>(registry, "ListPassEvent");
    addDescribed<PassEventButton>(registry, "PassEventButton");
    registry.add<ClickThrough>("ClickThrough");

    addDescribed<TouchHandler>(registry, "TouchHandler");
    addDescribed<DownUpHandler>(registry, "DownUpHandler");
    addDescribed<UIClick>(registry, "UIClick");
    auto strictButton = registry.add<StrictButton>("StrictButton");
    tavrin::describeButtonFields(strictButton);
    addDescribed<MarketButton>(registry, "MarketButton");

    addDescribed<ButtonEffect>(registry, "ButtonEffect");

    auto scroll = registry.add<CustomScrollRect>("CustomScrollRect");
    tavrin::describeScrollRectFields(scroll);
    CustomScrollRect::describeFields(scroll);
    auto drag = registry.add<DragAdsorption>("DragAdsorption");
    DragAdsorption::describeFields(drag);
    drag.message("StartDrag", &DragAdsorption::StartDrag)
        .message("EndDrag", &DragAdsorption::EndDrag);
    registry.add<PageView>("PageView");

    addDescribed<UITutorial>(registry, "UITutorial");
    registry.add<AutoPopup>("AutoPopup").message("popup", &AutoPopup::popup);
    addDescribed<UnderLine>(registry, "UnderLine");

    auto graphics = registry.add<CustomGraphics>("CustomGraphics");
    tavrin::describeGraphicFields(graphics);
    auto polygonImage = registry.add<PolygonImage>("PolygonImage");
    tavrin::describeImageFields(polygonImage);
    addDescribed<UICamera>(registry, "UICamera");
    addDescribed<AutoCameraScale>(registry, "AutoCameraScale");
}
