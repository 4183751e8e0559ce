/*
 * Describes the 2D physics types to the script registry, so that scripts can configure bodies and
 * colliders and push or move them. One function makes all the registrations: the plain value types
 * and enumerations first, then the body, then the collider base followed by its four shapes.
 * Fields are bound straight to the C++ members, and a script's write takes effect when the
 * simulation next compares them with what it last built. Properties go through accessor functions,
 * and those given a single accessor have no setter here.
 */
#include "engine/physics2d/physics2d_script_api.h"

#include "engine/physics2d/physics2d.h"
#include "engine/script/binding.h"

namespace tavrin::script {

using namespace physics2d;

void registerPhysics2DScriptApi(Registry& registry) {
    // The script name differs from the C++ one. The mask selects by layer bit: 8 (1 << 3) finds
    // only colliders on layer 3, and the default has all 32 bits set.
    Class<QueryFilter>(registry, "QueryFilter2D")
        .doc("Which colliders an overlap query looks at")
        .field("layerMask", &QueryFilter::layerMask)
        .field("includeTriggers", &QueryFilter::includeTriggers);
    // Extents are half the size: centre (2, 0) with extents (0.5, 0.5) spans (1.5, -0.5) to (2.5,
    // 0.5).
    Class<Bounds>(registry, "Bounds")
        .doc("An axis-aligned box by its centre and half-size")
        .field("center", &Bounds::center)
        .field("extents", &Bounds::extents)
        .property("size", &Bounds::size)
        .property("min", &Bounds::min)
        .property("max", &Bounds::max);

    enumeration<BodyType>(registry, "BodyType",
                          {{"Dynamic", BodyType::Dynamic},
                           {"Kinematic", BodyType::Kinematic},
                           {"Static", BodyType::Static}});
    enumeration<ForceMode>(registry, "ForceMode2D",
                           {{"Force", ForceMode::Force}, {"Impulse", ForceMode::Impulse}});
    // To make a body kinematic, scripts set bodyType, as isKinematic is derived from it. AddForce
    // states its default mode again because a member function pointer carries no default
    // arguments; keep it equal to the one in the class. Between two steps, two MoveBy calls of (1,
    // 0) move the body by 2, while a second MovePosition replaces the first.
    Class<Rigidbody2D, Component>(registry, "Rigidbody2D")
        .doc("A body the 2D physics moves: its colliders move with it")
        .field("bodyType", &Rigidbody2D::bodyType)
        .field("mass", &Rigidbody2D::mass)
        .field("gravityScale", &Rigidbody2D::gravityScale)
        .field("linearDrag", &Rigidbody2D::linearDrag)
        .field("angularDrag", &Rigidbody2D::angularDrag)
        .field("freezeRotation", &Rigidbody2D::freezeRotation)
        .property("isKinematic", &Rigidbody2D::isKinematic)
        .property("position", &Rigidbody2D::position)
        .property("rotation", &Rigidbody2D::rotation)
        .property("velocity", &Rigidbody2D::velocity, &Rigidbody2D::setVelocity)
        .property("angularVelocity", &Rigidbody2D::angularVelocity,
                  &Rigidbody2D::setAngularVelocity)
        .method("AddForce", &Rigidbody2D::addForce, args("force", "mode"),
                defaults(ForceMode::Force), doc("Pushes the body (a force, or an impulse)"))
        .method("MovePosition", &Rigidbody2D::movePosition, args("position"),
                doc("Moves the body there in the next physics step, sweeping"))
        .method("MoveBy", &Rigidbody2D::moveBy, args("delta"),
                doc("Moves the body by the delta in the next step; moves before it add up"))
        .method("MoveRotation", &Rigidbody2D::moveRotation, args("angle"),
                doc("Turns the body to the angle (degrees) in the next step"))
        .method("IsAwake", &Rigidbody2D::isAwake, doc("Whether the simulation moves it"))
        .method("WakeUp", &Rigidbody2D::wakeUp, doc("Lets the simulation move it again"));

    // The shapes below name this class as their base, so what they share is bound once here. The
    // bounds are computed by value from the current transform, and a disabled collider has none.
    Class<Collider2D, Component>(registry, "Collider2D")
        .doc("A 2D shape that touches others")
        .field("offset", &Collider2D::offset)
        .field("isTrigger", &Collider2D::isTrigger)
        .field("friction", &Collider2D::friction)
        .field("bounciness", &Collider2D::bounciness)
        .property("attachedRigidbody", &Collider2D::attachedRigidbody)
        .property("bounds", &Collider2D::bounds)
        .method("OverlapPoint", &Collider2D::overlapPoint, args("point"),
                doc("Whether the collider holds the world point"));
    Class<BoxCollider2D, Collider2D>(registry, "BoxCollider2D")
        .doc("A box collider")
        .field("size", &BoxCollider2D::size);
    Class<CircleCollider2D, Collider2D>(registry, "CircleCollider2D")
        .doc("A circle collider")
        .field("radius", &CircleCollider2D::radius);
    Class<PolygonCollider2D, Collider2D>(registry, "PolygonCollider2D")
        .doc("A filled outline collider")
        .field("points", &PolygonCollider2D::points);
    Class<EdgeCollider2D, Collider2D>(registry, "EdgeCollider2D")
        .doc("An open line collider")
        .field("points", &EdgeCollider2D::points);
}

}  // namespace tavrin::script
