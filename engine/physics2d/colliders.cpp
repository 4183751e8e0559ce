// The physics components and the Box2D shapes built from colliders.
#include <algorithm>
#include <cmath>

#include "engine/base/polygon.h"
#include "engine/physics2d/internal/simulation.h"
#include "engine/physics2d/physics2d.h"
#include "engine/scene/registry.h"

namespace tavrin::physics2d {
namespace internal {
namespace {

// Box2D needs convex pieces of at most 8 points, with some length and area; thinner slivers
// are left out rather than handed to it.
void addConvex(std::span<const b2Vec2> points, BuiltShapes& out) {
    b2Vec2 kept[b2_maxPolygonVertices];
    int count = 0;
    // A point within b2_linearSlop of one already kept is dropped, so that repeated corners do not
    // count towards the limit of 8.
    for (const b2Vec2& p : points) {
        bool apart = true;
        for (int i = 0; i < count && apart; ++i)
            apart = b2DistanceSquared(p, kept[i]) > b2_linearSlop * b2_linearSlop;
        if (!apart) continue;
        // A ninth distinct point drops the whole piece; nothing is built from the first eight.
        if (count == b2_maxPolygonVertices) return;
        kept[count++] = p;
    }
    if (count < 3) return;
    float twiceArea = 0;
    // Shoelace sum, twice the signed area: a 1 by 1 square gives 2 or -2 depending on its winding,
    // hence the fabs below.
    for (int i = 0; i < count; ++i) twiceArea += b2Cross(kept[i], kept[(i + 1) % count]);
    if (std::fabs(twiceArea) < 2e-5f) return;
    b2PolygonShape shape;
    shape.Set(kept, count);
    out.polygons.push_back(shape);
}

// Hands a small convex outline over as one piece and splits anything else into triangles.
// Convexity and triangulation work on the local points, while the pieces are cut from the placed
// ones.
void addOutline(std::span<const Vector2> local, const Affine2& placement, BuiltShapes& out) {
    std::vector<b2Vec2> placed;
    placed.reserve(local.size());
    for (Vector2 p : local) placed.push_back(placement.apply(p));
    if (local.size() <= std::size_t(b2_maxPolygonVertices) && polygon::isConvex(local)) {
        addConvex(placed, out);
        return;
    }
    // The triangles are index triples into `local`; they fit `placed` as well because it holds the
    // same points in the same order. Each triangle passes addConvex's checks on its own, so one
    // sliver does not cost the others.
    for (const auto& t : polygon::triangulate(local)) {
        const b2Vec2 triangle[3] = {placed[t[0]], placed[t[1]], placed[t[2]]};
        addConvex(triangle, out);
    }
}

}  // namespace

// Appends to `out` without clearing it, so a caller that reuses the object clears it first.
// Degenerate input adds nothing, which means a collider may end up with no shapes at all.
void buildShapes(const ShapeSet& set, const Affine2& placement, BuiltShapes& out) {
    switch (set.kind) {
        case ShapeSet::Kind::Box: {
            // Size (2, 1) with offset (1, 0) gives corners from (0, -0.5) to (2, 0.5). The corners
            // are placed one by one, so rotation, uneven scale and mirroring in the placement all
            // carry over to the polygon.
            const Vector2 h = set.size * 0.5f, o = set.offset;
            const Vector2 corners[4] = {{o.x - h.x, o.y - h.y},
                                        {o.x + h.x, o.y - h.y},
                                        {o.x + h.x, o.y + h.y},
                                        {o.x - h.x, o.y + h.y}};
            const b2Vec2 placed[4] = {placement.apply(corners[0]), placement.apply(corners[1]),
                                      placement.apply(corners[2]), placement.apply(corners[3])};
            addConvex(placed, out);
            break;
        }
        case ShapeSet::Kind::Circle: {
            // (a, b) and (c, d) are the images of the unit axes, so their lengths are the scales
            // along x and y. A circle cannot become an ellipse here and takes the larger one:
            // scale (2, 3) turns radius 0.5 into 1.5.
            const float scale = std::max(std::hypot(placement.a, placement.b),
                                         std::hypot(placement.c, placement.d));
            const float radius = set.radius * scale;
            // Written as a negation so that a NaN radius is refused along with zero and negative
            // ones.
            if (!(radius > 0)) break;
            b2CircleShape circle;
            circle.m_p = placement.apply(set.offset);
            circle.m_radius = radius;
            out.circles.push_back(circle);
            break;
        }
        case ShapeSet::Kind::Polygon: {
            std::vector<Vector2> local;
            local.reserve(set.points.size());
            // The offset is added before the placement, so it scales and turns with the collider.
            for (Vector2 p : set.points) local.push_back(p + set.offset);
            addOutline(local, placement, out);
            break;
        }
        case ShapeSet::Kind::Edge:
            // An open chain: n points give at most n - 1 segments, and the last point is not
            // joined to the first. Starting at 1 makes an empty or single-point list build
            // nothing.
            for (std::size_t i = 1; i < set.points.size(); ++i) {
                const b2Vec2 a = placement.apply(set.points[i - 1] + set.offset);
                const b2Vec2 b = placement.apply(set.points[i] + set.offset);
                if (b2DistanceSquared(a, b) <= b2_linearSlop * b2_linearSlop) continue;
                b2EdgeShape edge;
                edge.SetTwoSided(a, b);
                out.edges.push_back(edge);
            }
            break;
    }
}

}  // namespace internal

using internal::Simulation;

// ---- Rigidbody2D ----

Rigidbody2D::~Rigidbody2D() {
    // removeBody() clears simulation_, so a body that was already disabled, or whose simulation is
    // gone, is not removed twice.
    if (simulation_) simulation_->removeBody(*this);
}

void Rigidbody2D::onEnable() {
    // Without a current simulation the component stays unsimulated: its accessors then work on the
    // transform and on the stored velocities.
    if (Simulation* simulation = Simulation::current()) simulation->addBody(*this);
}

void Rigidbody2D::onDisable() {
    if (simulation_) simulation_->removeBody(*this);
}

// While simulated this reads the Box2D body, so a change made directly on the transform shows up
// only after the next sync.
Vector2 Rigidbody2D::position() const {
    if (!body_) return internal::poseOf(transform()).position;
    return {body_->GetPosition().x, body_->GetPosition().y};
}

float Rigidbody2D::rotation() const {
    // Both sources are in radians. Box2D's angle keeps counting past a full turn, while the
    // transform's lies between -180 and 180 degrees.
    return (body_ ? body_->GetAngle() : internal::poseOf(transform()).angle) * kRad2Deg;
}

// velocity_ holds the value only while there is no body. addBody() starts the body with it and
// removeBody() copies the speed back, so it survives disabling and enabling.
Vector2 Rigidbody2D::velocity() const {
    if (!body_) return velocity_;
    return {body_->GetLinearVelocity().x, body_->GetLinearVelocity().y};
}

void Rigidbody2D::setVelocity(Vector2 v) {
    if (body_)
        body_->SetLinearVelocity(b2Vec2(v.x, v.y));
    else
        velocity_ = v;
}

float Rigidbody2D::angularVelocity() const {
    return body_ ? body_->GetAngularVelocity() * kRad2Deg : angularVelocity_;
}

// The stored value is in degrees per second and the body's in radians per second; addBody() and
// removeBody() convert between them.
void Rigidbody2D::setAngularVelocity(float degreesPerSecond) {
    if (body_)
        body_->SetAngularVelocity(degreesPerSecond * kDeg2Rad);
    else
        angularVelocity_ = degreesPerSecond;
}

void Rigidbody2D::addForce(Vector2 force, ForceMode mode) {
    // Unlike a velocity, a force on a body that is not simulated is dropped, not kept for later.
    if (!body_) return;
    if (mode == ForceMode::Impulse)
        body_->ApplyLinearImpulseToCenter(b2Vec2(force.x, force.y), true);
    else
        body_->ApplyForceToCenter(b2Vec2(force.x, force.y), true);
}

// For a simulated body this only records a target. The next step turns it into a velocity, so the
// body sweeps there and can meet others on the way; a second call before that step replaces the
// first.
void Rigidbody2D::movePosition(Vector2 target) {
    if (body_) {
        targetPosition_ = target;
        return;
    }
    // Not simulated: the move still happens, on the transform.
    const float z = transform().position().z;
    transform().setPosition({target.x, target.y, z});
}

void Rigidbody2D::moveBy(Vector2 delta) {
    // Builds on a pending target, so moves within one step add up: from (0, 0), two calls with (1,
    // 0) aim at (2, 0).
    movePosition((targetPosition_ ? *targetPosition_ : position()) + delta);
}

void Rigidbody2D::moveRotation(float degrees) {
    if (body_) {
        targetRotation_ = degrees;
        return;
    }
    // Turns by the difference about the world z axis, 60 degrees to get from 30 to 90, so a tilt
    // about the other axes is kept.
    const float turn = degrees - rotation();
    transform().setRotation(Quaternion::angleAxis(turn, {0, 0, 1}) * transform().rotation());
}

bool Rigidbody2D::isAwake() const {
    return body_ && body_->IsAwake();
}

void Rigidbody2D::wakeUp() {
    if (body_) body_->SetAwake(true);
}

// ---- Collider2D ----

Collider2D::~Collider2D() {
    if (simulation_) simulation_->removeCollider(*this);
}

void Collider2D::onEnable() {
    // Order of enabling does not matter: a collider enabled before its body is attached to it at a
    // later sync.
    if (Simulation* simulation = Simulation::current()) simulation->addCollider(*this);
}

void Collider2D::onDisable() {
    if (simulation_) simulation_->removeCollider(*this);
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
    if (!simulation_) return nullptr;
    // Brings the attachment up to date first, since a parent or body may have changed after the
    // last sync. The cast is needed because syncing updates the collider's cached Box2D state.
    simulation_->syncOne(const_cast<Collider2D&>(*this));
    return attached_;
}

// The union of the boxes of all fixtures, after a sync of this collider. An empty Bounds comes
// back when the collider is not registered or its shape built no fixtures.
Bounds Collider2D::bounds() const {
    if (!simulation_) return {};
    simulation_->syncOne(const_cast<Collider2D&>(*this));
    b2AABB box;
    bool any = false;
    for (const b2Fixture* f : fixtures_) {
        b2PolygonShape polygon;
        b2EdgeShape edge;
        // `polygon` and `edge` are storage that the returned reference may point into, so they
        // must live as long as `shape` is used.
        const b2Shape& shape = internal::exactShape(*f->GetShape(), polygon, edge);
        for (int i = 0; i < shape.GetChildCount(); ++i) {
            b2AABB child;
            shape.ComputeAABB(&child, f->GetBody()->GetTransform(), i);
            // The first box is assigned, not combined, because a default b2AABB holds no defined
            // corners.
            if (any)
                box.Combine(child);
            else
                box = child;
            any = true;
        }
    }
    if (!any) return {};
    const float z = transform().position().z;
    return Bounds::fromMinMax({box.lowerBound.x, box.lowerBound.y, z},
                              {box.upperBound.x, box.upperBound.y, z});
}

bool Collider2D::overlapPoint(Vector2 point) const {
    if (!simulation_) return false;
    simulation_->syncOne(const_cast<Collider2D&>(*this));
    const b2Vec2 p(point.x, point.y);
    // One fixture is enough. Edges have no interior, so Box2D's point test is false for them.
    return std::any_of(fixtures_.begin(), fixtures_.end(),
                       [&](const b2Fixture* f) { return f->TestPoint(p); });
}

int Collider2D::overlap(std::span<Collider2D*> results, const QueryFilter& filter) const {
    return simulation_ ? simulation_->queryCollider(*this, results, filter) : 0;
}

// Each describeShape() fills only the fields its kind uses. The rest keep the ShapeSet defaults,
// so they stay constant in the key that syncCollider() compares.
void BoxCollider2D::describeShape(internal::ShapeSet& shapes) const {
    shapes.kind = internal::ShapeSet::Kind::Box;
    shapes.offset = offset;
    shapes.size = size;
}

void CircleCollider2D::describeShape(internal::ShapeSet& shapes) const {
    shapes.kind = internal::ShapeSet::Kind::Circle;
    shapes.offset = offset;
    shapes.radius = radius;
}

void PolygonCollider2D::describeShape(internal::ShapeSet& shapes) const {
    shapes.kind = internal::ShapeSet::Kind::Polygon;
    shapes.offset = offset;
    // A view of the collider's own points, not a copy: they must not change while the ShapeSet is
    // in use.
    shapes.points = points;
}

void EdgeCollider2D::describeShape(internal::ShapeSet& shapes) const {
    shapes.kind = internal::ShapeSet::Kind::Edge;
    shapes.offset = offset;
    shapes.points = points;
}

// ---- registration ----

namespace {
// Registers the four fields that the collider types share and returns the builder, so that the
// caller can chain the field of its own type.
template <class T>
TypeBuilder<T> colliderType(ComponentRegistry& registry, std::string name) {
    auto type = registry.add<T>(std::move(name));
    type.template field<Vector2>("offset", &T::offset)
        .template field<bool>("isTrigger", &T::isTrigger)
        .template field<float>("friction", &T::friction)
        .template field<float>("bounciness", &T::bounciness);
    return type;
}
}  // namespace

// Only settings are registered; velocities and pending move targets are runtime state and are left
// out.
void registerPhysics2DTypes(ComponentRegistry& registry) {
    registry.add<Rigidbody2D>("Rigidbody2D")
        .field("bodyType", &Rigidbody2D::bodyType)
        .field("mass", &Rigidbody2D::mass)
        .field("gravityScale", &Rigidbody2D::gravityScale)
        .field("linearDrag", &Rigidbody2D::linearDrag)
        .field("angularDrag", &Rigidbody2D::angularDrag)
        .field("freezeRotation", &Rigidbody2D::freezeRotation);
    colliderType<BoxCollider2D>(registry, "BoxCollider2D").field("size", &BoxCollider2D::size);
    colliderType<CircleCollider2D>(registry, "CircleCollider2D")
        .field("radius", &CircleCollider2D::radius);
    colliderType<PolygonCollider2D>(registry, "PolygonCollider2D")
        .field("points", &PolygonCollider2D::points);
    colliderType<EdgeCollider2D>(registry, "EdgeCollider2D")
        .field("points", &EdgeCollider2D::points);
}

}  // namespace tavrin::physics2d
