/*
 * Registers four UI component classes for scripts, each with its engine base class as the second
 * template argument. The quoted names are the ones scripts use, so changing one breaks scripts,
 * while a C++ member can be renamed freely if its binding follows. The order of the four blocks
 * carries no data from one to the next; they share only the registry.
 */
#include "ui/UiScriptApi.h"

#include "engine/physics2d/physics2d.h"
#include "engine/script/binding.h"
#include "ui/AutoCameraScale.h"
#include "ui/CustomGraphics.h"
#include "ui/PolygonImage.h"
#include "ui/UICamera.h"

using namespace tavrin::script;

void registerUiScriptApi(Registry& registry) {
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
    // DontClear is bound with a setter alone, so a script can set it but not read it back, unlike
    // target and FillAmount.
    Class<UICamera, tavrin::Component>(registry, "UICamera")
        .doc("The UI camera: fits the UI to the screen and renders into a texture")
        .field("ClearBuffer", &UICamera::ClearBuffer)
        .property("target", &UICamera::target)
        .writeOnlyProperty("DontClear", &UICamera::setDontClear)
        .property("FillAmount", &UICamera::FillAmount);
    Class<AutoCameraScale, tavrin::Component>(registry, "AutoCameraScale")
        .doc("Keeps its object's scale proportional to the house camera's zoom")
        .field("initScale", &AutoCameraScale::initScale)
        .method("onCameraSizeChange", &AutoCameraScale::onCameraSizeChange, args("data"),
                doc("Applies a camera scale (the listener of CameraSizeChange)"));
}
