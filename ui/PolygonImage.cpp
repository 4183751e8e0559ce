#include "ui/PolygonImage.h"

#include "engine/base/polygon.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

using namespace tavrin;
using physics2d::PolygonCollider2D;

PolygonCollider2D* PolygonImage::Polygon() {
    if (!areaPolygon_)
        areaPolygon_ = Handle<PolygonCollider2D>(gameObject().getComponent<PolygonCollider2D>());
    return areaPolygon_.get();
}

bool PolygonImage::raycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) {
    const PolygonCollider2D* polygon = Polygon();
    if (!polygon) return Image::raycastLocationValid(screenPoint, eventCamera);
    if (!polygon->isActiveAndEnabled()) return false;
    // Where the touch meets the object's plane: through the camera, or straight into the
    // screen for an overlay.
    Vector2 local;
    return screenPointToLocal(rectTransform(), screenPoint, eventCamera, local) &&
           polygon::contains(polygon->points, local - polygon->offset);
}
