#pragma once
// 2D physics on Box2D. Rigid bodies and colliders are scene components; `Physics2D` is the
// simulation they join when they are enabled (the current one at that moment).
//
// Each fixed step of the loop (after the components' fixedUpdate) the simulation follows the
// transforms and fields that changed since the last step, steps by the fixed delta, writes the
// moved bodies back to their transforms and then delivers the contacts that began or ended:
// to the components of the colliders' objects (and of their bodies' objects) that derive from
// `ContactReceiver2D`. Nothing is called back while Box2D is inside its step, so a receiver
// may destroy, move or enable anything. Box2D finds contacts as a step begins: bodies that
// come to touch or part in one step begin or end their contact in the next.
//
// A collider belongs to the nearest rigid body on its object or an ancestor; without one it
// stands alone as a static collider. Its layer is its object's layer; two colliders touch only
// when their layers collide in the matrix. Queries return the total number of colliders found
// and fill the caller's buffer with as many as fit.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/base/math.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

class b2Body;
class b2Fixture;

namespace tavrin {
class ComponentRegistry;
class Loop;
}  // namespace tavrin

namespace tavrin::physics2d {

class Collider2D;
class Rigidbody2D;
namespace internal {
struct Simulation;
struct ShapeSet;
}  // namespace internal

constexpr int kLayerCount = 32;
constexpr std::uint32_t kAllLayers = 0xffffffffu;

// What a query looks at: colliders whose object's layer bit is in the mask.
struct QueryFilter {
    std::uint32_t layerMask = kAllLayers;
    bool includeTriggers = true;
};

// One side's view of a contact between two colliders.
struct Contact2D {
    Handle<Collider2D> collider;  // the receiver's own
    Handle<Collider2D> otherCollider;
    Handle<Rigidbody2D> rigidbody, otherRigidbody;  // none for a static collider
    // At the start of a collision: the normal from the other collider towards this one and
    // up to two touching points. Triggers and exits have none.
    Vector2 normal{};
    int pointCount = 0;
    std::array<Vector2, 2> points{};
};

// Derive a component from this to hear about the contacts of the colliders of its object.
// Only active and enabled components are called. After a collider is disabled or destroyed,
// its exits are delivered after the next step (the collider handle then may read none).
class ContactReceiver2D {
public:
    virtual ~ContactReceiver2D() = default;
    virtual void onCollisionEnter2D(const Contact2D&) {}
    virtual void onCollisionExit2D(const Contact2D&) {}
    virtual void onTriggerEnter2D(const Contact2D&) {}
    virtual void onTriggerExit2D(const Contact2D&) {}
};

class Physics2D {
public:
    // Steps in `loop`'s fixed phase for as long as both live.
    explicit Physics2D(Loop& loop);
    ~Physics2D();
    Physics2D(const Physics2D&) = delete;
    Physics2D& operator=(const Physics2D&) = delete;

    // The most recently constructed live simulation.
    static Physics2D& current();
    static Physics2D* currentOrNull();

    Vector2 gravity() const;
    void setGravity(Vector2 gravity);  // (0, -9.81) at first

    // Every pair of layers collides at first.
    void ignoreLayerCollision(int layerA, int layerB, bool ignore = true);
    bool getIgnoreLayerCollision(int layerA, int layerB) const;

    // One fixed step (the loop calls it).
    void step();
    // Brings bodies and colliders up to date with their transforms and fields. Queries do it
    // themselves.
    void syncTransforms();

    // The colliders that contain the point, overlap the box (`angle` in degrees around its
    // centre), the circle, the polygon (any simple outline) or the collider (itself excluded).
    int overlapPoint(Vector2 point, std::span<Collider2D*> results, const QueryFilter& filter = {});
    int overlapBox(Vector2 center, Vector2 size, float angle, std::span<Collider2D*> results,
                   const QueryFilter& filter = {});
    int overlapCircle(Vector2 center, float radius, std::span<Collider2D*> results,
                      const QueryFilter& filter = {});
    int overlapPolygon(std::span<const Vector2> outline, std::span<Collider2D*> results,
                       const QueryFilter& filter = {});
    int overlapCollider(const Collider2D& collider, std::span<Collider2D*> results,
                        const QueryFilter& filter = {});

    // Box2D bodies in the simulation: one per rigid body and per collider without one.
    int bodyCount() const;

private:
    friend struct internal::Simulation;
    std::shared_ptr<internal::Simulation> simulation_;
    Physics2D* previous_;
};

// The values are the ones scene files use.
enum class BodyType { Dynamic = 0, Kinematic = 1, Static = 2 };
enum class ForceMode { Force = 0, Impulse = 1 };

class Rigidbody2D : public Component {
public:
    BodyType bodyType = BodyType::Dynamic;
    float mass = 1;
    float gravityScale = 1;
    float linearDrag = 0;
    float angularDrag = 0.05f;
    bool freezeRotation = false;

    ~Rigidbody2D() override;

    bool isKinematic() const { return bodyType == BodyType::Kinematic; }
    // Where the simulation has the body (the transform's place while it is not simulated).
    Vector2 position() const;
    float rotation() const;  // degrees

    Vector2 velocity() const;
    void setVelocity(Vector2 velocity);
    float angularVelocity() const;  // degrees per second
    void setAngularVelocity(float degreesPerSecond);
    void addForce(Vector2 force, ForceMode mode = ForceMode::Force);

    // Moves the body to `target` in the next step, sweeping through what lies between (a
    // kinematic body lands exactly on it). Until that step, later calls replace the target.
    void movePosition(Vector2 target);
    // Moves by `delta` from where the next step will put the body: two calls between steps add.
    void moveBy(Vector2 delta);
    void moveRotation(float degrees);

    bool isAwake() const;
    void wakeUp();

    void onEnable() override;
    void onDisable() override;

private:
    friend struct internal::Simulation;
    internal::Simulation* simulation_ = nullptr;
    b2Body* body_ = nullptr;
    // Set before the body exists, applied when it does.
    Vector2 velocity_{};
    float angularVelocity_ = 0;
    // The pending move of the next step.
    std::optional<Vector2> targetPosition_;
    std::optional<float> targetRotation_;
    // What the body was last given, to see what changed.
    Vector2 syncedPosition_{};
    float syncedAngle_ = 0;
    BodyType syncedType_ = BodyType::Dynamic;
    float syncedMass_ = 0, syncedGravity_ = 0, syncedLinearDrag_ = 0, syncedAngularDrag_ = 0;
    bool syncedFreeze_ = false;
    bool massDirty_ = true;
};

class Collider2D : public Component {
public:
    Vector2 offset{};
    bool isTrigger = false;
    float friction = 0.4f;
    float bounciness = 0;

    ~Collider2D() override;

    // The body this collider moves with, or nullptr for a static collider.
    Rigidbody2D* attachedRigidbody() const;
    // The world-space box around the collider as of its transform now; none while disabled.
    Bounds bounds() const;
    bool overlapPoint(Vector2 point) const;
    int overlap(std::span<Collider2D*> results, const QueryFilter& filter = {}) const;

    void onEnable() override;
    void onDisable() override;

protected:
    // The collider's outline pieces in its own space, offset included.
    virtual void describeShape(internal::ShapeSet& shapes) const = 0;

private:
    friend struct internal::Simulation;
    internal::Simulation* simulation_ = nullptr;
    std::vector<b2Fixture*> fixtures_;
    b2Body* ownBody_ = nullptr;  // the static body of a collider without a rigid body
    Rigidbody2D* attached_ = nullptr;
    bool resolved_ = false;
    std::uint64_t resolvedGeneration_ = 0;
    const Transform* resolvedParent_ = nullptr;
    // The shape as last built: its pieces' parameters and its placement on the body.
    std::vector<float> builtShape_;
    std::array<float, 6> builtPlacement_{};
    int builtLayer_ = -1;
    std::uint64_t queryStamp_ = 0;
};

class BoxCollider2D : public Collider2D {
public:
    Vector2 size{1, 1};

protected:
    void describeShape(internal::ShapeSet& shapes) const override;
};

class CircleCollider2D : public Collider2D {
public:
    float radius = 0.5f;

protected:
    void describeShape(internal::ShapeSet& shapes) const override;
};

// A filled outline; concave outlines are split into convex pieces.
class PolygonCollider2D : public Collider2D {
public:
    std::vector<Vector2> points{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};

protected:
    void describeShape(internal::ShapeSet& shapes) const override;
};

// An open line through the points, with no inside.
class EdgeCollider2D : public Collider2D {
public:
    std::vector<Vector2> points{{-0.5f, 0}, {0.5f, 0}};

protected:
    void describeShape(internal::ShapeSet& shapes) const override;
};

// Rigidbody2D, BoxCollider2D, CircleCollider2D, PolygonCollider2D, EdgeCollider2D.
void registerPhysics2DTypes(ComponentRegistry& registry);

}  // namespace tavrin::physics2d
