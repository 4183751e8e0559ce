// The agent and obstacle components.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/nav/internal/state.h"
#include "engine/scene/registry.h"

namespace tavrin::nav {
namespace {

// Gives null when no mesh is current; the onEnable methods then register nothing, so later calls
// have to test nav_ themselves.
internal::NavState* currentState() {
    NavMesh* mesh = NavMesh::currentOrNull();
    return mesh ? internal::NavState::of(*mesh) : nullptr;
}

using internal::pending;

}  // namespace

// ---- NavMeshAgent ----

NavMeshAgent::~NavMeshAgent() {
    // The state holds raw pointers to its agents, so one that is destroyed while registered must
    // leave the list first, or a dangling pointer would stay in it.
    if (nav_) nav_->removeAgent(*this);
}

void NavMeshAgent::onEnable() {
    if (internal::NavState* state = currentState()) {
        written_ = transform().position();
        state->addAgent(*this);
    }
}

void NavMeshAgent::onDisable() {
    if (nav_) nav_->removeAgent(*this);
}

bool NavMeshAgent::setDestination(Vector3 target) {
    if (!nav_ || crowdIndex_ < 0) return false;
    Vector3 onMesh;
    // The target is snapped to a polygon that areaMask allows, and reference 0 means none was
    // found. On either failure destination_ and stale_ keep their old values.
    const dtPolyRef ref = nav_->nearest(target, nav_->filterFor(areaMask), onMesh);
    if (!ref || !nav_->crowd->requestMoveTarget(crowdIndex_, ref, &onMesh.x)) return false;
    // The snapped point is kept, not the one asked for, so destination() may differ from target.
    destination_ = onMesh;
    stale_ = false;
    return true;
}

Vector3 NavMeshAgent::destination() const {
    const dtCrowdAgent* ag = nav_ ? nav_->crowdAgent(*this) : nullptr;
    // With no target set, destination_ may be left over from an earlier one, so the agent's own
    // position is given instead.
    if (!ag || ag->targetState == DT_CROWDAGENT_TARGET_NONE) return nextPosition();
    return destination_;
}

Vector3 NavMeshAgent::velocity() const {
    const dtCrowdAgent* ag = nav_ ? nav_->crowdAgent(*this) : nullptr;
    return ag ? internal::toVector(ag->vel) : Vector3{};
}

void NavMeshAgent::setVelocity(Vector3 v) {
    // Writes into the crowd's own record, and the next crowd step accelerates from this velocity.
    // Outside the crowd the value is dropped.
    if (dtCrowdAgent* ag = nav_ ? nav_->crowdAgent(*this) : nullptr) dtVcopy(ag->vel, &v.x);
}

Vector3 NavMeshAgent::nextPosition() const {
    const dtCrowdAgent* ag = nav_ ? nav_->crowdAgent(*this) : nullptr;
    if (!ag) return transform().position();
    // npos lies on the mesh and the transform baseOffset above it: height 0 with an offset of 1
    // gives 1.
    return internal::toVector(ag->npos) + Vector3{0, baseOffset, 0};
}

Vector3 NavMeshAgent::steeringTarget() const {
    const dtCrowdAgent* ag = nav_ ? nav_->crowdAgent(*this) : nullptr;
    if (!ag) return transform().position();
    // cornerVerts holds x, y, z triples, so its start is the next corner ahead. With no corners
    // the agent's own spot on the mesh is given.
    return internal::toVector(ag->ncorners > 0 ? ag->cornerVerts : ag->npos);
}

bool NavMeshAgent::warp(Vector3 position) {
    // The caller gives a transform position, so baseOffset comes off before the search on the mesh
    // and goes back on below.
    if (!nav_ || !nav_->loaded || !nav_->place(*this, position - Vector3{0, baseOffset, 0}))
        return false;
    const dtCrowdAgent& ag = *nav_->crowdAgent(*this);
    // place may have shifted the point onto the mesh, so the transform follows npos, not the
    // argument.
    transform().setPosition(internal::toVector(ag.npos) + Vector3{0, baseOffset, 0});
    written_ = transform().position();
    stale_ = false;
    return true;
}

NavMeshPath NavMeshAgent::path() const {
    NavMeshPath out;
    const dtCrowdAgent* ag = nav_ ? nav_->crowdAgent(*this) : nullptr;
    if (!ag || !hasPath()) return out;
    const dtPathCorridor& corridor = ag->corridor;
    nav_->straighten(corridor.getPos(), corridor.getTarget(), corridor.getPath(),
                     corridor.getPathCount(), out.corners);
    // Kept beside the corners so that setPath can hand the same corridor back to a crowd agent
    // without a new search.
    out.polygons_.assign(corridor.getPath(), corridor.getPath() + corridor.getPathCount());
    out.status = pathStatus();
    return out;
}

bool NavMeshAgent::calculatePath(Vector3 target, NavMeshPath& path) const {
    const dtCrowdAgent* ag = nav_ ? nav_->crowdAgent(*this) : nullptr;
    if (!ag) {
        path.clear();
        return false;
    }
    return nav_->plan(internal::toVector(ag->npos), target, nav_->filterFor(areaMask), path);
}

bool NavMeshAgent::setPath(const NavMeshPath& path) {
    dtCrowdAgent* ag = nav_ ? nav_->crowdAgent(*this) : nullptr;
    if (!ag || path.status == PathStatus::Invalid || path.corners.empty()) return false;
    const std::vector<std::uint32_t>& polygons = path.polygons_;
    const dtNavMesh& mesh = *nav_->loaded->mesh;
    // The polygons can be reused only if they start where the agent's corridor starts, fit its 256
    // places and still exist. Tiles rebuilt since the path was made have new references, which
    // isValidPolyRef detects.
    const bool usable = !polygons.empty() && polygons.front() == ag->corridor.getFirstPoly() &&
                        polygons.size() <= std::size_t(internal::NavState::kCorridorPolygons) &&
                        std::all_of(polygons.begin(), polygons.end(),
                                    [&](std::uint32_t ref) { return mesh.isValidPolyRef(ref); });
    if (!usable) return setDestination(path.corners.back());
    // Taken as the crowd would have planned it: the corridor, its target, a valid request.
    const Vector3 end = path.corners.back();
    ag->corridor.setCorridor(&end.x, polygons.data(), static_cast<int>(polygons.size()));
    ag->targetRef = polygons.back();
    dtVcopy(ag->targetPos, &end.x);
    ag->targetState = DT_CROWDAGENT_TARGET_VALID;
    ag->targetReplan = false;
    ag->targetReplanTime = 0;
    // Cuts the tie to a search still queued for an earlier target, whose result must not replace
    // this corridor.
    ag->targetPathqRef = DT_PATHQ_INVALID;
    ag->partial = path.status == PathStatus::Partial;
    destination_ = end;
    stale_ = false;
    return true;
}

void NavMeshAgent::resetPath() {
    // The crowd's target state becomes NONE, so hasPath() turns false and destination() falls back
    // to nextPosition().
    if (nav_ && crowdIndex_ >= 0) nav_->crowd->resetMoveTarget(crowdIndex_);
    stale_ = false;
}

bool NavMeshAgent::hasPath() const {
    const dtCrowdAgent* ag = nav_ ? nav_->crowdAgent(*this) : nullptr;
    // While it plans again, the agent keeps to its old path.
    return ag &&
           (ag->targetState == DT_CROWDAGENT_TARGET_VALID || (pending(*ag) && ag->targetReplan));
}

bool NavMeshAgent::pathPending() const {
    const dtCrowdAgent* ag = nav_ ? nav_->crowdAgent(*this) : nullptr;
    // Also true during a replan, when hasPath() holds as well.
    return ag && pending(*ag);
}

PathStatus NavMeshAgent::pathStatus() const {
    const dtCrowdAgent* ag = nav_ ? nav_->crowdAgent(*this) : nullptr;
    if (!ag || !hasPath()) return PathStatus::Invalid;
    return ag->partial ? PathStatus::Partial : PathStatus::Complete;
}

float NavMeshAgent::remainingDistance() const {
    const dtCrowdAgent* ag = nav_ ? nav_->crowdAgent(*this) : nullptr;
    if (!ag) return 0;
    // Until the first plan is done the length is unknown, and infinity keeps a test such as
    // distance < 0.5 from taking that for arrival. During a replan the old corridor is measured.
    if (pending(*ag) && !ag->targetReplan) return std::numeric_limits<float>::infinity();
    if (!hasPath()) return 0;
    std::vector<Vector3> corners;
    const dtPathCorridor& corridor = ag->corridor;
    nav_->straighten(corridor.getPos(), corridor.getTarget(), corridor.getPath(),
                     corridor.getPathCount(), corners);
    float distance = 0;
    // Corners (0, 0, 0), (3, 0, 0) and (3, 0, 4) give 3 + 4 = 7; fewer than two corners give 0.
    for (std::size_t i = 1; i < corners.size(); ++i)
        distance += (corners[i] - corners[i - 1]).magnitude();
    return distance;
}

bool NavMeshAgent::isOnNavMesh() const {
    const dtCrowdAgent* ag = nav_ ? nav_->crowdAgent(*this) : nullptr;
    return ag && ag->state != DT_CROWDAGENT_STATE_INVALID;
}

// ---- NavMeshObstacle ----

NavMeshObstacle::~NavMeshObstacle() {
    if (nav_) nav_->removeObstacle(*this);
}

void NavMeshObstacle::onEnable() {
    if (internal::NavState* state = currentState()) state->addObstacle(*this);
}

void NavMeshObstacle::onDisable() {
    if (nav_) nav_->removeObstacle(*this);
}

void registerNavTypes(ComponentRegistry& registry) {
    // Settings only: nav_, crowdIndex_, destination_, written_ and stale_ belong to a running
    // state and are left out.
    registry.add<NavMeshAgent>("NavMeshAgent")
        .field("speed", &NavMeshAgent::speed)
        .field("angularSpeed", &NavMeshAgent::angularSpeed)
        .field("acceleration", &NavMeshAgent::acceleration)
        .field("stoppingDistance", &NavMeshAgent::stoppingDistance)
        .field("autoBraking", &NavMeshAgent::autoBraking)
        .field("radius", &NavMeshAgent::radius)
        .field("height", &NavMeshAgent::height)
        .field("baseOffset", &NavMeshAgent::baseOffset)
        .field("quality", &NavMeshAgent::quality)
        .field("priority", &NavMeshAgent::priority)
        .field("autoRepath", &NavMeshAgent::autoRepath)
        .field("areaMask", &NavMeshAgent::areaMask)
        .field("updatePosition", &NavMeshAgent::updatePosition)
        .field("updateRotation", &NavMeshAgent::updateRotation);
    registry.add<NavMeshObstacle>("NavMeshObstacle")
        .field("center", &NavMeshObstacle::center)
        .field("size", &NavMeshObstacle::size)
        .field("carving", &NavMeshObstacle::carving)
        .field("carveOnlyStationary", &NavMeshObstacle::carveOnlyStationary)
        .field("carvingMoveThreshold", &NavMeshObstacle::carvingMoveThreshold)
        .field("carvingTimeToStationary", &NavMeshObstacle::carvingTimeToStationary);
}

}  // namespace tavrin::nav
