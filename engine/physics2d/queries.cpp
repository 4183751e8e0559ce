/*
 * Finds the colliders that a shape, another collider or a point overlaps in the Box2D world. The
 * shape and collider searches turn their input into pieces and share one routine, which asks the
 * world for fixtures near the pieces' common box and then tests the candidates exactly; the point
 * search takes the same two steps by itself. A stamp left on a collider keeps it from being
 * counted twice in one search.
 */
#include <algorithm>

#include "engine/physics2d/internal/simulation.h"

namespace tavrin::physics2d::internal {

// Box2D gives polygons and edges a thin skin that would make shapes touch across a small gap, so a
// copy with zero radius is tested instead. The copy lives in the caller's `polygon` or `edge`,
// which must outlive the returned reference. A circle comes back unchanged, since its radius is
// its real size.
const b2Shape& exactShape(const b2Shape& shape, b2PolygonShape& polygon, b2EdgeShape& edge) {
    if (shape.GetType() == b2Shape::e_polygon) {
        polygon = static_cast<const b2PolygonShape&>(shape);
        polygon.m_radius = 0;
        return polygon;
    }
    if (shape.GetType() == b2Shape::e_edge) {
        edge = static_cast<const b2EdgeShape&>(shape);
        edge.m_radius = 0;
        return edge;
    }
    return shape;
}

bool Simulation::passes(const Collider2D& c, const QueryFilter& filter) const {
    if (c.isTrigger && !filter.includeTriggers) return false;
    const int layer = c.builtLayer_;
    // The range is checked before the shift, because shifting by a negative or too large count is
    // undefined. A mask of 5 (binary 101) lets layers 0 and 2 through.
    return layer >= 0 && layer < kLayerCount && ((filter.layerMask >> layer) & 1u);
}

namespace {

template <class F>
struct QueryCallback : b2QueryCallback {
    F f;
    explicit QueryCallback(F fn) : f(std::move(fn)) {}
    bool ReportFixture(b2Fixture* fixture) override {
        f(fixture);
        // True keeps the search going; false would end it at the first fixture.
        return true;
    }
};

}  // namespace

int Simulation::query(std::span<const QueryPiece> pieces, std::span<Collider2D*> results,
                      const QueryFilter& filter, const Collider2D* exclude) {
    b2AABB box;
    bool any = false;
    for (const QueryPiece& piece : pieces)
        for (int i = 0; i < piece.shape->GetChildCount(); ++i) {
            b2AABB child;
            piece.shape->ComputeAABB(&child, piece.transform, i);
            if (any)
                box.Combine(child);
            else
                box = child;
            any = true;
        }
    if (!any) return 0;
    // A new number for each search makes the marks of earlier searches stale without clearing
    // them.
    const std::uint64_t stamp = ++queryStamp;
    int found = 0;
    auto visit = [&](b2Fixture* fixture) {
        Collider2D* c = colliderOf(fixture);
        if (c == exclude || c->queryStamp_ == stamp || !passes(*c, filter)) return;
        b2PolygonShape polygon;
        b2EdgeShape edge;
        const b2Shape& theirs = exactShape(*fixture->GetShape(), polygon, edge);
        const b2Transform& theirTransform = fixture->GetBody()->GetTransform();
        bool hit = false;
        for (const QueryPiece& ours : pieces)
            for (int i = 0; !hit && i < ours.shape->GetChildCount(); ++i)
                for (int j = 0; !hit && j < theirs.GetChildCount(); ++j)
                    hit = b2TestOverlap(ours.shape, i, &theirs, j, ours.transform, theirTransform);
        if (!hit) return;
        // A hit alone marks the collider, so a miss on one fixture leaves its other fixtures to be
        // tested.
        c->queryStamp_ = stamp;
        // Counting goes on when `results` is full: with room for 2 and 5 overlaps, 2 pointers are
        // written and 5 is returned.
        if (static_cast<std::size_t>(found) < results.size()) results[found] = c;
        ++found;
    };
    QueryCallback callback(visit);
    world.QueryAABB(&callback, box);
    return found;
}

int Simulation::queryShape(const ShapeSet& set, const Affine2& placement,
                           std::span<Collider2D*> results, const QueryFilter& filter) {
    BuiltShapes shapes;
    buildShapes(set, placement, shapes);
    std::vector<QueryPiece> pieces;
    const b2Transform identity(b2Vec2_zero, b2Rot(0));
    // The pieces point into `shapes`, which must live until the query returns. Their transform is
    // the identity because `placement` already went into building them.
    shapes.forEach([&](const b2Shape& shape) { pieces.push_back({&shape, identity}); });
    sync();
    return query(pieces, results, filter, nullptr);
}

int Simulation::queryCollider(const Collider2D& collider, std::span<Collider2D*> results,
                              const QueryFilter& filter) {
    sync();
    // Sized in full beforehand: a vector that grew in the loop would move its copies and leave
    // earlier pieces pointing at freed memory.
    std::vector<b2PolygonShape> polygons(collider.fixtures_.size());
    std::vector<b2EdgeShape> edges(collider.fixtures_.size());
    std::vector<QueryPiece> pieces;
    for (std::size_t i = 0; i < collider.fixtures_.size(); ++i) {
        const b2Fixture* f = collider.fixtures_[i];
        pieces.push_back(
            {&exactShape(*f->GetShape(), polygons[i], edges[i]), f->GetBody()->GetTransform()});
    }
    return query(pieces, results, filter, &collider);
}

int Simulation::queryPoint(Vector2 point, std::span<Collider2D*> results,
                           const QueryFilter& filter) {
    const b2Vec2 p(point.x, point.y);
    b2AABB box;
    box.lowerBound = p;
    box.upperBound = p;
    const std::uint64_t stamp = ++queryStamp;
    int found = 0;
    auto visit = [&](b2Fixture* fixture) {
        Collider2D* c = colliderOf(fixture);
        if (c->queryStamp_ == stamp || !passes(*c, filter) || !fixture->TestPoint(p)) return;
        c->queryStamp_ = stamp;
        if (static_cast<std::size_t>(found) < results.size()) results[found] = c;
        ++found;
    };
    QueryCallback callback(visit);
    world.QueryAABB(&callback, box);
    return found;
}

}  // namespace tavrin::physics2d::internal
