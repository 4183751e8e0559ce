/*
 * Keeps a Box2D world and the scene's transforms in step with each other. A step pushes component
 * changes into Box2D, turns requested moves into velocities, advances the world, copies the
 * resulting poses back to the transforms and finally tells receivers which contacts began or
 * ended. Box2D's callbacks only adjust a count per collider pair, so receivers run after the world
 * has finished its step. The synced and built members remember what was last handed to Box2D, and
 * comparing against them decides what is updated.
 */
#include "engine/physics2d/physics2d.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/loop/loop.h"
#include "engine/physics2d/internal/simulation.h"

namespace tavrin::physics2d {
namespace internal {
namespace {

constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
// Allows for rounding in a placement recomputed from matrices at each sync. With an exact
// comparison, a collider merely riding on its body would have its fixtures rebuilt again and
// again.
constexpr float kPlacementTolerance = 1e-5f;

Vector2 toVector(b2Vec2 v) {
    return {v.x, v.y};
}

// The placement of a collider on its body: the body pose undone, then the collider's own
// world matrix (which carries its scale).
Affine2 placementOn(const Pose& body, const Transform& collider) {
    // m.m[0] and m.m[1] hold the collider's x and y axes, m.m[3] its position. For a body at (5,
    // 0) turned by 90 degrees and a collider at (5, 2), the difference (0, 2) turned back by 90
    // degrees gives (2, 0) on the body.
    const Matrix4x4 m = collider.localToWorldMatrix();
    const float c = std::cos(-body.angle), s = std::sin(-body.angle);
    auto rotate = [&](float x, float y) { return b2Vec2{c * x - s * y, s * x + c * y}; };
    const b2Vec2 xAxis = rotate(m.m[0][0], m.m[0][1]);
    const b2Vec2 yAxis = rotate(m.m[1][0], m.m[1][1]);
    const b2Vec2 t = rotate(m.m[3][0] - body.position.x, m.m[3][1] - body.position.y);
    return {xAxis.x, xAxis.y, yAxis.x, yAxis.y, t.x, t.y};
}

bool samePlacement(const Affine2& p, const std::array<float, 6>& built) {
    // The order must match the one in which syncCollider() fills builtPlacement_.
    const float now[6] = {p.a, p.b, p.c, p.d, p.tx, p.ty};
    for (int i = 0; i < 6; ++i)
        if (std::fabs(now[i] - built[i]) > kPlacementTolerance) return false;
    return true;
}

b2BodyType toBox2D(BodyType type) {
    switch (type) {
        case BodyType::Kinematic:
            return b2_kinematicBody;
        case BodyType::Static:
            return b2_staticBody;
        case BodyType::Dynamic:
            break;
    }
    return b2_dynamicBody;
}

template <class F>
void forEachReceiver(GameObject& object, F&& f) {
    // By index: a receiver may add components while it runs.
    const auto& components = object.components();
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component* c = components[i].get();
        // Checked right before each call, so a receiver that an earlier one disabled is passed
        // over.
        if (!c->isActiveAndEnabled()) continue;
        if (auto* receiver = dynamic_cast<ContactReceiver2D*>(c)) f(*receiver);
    }
}

// The same contact seen from the other collider: the two sides swap and the normal flips, while
// the points are world positions and stay as they are.
Contact2D mirrored(const Contact2D& c) {
    Contact2D out;
    out.collider = c.otherCollider;
    out.otherCollider = c.collider;
    out.rigidbody = c.otherRigidbody;
    out.otherRigidbody = c.rigidbody;
    out.normal = -c.normal;
    out.pointCount = c.pointCount;
    out.points = c.points;
    return out;
}

// The instance that components join when enabled. Each Physics2D remembers the one before it in
// previous_ and puts it back when destroyed.
Physics2D* currentPhysics = nullptr;

}  // namespace

// The angle is the direction in which the rotation takes the x axis, so it lies between -pi and
// pi: a transform turned by 270 degrees reads as -90.
Pose poseOf(const Transform& transform) {
    const Vector3 p = transform.position();
    const Vector3 xAxis = transform.rotation() * Vector3{1, 0, 0};
    return {{p.x, p.y}, std::atan2(xAxis.y, xAxis.x)};
}

// Every layer collides with every other until ignoreLayerCollision() clears bits. The world keeps
// plain pointers to this object as its listener and filter, so it has to stay at one address.
Simulation::Simulation(World& w) : scene(w), world(b2Vec2(0, -9.81f)) {
    std::fill(std::begin(collides), std::end(collides), kAllLayers);
    world.SetContactListener(this);
    world.SetContactFilter(this);
}

Simulation::~Simulation() {
    // Components outlive us: they become inert. The world frees every Box2D object.
    for (Collider2D* c : colliders) {
        c->simulation_ = nullptr;
        c->fixtures_.clear();
        c->ownBody_ = nullptr;
        c->attached_ = nullptr;
        c->resolved_ = false;
    }
    for (Rigidbody2D* b : bodies) {
        b->simulation_ = nullptr;
        b->body_ = nullptr;
    }
}

// ---- bodies and colliders joining and leaving ----

void Simulation::addBody(Rigidbody2D& rb) {
    // The Box2D body is created at once, from the present transform and fields. The synced copies
    // below record the same values, so the next syncBody() does not take them for changes.
    const Pose pose = poseOf(rb.transform());
    b2BodyDef def;
    def.type = toBox2D(rb.bodyType);
    def.position.Set(pose.position.x, pose.position.y);
    def.angle = pose.angle;
    def.linearVelocity.Set(rb.velocity_.x, rb.velocity_.y);
    def.angularVelocity = rb.angularVelocity_ * kDeg2Rad;
    def.gravityScale = rb.gravityScale;
    def.linearDamping = rb.linearDrag;
    def.angularDamping = rb.angularDrag;
    def.fixedRotation = rb.freezeRotation;
    rb.body_ = world.CreateBody(&def);
    rb.simulation_ = this;
    rb.syncedPosition_ = pose.position;
    rb.syncedAngle_ = pose.angle;
    rb.syncedType_ = rb.bodyType;
    rb.syncedGravity_ = rb.gravityScale;
    rb.syncedLinearDrag_ = rb.linearDrag;
    rb.syncedAngularDrag_ = rb.angularDrag;
    rb.syncedFreeze_ = rb.freezeRotation;
    // The body has no fixtures yet; its mass is set by applyMass() after the colliders have been
    // synced.
    rb.massDirty_ = true;
    bodies.push_back(&rb);
    // Makes every collider look for its body again at the next sync, since this one may now be the
    // nearest for colliders on child objects.
    ++bodyGeneration;
}

void Simulation::removeBody(Rigidbody2D& rb) {
    // Its colliders lose their fixtures first; they find their new place at the next sync.
    for (Collider2D* c : colliders)
        if (c->attached_ == &rb) {
            // Destroying the body would free these fixtures too and leave the colliders with
            // dangling pointers.
            destroyFixtures(*c);
            c->resolved_ = false;
        }
    // Read before the body is destroyed, so that enabling the component again resumes with the
    // same speed.
    const b2Vec2 v = rb.body_->GetLinearVelocity();
    rb.velocity_ = toVector(v);
    rb.angularVelocity_ = rb.body_->GetAngularVelocity() * kRad2Deg;
    world.DestroyBody(rb.body_);
    rb.body_ = nullptr;
    rb.simulation_ = nullptr;
    rb.targetPosition_.reset();
    rb.targetRotation_.reset();
    std::erase(bodies, &rb);
    for (Collider2D* c : colliders)
        if (c->attached_ == &rb) c->attached_ = nullptr;
    ++bodyGeneration;
}

// Only registers the collider; its fixtures appear at the next sync, when its body and shape are
// worked out.
void Simulation::addCollider(Collider2D& c) {
    c.simulation_ = this;
    c.resolved_ = false;
    colliders.push_back(&c);
}

void Simulation::removeCollider(Collider2D& c) {
    // Must come before attached_ is cleared, because it marks the attached body's mass as out of
    // date.
    destroyFixtures(c);
    c.simulation_ = nullptr;
    c.attached_ = nullptr;
    c.resolved_ = false;
    std::erase(colliders, &c);
}

// A collider's fixtures sit either on a static body of its own, which takes them along when
// destroyed, or on a rigid body shared with other colliders, where they are removed one by one.
void Simulation::destroyFixtures(Collider2D& c) {
    // Box2D reports the end of every touching contact from here; we only count it.
    if (c.ownBody_) {
        world.DestroyBody(c.ownBody_);
        c.ownBody_ = nullptr;
    } else if (!c.fixtures_.empty()) {
        b2Body* body = c.fixtures_.front()->GetBody();
        for (b2Fixture* f : c.fixtures_) body->DestroyFixture(f);
        if (c.attached_) c.attached_->massDirty_ = true;
    }
    c.fixtures_.clear();
    // A key built by syncCollider() has at least nine entries, so an empty one never matches and
    // the next sync rebuilds the fixtures.
    c.builtShape_.clear();
}

// Finds the nearest simulated body on the collider's object or its ancestors. A Rigidbody2D
// without a Box2D body, such as a disabled one, is passed over and the search goes on upwards.
Rigidbody2D* Simulation::resolveBody(Collider2D& c) {
    for (Transform* t = &c.transform(); t; t = t->parent())
        if (auto* rb = t->gameObject().getComponent<Rigidbody2D>(); rb && rb->body_) return rb;
    return nullptr;
}

// ---- following the scene ----

void Simulation::sync() {
    // The order matters: collider placements are measured from the body poses synced first, and
    // the masses come last because rebuilding a collider changes the mass of its body.
    for (Rigidbody2D* rb : bodies) syncBody(*rb);
    for (Collider2D* c : colliders) syncCollider(*c);
    for (Rigidbody2D* rb : bodies)
        if (rb->massDirty_) applyMass(*rb);
}

Simulation* Simulation::current() {
    Physics2D* physics = currentPhysics;
    return physics ? physics->simulation_.get() : nullptr;
}

void Simulation::refilterAll() {
    // Existing contacts are filtered again at the next step.
    for (Collider2D* c : colliders)
        for (b2Fixture* f : c->fixtures_) f->Refilter();
}

void Simulation::syncOne(Collider2D& c) {
    // Resolved afresh, since attached_ may be out of date until syncCollider() has run. The body
    // is synced first for the same reason as in sync().
    Rigidbody2D* rb = resolveBody(c);
    if (rb) syncBody(*rb);
    syncCollider(c);
    if (rb && rb->massDirty_) applyMass(*rb);
}

void Simulation::syncBody(Rigidbody2D& rb) {
    b2Body& body = *rb.body_;
    const Pose pose = poseOf(rb.transform());
    // Exact comparison works because the synced pose was itself read from the transform through
    // poseOf(), so an untouched transform gives the same numbers.
    if (pose.position != rb.syncedPosition_ || pose.angle != rb.syncedAngle_) {
        // Moved from outside: the body jumps there.
        body.SetTransform(b2Vec2(pose.position.x, pose.position.y), pose.angle);
        body.SetAwake(true);
        rb.syncedPosition_ = pose.position;
        rb.syncedAngle_ = pose.angle;
    }
    if (rb.bodyType != rb.syncedType_) {
        body.SetType(toBox2D(rb.bodyType));
        rb.syncedType_ = rb.bodyType;
        // Box2D recomputes the mass from the fixtures on a change of type, and again on a change
        // of fixed rotation below, so ours has to be applied again.
        rb.massDirty_ = true;
    }
    if (rb.gravityScale != rb.syncedGravity_) {
        body.SetGravityScale(rb.gravityScale);
        rb.syncedGravity_ = rb.gravityScale;
    }
    if (rb.linearDrag != rb.syncedLinearDrag_) {
        body.SetLinearDamping(rb.linearDrag);
        rb.syncedLinearDrag_ = rb.linearDrag;
    }
    if (rb.angularDrag != rb.syncedAngularDrag_) {
        body.SetAngularDamping(rb.angularDrag);
        rb.syncedAngularDrag_ = rb.angularDrag;
    }
    if (rb.freezeRotation != rb.syncedFreeze_) {
        body.SetFixedRotation(rb.freezeRotation);
        rb.syncedFreeze_ = rb.freezeRotation;
        rb.massDirty_ = true;
    }
    if (rb.mass != rb.syncedMass_) rb.massDirty_ = true;
}

void Simulation::applyMass(Rigidbody2D& rb) {
    // Box2D gives mass by area; we keep its centre and shape of inertia but scale to `mass`.
    b2Body& body = *rb.body_;
    // Fixtures have density 1, so the mass Box2D computes here equals their area. A centred 2 by 1
    // box has mass 2 and inertia 0.833; for a wanted mass of 6 the ratio is 3 and the inertia
    // becomes 2.5.
    body.ResetMassData();
    if (body.GetType() == b2_dynamicBody) {
        b2MassData data;
        body.GetMassData(&data);
        // A dynamic body needs a positive mass, so zero and negative values become 1e-4.
        const float mass = std::max(rb.mass, 1e-4f);
        // Without any area, as with edges alone, there is nothing to scale by, and the division
        // would be by zero.
        if (data.mass > 0) {
            const float ratio = mass / data.mass;
            // I is about the body origin; scale its part about the centre only.
            const float centreInertia = data.I - data.mass * b2Dot(data.center, data.center);
            data.I = centreInertia * ratio + mass * b2Dot(data.center, data.center);
        }
        data.mass = mass;
        body.SetMassData(&data);
    }
    // Stores the field as it is, not the clamped value; otherwise a mass of 0 would look changed
    // at every sync.
    rb.syncedMass_ = rb.mass;
    rb.massDirty_ = false;
}

void Simulation::syncCollider(Collider2D& c) {
    // The search for a body is repeated only when the set of bodies or the direct parent has
    // changed.
    if (!c.resolved_ || c.resolvedGeneration_ != bodyGeneration ||
        c.resolvedParent_ != c.transform().parent()) {
        Rigidbody2D* target = resolveBody(c);
        // Fixtures cannot move from one body to another, so a change of body discards them. This
        // also drops the collider's own static body once it gains a rigid one.
        if (target != c.attached_ || (!target && !c.ownBody_)) destroyFixtures(c);
        c.attached_ = target;
        c.resolved_ = true;
        c.resolvedGeneration_ = bodyGeneration;
        c.resolvedParent_ = c.transform().parent();
    }

    Pose bodyPose;
    b2Body* body;
    if (c.attached_) {
        body = c.attached_->body_;
        // Uses the pose stored by syncBody(), which must have run for this body beforehand.
        bodyPose = {c.attached_->syncedPosition_, c.attached_->syncedAngle_};
    } else {
        bodyPose = poseOf(c.transform());
        // A collider without a rigid body gets a static one of its own. It follows the collider's
        // pose, so moving the collider leaves the placement unchanged and needs no new fixtures.
        if (!c.ownBody_) {
            b2BodyDef def;
            def.type = b2_staticBody;
            def.position.Set(bodyPose.position.x, bodyPose.position.y);
            def.angle = bodyPose.angle;
            c.ownBody_ = world.CreateBody(&def);
        } else if (toVector(c.ownBody_->GetPosition()) != bodyPose.position ||
                   c.ownBody_->GetAngle() != bodyPose.angle) {
            c.ownBody_->SetTransform(b2Vec2(bodyPose.position.x, bodyPose.position.y),
                                     bodyPose.angle);
        }
        body = c.ownBody_;
    }

    ShapeSet set;
    c.describeShape(set);
    // The key holds the values that decide how fixtures are built, nine numbers and two more per
    // point, so a triangle gives 15. Comparing it with the last one catches an edit to any of
    // these fields without the component having to report it.
    shapeKey.clear();
    shapeKey.insert(shapeKey.end(),
                    {float(set.kind), set.offset.x, set.offset.y, set.size.x, set.size.y,
                     set.radius, c.isTrigger ? 1.0f : 0.0f, c.friction, c.bounciness});
    for (Vector2 p : set.points) shapeKey.insert(shapeKey.end(), {p.x, p.y});
    const Affine2 placement = placementOn(bodyPose, c.transform());
    const int layer = c.gameObject().layer();

    if (shapeKey != c.builtShape_ || !samePlacement(placement, c.builtPlacement_)) {
        if (!c.fixtures_.empty()) {
            // They are on this same `body`: had the collider changed bodies, destroyFixtures()
            // would have emptied the list above.
            for (b2Fixture* f : c.fixtures_) body->DestroyFixture(f);
            c.fixtures_.clear();
        }
        built.clear();
        buildShapes(set, placement, built);
        b2FixtureDef def;
        def.density = 1;
        def.friction = c.friction;
        def.restitution = c.bounciness;
        def.isSensor = c.isTrigger;
        def.userData.pointer = reinterpret_cast<std::uintptr_t>(&c);
        c.builtLayer_ = layer;  // the filter reads it as the fixtures are created
        built.forEach([&](const b2Shape& shape) {
            def.shape = &shape;
            c.fixtures_.push_back(body->CreateFixture(&def));
        });
        // Swapping keeps the memory of both vectors in use; the scratch one is cleared at the next
        // call.
        c.builtShape_.swap(shapeKey);
        c.builtPlacement_ = {placement.a, placement.b,  placement.c,
                             placement.d, placement.tx, placement.ty};
        if (c.attached_) c.attached_->massDirty_ = true;
    } else if (layer != c.builtLayer_) {
        // A layer only affects filtering, so the fixtures stay. The new value is stored first
        // because ShouldCollide() reads it when the contacts are filtered again.
        c.builtLayer_ = layer;
        for (b2Fixture* f : c.fixtures_) f->Refilter();
    }
}

// ---- the step ----

void Simulation::step() {
    sync();
    const float dt = Loop::kFixedDelta;
    struct Saved {
        Rigidbody2D* rb;
        b2Vec2 velocity;
        float angularVelocity;
    };
    std::vector<Saved> moved;
    for (Rigidbody2D* rb : bodies) {
        if (!rb->targetPosition_ && !rb->targetRotation_) continue;
        b2Body& body = *rb->body_;
        // The velocities are set aside because the move borrows them for one step; restoring them
        // afterwards keeps the move from leaving speed behind.
        moved.push_back({rb, body.GetLinearVelocity(), body.GetAngularVelocity()});
        if (rb->targetPosition_) {
            const b2Vec2 target(rb->targetPosition_->x, rb->targetPosition_->y);
            // The speed that covers the gap in exactly one step: if dt were 0.02, a gap of 1 would
            // give 50.
            body.SetLinearVelocity((1.0f / dt) * (target - body.GetPosition()));
        }
        // The angle is compared as it stands, without taking the shorter way round: from 10 to 350
        // degrees the body sweeps 340.
        if (rb->targetRotation_)
            body.SetAngularVelocity((*rb->targetRotation_ * kDeg2Rad - body.GetAngle()) / dt);
        // A sleeping body would be skipped by the step and not move.
        body.SetAwake(true);
    }

    world.Step(dt, kVelocityIterations, kPositionIterations);

    for (const Saved& s : moved) {
        Rigidbody2D& rb = *s.rb;
        if (!rb.body_) continue;
        b2Body& body = *rb.body_;
        // Dynamic bodies stop here and keep whatever position the step gave them, so an obstacle
        // can hold them short of the target.
        body.SetLinearVelocity(s.velocity);
        body.SetAngularVelocity(s.angularVelocity);
        if (body.GetType() == b2_kinematicBody) {
            // Nothing stops a kinematic body: it lands on its target, whatever Box2D's
            // limit on one step's travel and its rounding made of the sweep.
            const b2Vec2 position = rb.targetPosition_
                                        ? b2Vec2(rb.targetPosition_->x, rb.targetPosition_->y)
                                        : body.GetPosition();
            const float angle =
                rb.targetRotation_ ? *rb.targetRotation_ * kDeg2Rad : body.GetAngle();
            body.SetTransform(position, angle);
        }
        // Cleared only now, since the kinematic case above still reads both targets. Each request
        // thus lasts for a single step.
        rb.targetPosition_.reset();
        rb.targetRotation_.reset();
    }

    // Moved bodies carry their transforms.
    for (Rigidbody2D* rb : bodies) {
        b2Body& body = *rb->body_;
        if (body.GetType() == b2_staticBody) continue;
        const Vector2 position = toVector(body.GetPosition());
        const float angle = body.GetAngle();
        // Bodies that did not move, such as sleeping ones, leave their transforms untouched.
        if (position == rb->syncedPosition_ && angle == rb->syncedAngle_) continue;
        Transform& t = rb->transform();
        const Vector3 old = t.position();
        t.setPosition({position.x, position.y, old.z});
        // Turning by the difference, instead of setting an angle, keeps any tilt about the other
        // axes, just as the old z is kept above.
        const float turn = angle - poseOf(t).angle;
        if (turn != 0)
            t.setRotation(Quaternion::angleAxis(turn * kRad2Deg, {0, 0, 1}) * t.rotation());
        // What the transform now reads, so that only later changes count as moves.
        const Pose now = poseOf(t);
        rb->syncedPosition_ = now.position;
        rb->syncedAngle_ = now.angle;
    }

    // Runs after the transforms are written, so receivers see where this step has put the bodies.
    deliver();
}

// ---- contacts ----

void Simulation::BeginContact(b2Contact* contact) {
    count(contact, +1);
}

void Simulation::EndContact(b2Contact* contact) {
    count(contact, -1);
}

bool Simulation::ShouldCollide(b2Fixture* a, b2Fixture* b) {
    // Uses the layer recorded with the fixtures, not the object's present one. A layer outside the
    // table collides with everything. Looking at one row is enough because ignoreLayerCollision()
    // writes both directions.
    const int la = colliderOf(a)->builtLayer_, lb = colliderOf(b)->builtLayer_;
    if (la < 0 || la >= kLayerCount || lb < 0 || lb >= kLayerCount) return true;
    return (collides[la] >> lb) & 1u;
}

// A collider may have several fixtures, so a pair touches as long as its count is above 0: two
// pieces landing take it from 0 to 2, and one lifting off leaves 1. The key puts the smaller id
// first, so the order in which Box2D names the fixtures does not matter.
void Simulation::count(b2Contact* contact, int delta) {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    Collider2D* ca = colliderOf(fa);
    Collider2D* cb = colliderOf(fb);
    const bool trigger = fa->IsSensor() || fb->IsSensor();
    const bool aFirst = ca->instanceId() < cb->instanceId();
    const PairKey key{aFirst ? ca->instanceId() : cb->instanceId(),
                      aFirst ? cb->instanceId() : ca->instanceId(), trigger};
    auto [it, added] = pairs.try_emplace(key);
    Pair& pair = it->second;
    if (added) {
        Collider2D* first = aFirst ? ca : cb;
        Collider2D* second = aFirst ? cb : ca;
        pair.first.collider = first;
        pair.first.otherCollider = second;
        // Noted when the pair is first seen, so that the message about its end names the same
        // bodies.
        pair.first.rigidbody = first->attached_;
        pair.first.otherRigidbody = second->attached_;
    }
    // The normal and points come from the first fixture pair to touch; further pieces only raise
    // the count. Sensors have no manifold to read.
    if (delta > 0 && pair.touching == 0 && !trigger) {
        b2WorldManifold manifold;
        contact->GetWorldManifold(&manifold);
        const int points = contact->GetManifold()->pointCount;
        // Box2D's normal runs from fixture A to B; ours from the other collider to this one.
        const Vector2 normal = toVector(manifold.normal);
        pair.first.normal = aFirst ? -normal : normal;
        pair.first.pointCount = points;
        for (int i = 0; i < points; ++i) pair.first.points[i] = toVector(manifold.points[i]);
    }
    pair.touching += delta;
    // A pair is listed once however often its count changes before delivery, in the order of its
    // first change.
    if (!pair.queued) {
        pair.queued = true;
        changed.push_back(key);
    }
}

void Simulation::deliver() {
    // Contacts that receivers begin or end land in the next step's list.
    std::vector<PairKey> now;
    now.swap(changed);
    for (const PairKey& key : now) {
        auto it = pairs.find(key);
        if (it == pairs.end()) continue;
        Pair& pair = it->second;
        pair.queued = false;
        const bool touching = pair.touching > 0;
        // Only the net result counts: a pair that touched and parted between two deliveries is
        // dropped without a word, and one that parted and touched again sends nothing.
        if (touching == pair.delivered) {
            if (!touching) pairs.erase(it);
            continue;
        }
        pair.delivered = touching;
        // A copy, because the entry is erased below when the contact has ended and the receivers
        // are told after that.
        Contact2D first = pair.first;
        if (!touching) {
            first.normal = {};
            first.pointCount = 0;
            pairs.erase(it);
        }
        const Contact2D second = mirrored(first);
        const Contact2D* sides[2] = {&first, &second};
        for (const Contact2D* side : sides) {
            Collider2D* own = side->collider.get();
            // A side whose collider handle reads null is passed over; the other side is still
            // told.
            if (!own) continue;
            auto send = [&, side](ContactReceiver2D& r) {
                // An exception from one receiver is reported to the world, and the remaining
                // receivers are still called.
                try {
                    if (key.trigger)
                        touching ? r.onTriggerEnter2D(*side) : r.onTriggerExit2D(*side);
                    else
                        touching ? r.onCollisionEnter2D(*side) : r.onCollisionExit2D(*side);
                } catch (...) {
                    scene.reportError(std::current_exception());
                }
            };
            GameObject& object = own->gameObject();
            forEachReceiver(object, send);
            // The rigid body's object hears about contacts of its child colliders too. The
            // comparison keeps an object that holds both from being told twice.
            if (Rigidbody2D* rb = side->rigidbody.get(); rb && &rb->gameObject() != &object)
                forEachReceiver(rb->gameObject(), send);
        }
    }
}

}  // namespace internal

// ---- Physics2D ----

using internal::Simulation;

Physics2D::Physics2D(Loop& loop)
    : simulation_(std::make_shared<Simulation>(loop.world())), previous_(internal::currentPhysics) {
    // The hook holds only a weak reference: once this Physics2D is gone it does nothing, and while
    // a step runs the locked pointer keeps the simulation alive.
    loop.addFixedStepHook([weak = std::weak_ptr<Simulation>(simulation_)] {
        if (auto simulation = weak.lock()) simulation->step();
    });
    internal::currentPhysics = this;
}

Physics2D::~Physics2D() {
    // Only the current instance hands back to its predecessor; destroying another one leaves the
    // current one in place.
    if (internal::currentPhysics == this) internal::currentPhysics = previous_;
}

Physics2D& Physics2D::current() {
    if (!internal::currentPhysics) throw std::logic_error("no 2D physics simulation exists");
    return *internal::currentPhysics;
}

Physics2D* Physics2D::currentOrNull() {
    return internal::currentPhysics;
}

Vector2 Physics2D::gravity() const {
    const b2Vec2 g = simulation_->world.GetGravity();
    return {g.x, g.y};
}

void Physics2D::setGravity(Vector2 gravity) {
    simulation_->world.SetGravity(b2Vec2(gravity.x, gravity.y));
}

void Physics2D::ignoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount)
        throw std::out_of_range("layers run from 0 to 31");
    // Bit y of row x says whether the two layers collide. Ignoring 2 and 5 clears bit 5 of row 2
    // and bit 2 of row 5, which keeps the table symmetric as ShouldCollide() needs.
    auto set = [&](int x, int y) {
        if (ignore)
            simulation_->collides[x] &= ~(1u << y);
        else
            simulation_->collides[x] |= 1u << y;
    };
    set(a, b);
    set(b, a);
    // After the table is written, so that contacts that already exist follow the new rule as well.
    simulation_->refilterAll();
}

bool Physics2D::getIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount)
        throw std::out_of_range("layers run from 0 to 31");
    return !((simulation_->collides[a] >> b) & 1u);
}

int Physics2D::bodyCount() const {
    // Counts Box2D bodies, so the static ones made for colliders without a rigid body are
    // included.
    return simulation_->world.GetBodyCount();
}

void Physics2D::step() {
    simulation_->step();
}

void Physics2D::syncTransforms() {
    simulation_->sync();
}

int Physics2D::overlapPoint(Vector2 point, std::span<Collider2D*> results,
                            const QueryFilter& filter) {
    // Brings in scene changes made since the last step, so the answer matches the transforms as
    // they are now.
    simulation_->sync();
    return simulation_->queryPoint(point, results, filter);
}

int Physics2D::overlapBox(Vector2 center, Vector2 size, float angle, std::span<Collider2D*> results,
                          const QueryFilter& filter) {
    internal::ShapeSet set;
    set.kind = internal::ShapeSet::Kind::Box;
    set.size = size;
    const float c = std::cos(angle * kDeg2Rad), s = std::sin(angle * kDeg2Rad);
    // The placement's axes are (c, s) and (-s, c), a turn by `angle` about the centre. At 90
    // degrees the corner (1, 0.5) of a 2 by 1 box lands at centre + (-0.5, 1).
    return simulation_->queryShape(set, {c, s, -s, c, center.x, center.y}, results, filter);
}

int Physics2D::overlapCircle(Vector2 center, float radius, std::span<Collider2D*> results,
                             const QueryFilter& filter) {
    internal::ShapeSet set;
    set.kind = internal::ShapeSet::Kind::Circle;
    set.offset = center;
    set.radius = radius;
    // The identity placement: the centre is passed as the offset and is already in world units, as
    // are the points of overlapPolygon().
    return simulation_->queryShape(set, {}, results, filter);
}

int Physics2D::overlapPolygon(std::span<const Vector2> outline, std::span<Collider2D*> results,
                              const QueryFilter& filter) {
    internal::ShapeSet set;
    set.kind = internal::ShapeSet::Kind::Polygon;
    set.points = outline;
    return simulation_->queryShape(set, {}, results, filter);
}

int Physics2D::overlapCollider(const Collider2D& collider, std::span<Collider2D*> results,
                               const QueryFilter& filter) {
    // A collider that is not in a simulation finds nothing and returns 0.
    return collider.overlap(results, filter);
}

}  // namespace tavrin::physics2d
