/*
 * Enters the UI kit's components into the component registry under the same names the script API
 * uses. addDescribed() takes the fields from a class's own describeFields(); add() serves classes
 * without one and those built on engine widgets, whose inherited fields are described by a
 * separate call. A few entries also name methods as messages.
 */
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

void registerUiKitTypes(tavrin::ComponentRegistry& registry) {
    registry.add<IgnoreEvent>("IgnoreEvent");
    registry.add<BlockEvent>("BlockEvent");
    registry.addDescribed<PassEvent>("PassEvent");
    registry.addDescribed<PassEventOutExit>("PassEventOutExit");
    registry.addDescribed<ListPassEvent>("ListPassEvent");
    registry.addDescribed<PassEventButton>("PassEventButton");
    registry.add<ClickThrough>("ClickThrough");

    registry.addDescribed<TouchHandler>("TouchHandler");
    registry.addDescribed<DownUpHandler>("DownUpHandler");
    registry.addDescribed<UIClick>("UIClick");
    auto strictButton = registry.add<StrictButton>("StrictButton");
    // StrictButton adds no fields of its own, so the inherited button fields are all there is to
    // describe.
    tavrin::describeButtonFields(strictButton);
    registry.addDescribed<MarketButton>("MarketButton");

    registry.addDescribed<ButtonEffect>("ButtonEffect");

    auto scroll = registry.add<CustomScrollRect>("CustomScrollRect");
    // Two calls fill one entry, first the inherited scroll view fields and then the class's own.
    tavrin::describeScrollRectFields(scroll);
    CustomScrollRect::describeFields(scroll);
    auto drag = registry.addDescribed<DragAdsorption>("DragAdsorption");
    // The strings are what a sender must use, so they have to stay even if the methods are
    // renamed.
    drag.message("StartDrag", &DragAdsorption::StartDrag)
        .message("EndDrag", &DragAdsorption::EndDrag);
    registry.add<PageView>("PageView");

    registry.addDescribed<UITutorial>("UITutorial");
    registry.add<AutoPopup>("AutoPopup").message("popup", &AutoPopup::popup);
    registry.addDescribed<UnderLine>("UnderLine");

    auto graphics = registry.add<CustomGraphics>("CustomGraphics");
    // Covers the inherited graphic fields; the outline points are not described here and are bound
    // for scripts instead.
    tavrin::describeGraphicFields(graphics);
    auto polygonImage = registry.add<PolygonImage>("PolygonImage");
    tavrin::describeImageFields(polygonImage);
    registry.addDescribed<UICamera>("UICamera");
    registry.addDescribed<AutoCameraScale>("AutoCameraScale");
}
