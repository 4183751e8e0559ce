/*
 * Makes the query filter and the 2D colliders known to a script VM by binding script names to C++
 * members. The box, circle, polygon and edge colliders name Collider2D as their base and so list
 * just the fields that describe their own shape.
 */
#include "engine/physics2d/script_api.h"

#include "engine/physics2d/physics2d.h"
#include "engine/script/binding.h"

namespace tavrin::script {

void publishPhysics2DApi(Vm& vm) {
    using namespace physics2d;
    // The strings are the names that scripts use, so changing one breaks scripts, while the C++
    // type behind it can be renamed freely.
    Class<QueryFilter>(vm, "QueryFilter2D")
        .field("layerMask", &QueryFilter::layerMask)
        .field("includeTriggers", &QueryFilter::includeTriggers);
    Class<Collider2D, Component>(vm, "Collider2D")
        .field("offset", &Collider2D::offset)
        .field("isTrigger", &Collider2D::isTrigger)
        .field("friction", &Collider2D::friction)
        .field("bounciness", &Collider2D::bounciness)
        .method("OverlapPoint", &Collider2D::overlapPoint, args("point"));
    Class<BoxCollider2D, Collider2D>(vm, "BoxCollider2D").field("size", &BoxCollider2D::size);
    Class<CircleCollider2D, Collider2D>(vm, "CircleCollider2D")
        .field("radius", &CircleCollider2D::radius);
    Class<PolygonCollider2D, Collider2D>(vm, "PolygonCollider2D")
        .field("points", &PolygonCollider2D::points);
    Class<EdgeCollider2D, Collider2D>(vm, "EdgeCollider2D")
        .field("points", &EdgeCollider2D::points);
}

}  // namespace tavrin::script
