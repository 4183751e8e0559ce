#include "engine/physics2d/physics2d_script_api.h"

#include "engine/physics2d/physics2d.h"
#include "engine/script/binding.h"

namespace tavrin::script {

void registerPhysics2DScriptApi(Registry& registry) {
    using namespace physics2d;
    Class<QueryFilter>(registry, "QueryFilter2D")
        .doc("Which colliders an overlap query looks at")
        .field("layerMask", &QueryFilter::layerMask)
        .field("includeTriggers", &QueryFilter::includeTriggers);
    Class<Rigidbody2D, Component>(registry, "Rigidbody2D")
        .doc("A 2D body the simulation moves")
        .field("bodyType", &Rigidbody2D::bodyType)
        .field("mass", &Rigidbody2D::mass)
        .field("gravityScale", &Rigidbody2D::gravityScale)
        .field("linearDrag", &Rigidbody2D::linearDrag)
        .field("angularDrag", &Rigidbody2D::angularDrag)
        .field("freezeRotation", &Rigidbody2D::freezeRotation)
        .property("velocity", &Rigidbody2D::velocity, &Rigidbody2D::setVelocity)
        .property("position", &Rigidbody2D::position);
    Class<Collider2D, Component>(registry, "Collider2D")
        .doc("A 2D collider on its object's layer")
        .field("offset", &Collider2D::offset)
        .field("isTrigger", &Collider2D::isTrigger)
        .field("friction", &Collider2D::friction)
        .field("bounciness", &Collider2D::bounciness)
        .method("OverlapPoint", &Collider2D::overlapPoint, args("point"),
                doc("Whether the world point lies in the collider"));
    Class<BoxCollider2D, Collider2D>(registry, "BoxCollider2D")
        .doc("A box collider")
        .field("size", &BoxCollider2D::size);
    Class<CircleCollider2D, Collider2D>(registry, "CircleCollider2D")
        .doc("A circle collider")
        .field("radius", &CircleCollider2D::radius);
    Class<PolygonCollider2D, Collider2D>(registry, "PolygonCollider2D")
        .doc("A filled outline")
        .field("points", &PolygonCollider2D::points);
    Class<EdgeCollider2D, Collider2D>(registry, "EdgeCollider2D")
        .doc("An open line through points")
        .field("points", &EdgeCollider2D::points);
}

}  // namespace tavrin::script
