#pragma once
// The Box2D side of physics2d: the world, the contact bookkeeping, shape building and the
// queries. Shared by the module's sources only.
#include <box2d/box2d.h>

#include <unordered_map>

#include "engine/physics2d/physics2d.h"
#include "engine/scene/world.h"

namespace tavrin::physics2d::internal {

// A collider's shape in its own space, as its fields give it.
struct ShapeSet {
    enum class Kind { Box, Circle, Polygon, Edge };
    Kind kind = Kind::Box;
    Vector2 offset{};
    Vector2 size{};
    float radius = 0;
    std::span<const Vector2> points;
};

// A 2D affine map: p -> (a x + c y + tx, b x + d y + ty).
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    b2Vec2 apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
};

// Box2D shapes built from a ShapeSet under a placement.
struct BuiltShapes {
    std::vector<b2PolygonShape> polygons;
    std::vector<b2CircleShape> circles;
    std::vector<b2EdgeShape> edges;
    void clear() {
        polygons.clear();
        circles.clear();
        edges.clear();
    }
    template <class F>
    void forEach(F&& f) const {
        for (const auto& s : polygons) f(static_cast<const b2Shape&>(s));
        for (const auto& s : circles) f(static_cast<const b2Shape&>(s));
        for (const auto& s : edges) f(static_cast<const b2Shape&>(s));
    }
};
void buildShapes(const ShapeSet& set, const Affine2& placement, BuiltShapes& out);

// The pose of a transform in the plane: its world position and its rotation about z.
struct Pose {
    Vector2 position;
    float angle;  // radians
};
Pose poseOf(const Transform& transform);

// A contact between two colliders, counted over their fixture pairs.
struct PairKey {
    std::int64_t first, second;
    bool trigger;
    friend bool operator==(const PairKey&, const PairKey&) = default;
};
struct PairKeyHash {
    std::size_t operator()(const PairKey& k) const {
        return std::hash<std::int64_t>()(k.first * 1000003 + k.second) ^ (k.trigger ? 1 : 0);
    }
};
struct Pair {
    Contact2D first;  // as seen from the collider with the smaller id
    int touching = 0;
    bool delivered = false;  // receivers were told it began
    bool queued = false;
};

struct Simulation : b2ContactListener, b2ContactFilter {
    Simulation(World& world);
    ~Simulation() override;
    // The simulation of the current Physics2D, or nullptr.
    static Simulation* current();

    World& scene;
    b2World world;
    std::uint32_t collides[kLayerCount];
    std::vector<Rigidbody2D*> bodies;
    std::vector<Collider2D*> colliders;
    std::uint64_t bodyGeneration = 1;  // bumped when a rigid body joins or leaves
    std::uint64_t queryStamp = 0;
    std::unordered_map<PairKey, Pair, PairKeyHash> pairs;
    std::vector<PairKey> changed;  // pairs whose touching count changed, in order
    // Scratch, reused between syncs.
    std::vector<float> shapeKey;
    BuiltShapes built;

    void step();
    void sync();
    void syncOne(Collider2D& collider);  // it and its body only
    void syncBody(Rigidbody2D& body);
    void syncCollider(Collider2D& collider);
    void applyMass(Rigidbody2D& body);
    void refilterAll();
    void deliver();

    void addBody(Rigidbody2D& body);
    void removeBody(Rigidbody2D& body);
    void addCollider(Collider2D& collider);
    void removeCollider(Collider2D& collider);
    void destroyFixtures(Collider2D& collider);
    Rigidbody2D* resolveBody(Collider2D& collider);

    // Every collider but `exclude` whose fixtures overlap one of the pieces.
    struct QueryPiece {
        const b2Shape* shape;
        b2Transform transform;
    };
    int query(std::span<const QueryPiece> pieces, std::span<Collider2D*> results,
              const QueryFilter& filter, const Collider2D* exclude);
    int queryShape(const ShapeSet& set, const Affine2& placement, std::span<Collider2D*> results,
                   const QueryFilter& filter);
    int queryCollider(const Collider2D& collider, std::span<Collider2D*> results,
                      const QueryFilter& filter);
    int queryPoint(Vector2 point, std::span<Collider2D*> results, const QueryFilter& filter);
    bool passes(const Collider2D& collider, const QueryFilter& filter) const;

    // Box2D's callbacks: they only count, never call out.
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
    void count(b2Contact* contact, int delta);
};

inline Collider2D* colliderOf(const b2Fixture* fixture) {
    return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer);
}

// The fixture's shape without Box2D's contact skin, for exact overlap tests.
const b2Shape& exactShape(const b2Shape& shape, b2PolygonShape& polygon, b2EdgeShape& edge);

}  // namespace tavrin::physics2d::internal
