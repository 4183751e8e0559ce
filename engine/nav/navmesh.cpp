/*
 * Turns baked bytes into a live Detour mesh and steps agents and obstacles on it. Loading checks
 * each stored layer, fills a tile cache, builds the mesh tiles from it and hands the finished set
 * to NavState, which starts a new crowd and puts the registered agents back. Each frame then runs
 * in a fixed order: obstacle requests, tile rebuilding, agent settings into the crowd, the crowd
 * step, and results back to the transforms. Path and position queries use the same mesh and area
 * costs outside that cycle. NavMesh is a thin owner of the shared state.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/loop/loop.h"
#include "engine/nav/internal/state.h"

namespace tavrin::nav {
namespace internal {
namespace {

// Size of the tile cache's obstacle pool. When it is used up, a new box is refused and the
// obstacle asks again on later frames.
constexpr int kMaxObstacles = 1024;
constexpr int kQueryNodes = 2048;
constexpr int kMaxPathPolygons = 512;
constexpr int kMaxCorners = 256;
constexpr float kMaxAgentRadius = 2;
// Limits the tile work of one frame. One tile cache update rebuilds at most one tile, so a large
// change may spread over several frames.
constexpr int kTileCacheUpdatesPerFrame = 4 * kMaxTileLayers;

NavMesh* currentNavMesh = nullptr;

// Rejects a stored layer that would make the tile cache read outside its grids.
void checkLayer(std::string_view layer, const BakedSettings& s, ZlibCompressor& compressor) {
    // Detour starts the compressed data at the header size rounded up to a multiple of 4: 53 would
    // become 56, and 56 stays 56.
    const std::size_t headerSize = (sizeof(dtTileCacheLayerHeader) + 3) & ~std::size_t(3);
    if (layer.size() <= headerSize)
        throw NavMeshError("baked navigation mesh: a layer is truncated");
    dtTileCacheLayerHeader h;
    // Copied out, because the bytes of a string view need not be aligned for the header struct.
    std::memcpy(&h, layer.data(), sizeof h);
    if (h.magic != DT_TILECACHE_MAGIC || h.version != DT_TILECACHE_VERSION || h.tx < 0 ||
        h.tx >= s.tilesX || h.ty < 0 || h.ty >= s.tilesZ || h.tlayer < 0 || h.tlayer > 255 ||
        h.width != s.tileSize || h.height != s.tileSize || h.minx > h.maxx || h.maxx >= h.width ||
        h.miny > h.maxy || h.maxy >= h.height || h.hmin > h.hmax)
        throw NavMeshError("baked navigation mesh: a layer has a bad header");
    // A layer unpacks to three byte grids in a row: heights, areas and connections. A tile of 64
    // by 64 has 4096 cells and must give exactly 12288 bytes; a shorter result would leave part of
    // the grids unset.
    const int cells = h.width * h.height;
    std::vector<unsigned char> grids(static_cast<std::size_t>(cells) * 3);
    int size = 0;
    if (dtStatusFailed(
            compressor.decompress(reinterpret_cast<const unsigned char*>(layer.data()) + headerSize,
                                  static_cast<int>(layer.size() - headerSize), grids.data(),
                                  static_cast<int>(grids.size()), &size)) ||
        size != cells * 3)
        throw NavMeshError("baked navigation mesh: a layer does not unpack");
    const unsigned char* areas = grids.data() + cells;
    const unsigned char* cons = grids.data() + 2 * cells;
    for (int y = 0; y < h.height; ++y)
        for (int x = 0; x < h.width; ++x) {
            const int i = x + y * h.width;
            // Areas are stored plus one, with 0 for unwalkable ground, so 16 is still valid (area
            // 15) and 17 is the first value refused.
            if (areas[i] > kAreaCount) throw NavMeshError("baked navigation mesh: unknown area");
            // Links to the west, north, east and south neighbours stay inside the grid.
            const unsigned char links = cons[i] & 0xf;
            // The low four bits link cells within the tile, and the layer code steps along them
            // without a bounds check. The high four bits mark portals to neighbouring tiles, which
            // may point across the edge, so they are masked off.
            if (((links & 1) && x == 0) || ((links & 2) && y == h.height - 1) ||
                ((links & 4) && x == h.width - 1) || ((links & 8) && y == 0))
                throw NavMeshError("baked navigation mesh: a layer links outside its tile");
        }
}

void setObstacleAvoidance(dtCrowd& crowd) {
    // Low, medium, good and high quality: finer velocity sampling each. Agents look one
    // second ahead, so that walls and others farther off do not slow them.
    const struct {
        unsigned char divs, rings, depth;
    } levels[4] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    // Slot i serves quality i + 1, the numbering paramsOf uses. Slot 0 is both the template and
    // the first one written; that does no harm, as each field changed here is set again for every
    // slot.
    for (int i = 0; i < 4; ++i) {
        dtObstacleAvoidanceParams p = *crowd.getObstacleAvoidanceParams(0);
        p.velBias = 0.5f;
        p.horizTime = 1.0f;
        p.adaptiveDivs = levels[i].divs;
        p.adaptiveRings = levels[i].rings;
        p.adaptiveDepth = levels[i].depth;
        crowd.setObstacleAvoidanceParams(i, &p);
    }
}

float distance2D(const float* a, const float* b) {
    return std::hypot(a[0] - b[0], a[2] - b[2]);
}

// How far the agent is from the end of its path, when the end is among its next corners.
float distanceToEnd(const dtCrowdAgent& ag) {
    // Without corners the agent counts as being at the end.
    if (ag.ncorners == 0) return 0;
    // With the end not yet in sight the distance is infinite, so neither the stopping distance nor
    // the last stretch applies.
    if (!(ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END)) return INFINITY;
    // Adds up the legs in the xz plane: from (0, 0) over a corner at (3, 0) to the end at (3, 4)
    // gives 3 + 4 = 7.
    float d = distance2D(ag.npos, ag.cornerVerts);
    for (int i = 1; i < ag.ncorners; ++i)
        d += distance2D(&ag.cornerVerts[(i - 1) * 3], &ag.cornerVerts[i * 3]);
    return d;
}

// Lets beforeCrowd skip an update that changes nothing. Fields are compared one by one, since
// padding bytes in the struct could differ between equal settings. A parameter newly set in
// paramsOf must be added here, or its changes may not reach the crowd.
bool sameParams(const dtCrowdAgentParams& a, const dtCrowdAgentParams& b) {
    return a.radius == b.radius && a.height == b.height && a.maxAcceleration == b.maxAcceleration &&
           a.maxSpeed == b.maxSpeed && a.collisionQueryRange == b.collisionQueryRange &&
           a.pathOptimizationRange == b.pathOptimizationRange &&
           a.separationWeight == b.separationWeight && a.updateFlags == b.updateFlags &&
           a.obstacleAvoidanceType == b.obstacleAvoidanceType &&
           a.queryFilterType == b.queryFilterType && a.userData == b.userData;
}

}  // namespace

// The tile cache calls this for each tile it builds, also when an obstacle changes it, just before
// the polygons become mesh data. It gives each polygon the flag that area masks are tested
// against.
void AreaFlags::process(dtNavMeshCreateParams* params, unsigned char* areas,
                        unsigned short* flags) {
    for (int i = 0; i < params->polyCount; ++i) {
        // Stored areas are ours plus one (0 is "not walkable").
        const int area = areas[i] - 1;
        // A stored 4 becomes area 3 with flag 1 << 3 = 8. An unknown area gets no flag, and a
        // polygon without flags passes no filter.
        const bool known = area >= 0 && area < kAreaCount;
        areas[i] = static_cast<unsigned char>(known ? area : 0);
        flags[i] = static_cast<unsigned short>(known ? 1u << area : 0);
    }
}

// Builds everything in a local LoadedMesh and returns it when complete. A throw on the way frees
// the parts built so far and leaves the caller's present mesh alone.
std::unique_ptr<LoadedMesh> loadMesh(std::string_view bytes) {
    Baked baked = readBaked(bytes);
    auto m = std::make_unique<LoadedMesh>();
    const BakedSettings& s = m->settings = baked.settings;
    for (const std::string& layer : baked.layers) checkLayer(layer, s, m->compressor);
    // A bake without layers still gets room for one tile, which avoids pools of size zero.
    const int tiles = std::max<int>(1, static_cast<int>(baked.layers.size()));

    dtTileCacheParams cacheParams{};
    std::copy(s.origin, s.origin + 3, cacheParams.orig);
    cacheParams.cs = s.cellSize;
    cacheParams.ch = kCellHeight;
    cacheParams.width = s.tileSize;
    cacheParams.height = s.tileSize;
    cacheParams.walkableHeight = s.agentHeight;
    cacheParams.walkableRadius = s.agentRadius;
    cacheParams.walkableClimb = s.agentClimb;
    cacheParams.maxSimplificationError = s.maxSimplificationError;
    cacheParams.maxTiles = tiles;
    cacheParams.maxObstacles = kMaxObstacles;
    m->tileCache.reset(dtAllocTileCache());
    if (!m->tileCache || dtStatusFailed(m->tileCache->init(&cacheParams, &m->allocator,
                                                           &m->compressor, &m->areaFlags)))
        throw NavMeshError("navigation mesh: the tile cache does not start");

    // Origin and tile size must match the tile cache, so that tile (x, z) means the same square in
    // both. The mesh wants world units: 64 cells of 0.1 make a tile 6.4 wide.
    dtNavMeshParams meshParams{};
    std::copy(s.origin, s.origin + 3, meshParams.orig);
    meshParams.tileWidth = s.tileSize * s.cellSize;
    meshParams.tileHeight = s.tileSize * s.cellSize;
    meshParams.maxTiles = tiles;
    meshParams.maxPolys = kMaxPolygonsPerTile;
    m->mesh.reset(dtAllocNavMesh());
    if (!m->mesh || dtStatusFailed(m->mesh->init(&meshParams)))
        throw NavMeshError("navigation mesh: the mesh does not start");

    for (const std::string& layer : baked.layers) {
        // The tile cache frees this block with dtFree, so it has to come from dtAlloc. Ownership
        // passes when addTile succeeds; after a failure it is still ours and is freed below.
        auto* data =
            static_cast<unsigned char*>(dtAlloc(static_cast<int>(layer.size()), DT_ALLOC_PERM));
        if (!data) throw NavMeshError("navigation mesh: out of memory");
        std::memcpy(data, layer.data(), layer.size());
        if (dtStatusFailed(m->tileCache->addTile(data, static_cast<int>(layer.size()),
                                                 DT_COMPRESSEDTILE_FREE_DATA, nullptr))) {
            dtFree(data);
            throw NavMeshError("baked navigation mesh: a tile layer is repeated");
        }
    }
    // Runs after all layers are in, since one grid position can hold several layers that are built
    // together. A position without layers builds nothing and is no error.
    for (int z = 0; z < s.tilesZ; ++z)
        for (int x = 0; x < s.tilesX; ++x)
            if (dtStatusFailed(m->tileCache->buildNavMeshTilesAt(x, z, m->mesh.get())))
                throw NavMeshError("baked navigation mesh: a tile does not build");

    m->query.reset(dtAllocNavMeshQuery());
    if (!m->query || dtStatusFailed(m->query->init(m->mesh.get(), kQueryNodes)))
        throw NavMeshError("navigation mesh: the query does not start");
    return m;
}

NavState::NavState(World& world) : scene(world) {
    std::fill(std::begin(areaCosts), std::end(areaCosts), 1.0f);
}

NavState::~NavState() {
    // Components outlive us: they become inert.
    for (NavMeshAgent* a : agents) {
        a->nav_ = nullptr;
        a->crowdIndex_ = -1;
    }
    // The carved handle belongs to the tile cache that goes away with this state, so it is
    // forgotten rather than given back.
    for (NavMeshObstacle* o : obstacles) {
        o->nav_ = nullptr;
        o->carved_ = 0;
    }
}

// The low 16 bits of the mask match the polygon flags one to one, so kAllAreas (-1) becomes
// 0xffff. Costs are copied into the filter: one built earlier does not notice a later setAreaCost.
dtQueryFilter NavState::filterFor(int areaMask) const {
    dtQueryFilter filter;
    filter.setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffff));
    filter.setExcludeFlags(0);
    for (int i = 0; i < kAreaCount; ++i) filter.setAreaCost(i, areaCosts[i]);
    return filter;
}

// Finds the crowd's filter slot for a mask, or fills the next free one. Slots are not released
// until the mesh is replaced. Slot 0 holds kAllAreas, because replace() asks for it first, and
// that is what makes 0 a valid fallback.
int NavState::crowdFilterFor(int areaMask) {
    for (std::size_t i = 0; i < crowdFilterMasks.size(); ++i)
        if (crowdFilterMasks[i] == areaMask) return static_cast<int>(i);
    // The crowd holds a few filters only; agents beyond them walk every area.
    if (crowdFilterMasks.size() >= std::size_t(DT_CROWD_MAX_QUERY_FILTER_TYPE)) return 0;
    // crowdFilterMasks runs parallel to the crowd's filters, so the size before the push is the
    // new slot's index.
    const int index = static_cast<int>(crowdFilterMasks.size());
    crowdFilterMasks.push_back(areaMask);
    *crowd->getEditableFilter(index) = filterFor(areaMask);
    return index;
}

dtPolyRef NavState::nearest(const Vector3& point, const dtQueryFilter& filter,
                            Vector3& onMesh) const {
    if (!loaded) return 0;
    dtPolyRef ref = 0;
    float found[3];
    // Returns 0 alike for no mesh, a failed query and no polygon within kReach; `onMesh` is then
    // left unwritten. Passing &point.x relies on Vector3 being three floats in a row.
    if (dtStatusFailed(loaded->query->findNearestPoly(&point.x, kReach, &filter, &ref, found)))
        return 0;
    if (ref) onMesh = toVector(found);
    return ref;
}

void NavState::straighten(const float* from, const float* to, const dtPolyRef* polygons, int count,
                          std::vector<Vector3>& corners) const {
    // A path with more corners is cut off at this limit. `n` starts at 0, so a query that fails
    // outright gives no corners.
    float points[kMaxCorners * 3];
    int n = 0;
    loaded->query->findStraightPath(from, to, polygons, count, points, nullptr, nullptr, &n,
                                    kMaxCorners);
    corners.clear();
    for (int i = 0; i < n; ++i) corners.push_back(toVector(&points[i * 3]));
}

bool NavState::plan(Vector3 from, Vector3 to, const dtQueryFilter& filter,
                    NavMeshPath& path) const {
    // Cleared first, so that each early return leaves an empty, invalid path.
    path.clear();
    Vector3 start, goal;
    const dtPolyRef startRef = nearest(from, filter, start);
    const dtPolyRef goalRef = nearest(to, filter, goal);
    // This also covers an unloaded mesh, as nearest() then returns 0, and so protects the uses of
    // `loaded` below.
    if (!startRef || !goalRef) return false;
    dtPolyRef polygons[kMaxPathPolygons];
    int count = 0;
    if (dtStatusFailed(loaded->query->findPath(startRef, goalRef, &start.x, &goal.x, &filter,
                                               polygons, &count, kMaxPathPolygons)) ||
        count == 0)
        return false;
    Vector3 end = goal;
    // Detour ends the corridor at the polygon nearest the goal when it cannot get there, and cuts
    // it when it outgrows the buffer. In both cases the last polygon is not the goal's.
    const bool partial = polygons[count - 1] != goalRef;
    // The end must lie on the last polygon, or the straight path would aim outside the corridor.
    if (partial) loaded->query->closestPointOnPoly(polygons[count - 1], &goal.x, &end.x, nullptr);
    straighten(&start.x, &end.x, polygons, count, path.corners);
    path.polygons_.assign(polygons, polygons + count);
    path.status = partial ? PathStatus::Partial : PathStatus::Complete;
    return true;
}

// ---- the loaded mesh ----

void NavState::replace(std::unique_ptr<LoadedMesh> mesh) {
    // Handles into the old tile cache mean nothing in the next one. Without a rest pose each
    // carving obstacle counts as newly placed and is cut again on the next update.
    for (NavMeshObstacle* o : obstacles) {
        o->carved_ = 0;
        o->placed_ = false;
    }
    pendingRemovals.clear();
    tileWork = false;
    // Agents let go of their slots before the crowd is destroyed, and the crowd goes before the
    // mesh it points into. The masks go too, since they describe the old crowd's filters.
    for (NavMeshAgent* a : agents) a->crowdIndex_ = -1;
    crowd.reset();
    crowdFilterMasks.clear();
    loaded = std::move(mesh);
    // Clearing ends here. Agents and obstacles stay registered and join the next mesh that is
    // loaded.
    if (!loaded) return;
    crowd.reset(dtAllocCrowd());
    if (!crowd || !crowd->init(crowdCapacity, kMaxAgentRadius, loaded->mesh.get()))
        throw NavMeshError("navigation mesh: the crowd does not start");
    setObstacleAvoidance(*crowd);
    // Must come before any agent is placed, to claim slot 0 for all areas.
    crowdFilterFor(kAllAreas);
    // The base offset is taken off to search from the ground point: a transform at height 1 with
    // offset 1 searches from height 0. An agent with no mesh near it stays out of the crowd. Paths
    // are not carried over.
    for (NavMeshAgent* a : agents)
        place(*a, a->transform().position() - Vector3{0, a->baseOffset, 0});
}

// Doubles the crowd by building a second one, as Detour's has a fixed size. The members change
// once the new crowd has started, so a failure leaves the old one in use. Pointers to crowd agents
// taken before this call are invalid afterwards.
void NavState::growCrowd() {
    std::unique_ptr<dtCrowd, CrowdFree> bigger(dtAllocCrowd());
    if (!bigger || !bigger->init(crowdCapacity * 2, kMaxAgentRadius, loaded->mesh.get()))
        throw NavMeshError("navigation mesh: the crowd cannot grow");
    crowdCapacity *= 2;
    setObstacleAvoidance(*bigger);
    // Same masks in the same order, because the copied agent parameters refer to filters by index.
    for (std::size_t i = 0; i < crowdFilterMasks.size(); ++i)
        *bigger->getEditableFilter(static_cast<int>(i)) = filterFor(crowdFilterMasks[i]);
    // Everyone moves over where they stand, going where they went.
    for (NavMeshAgent* a : agents) {
        if (a->crowdIndex_ < 0) continue;
        const dtCrowdAgent& old = *crowd->getAgent(a->crowdIndex_);
        const int index = bigger->addAgent(old.npos, &old.params);
        dtCrowdAgent& moved = *bigger->getEditableAgent(index);
        // A new crowd agent starts at rest; copying the velocity avoids a visible stop.
        dtVcopy(moved.vel, old.vel);
        // Corridors are not copied. The target is requested again and the new crowd plans its own
        // way there.
        if (old.targetState != DT_CROWDAGENT_TARGET_NONE &&
            old.targetState != DT_CROWDAGENT_TARGET_FAILED)
            bigger->requestMoveTarget(index, old.targetRef, old.targetPos);
        a->crowdIndex_ = index;
    }
    crowd = std::move(bigger);
}

// ---- agents ----

void NavState::addAgent(NavMeshAgent& agent) {
    agent.nav_ = this;
    agents.push_back(&agent);
    // Without a mesh the agent just waits in the list; replace() places it later.
    if (loaded) place(agent, agent.transform().position() - Vector3{0, agent.baseOffset, 0});
}

void NavState::removeAgent(NavMeshAgent& agent) {
    leaveCrowd(agent);
    std::erase(agents, &agent);
    agent.nav_ = nullptr;
}

void NavState::leaveCrowd(NavMeshAgent& agent) {
    if (agent.crowdIndex_ >= 0 && crowd) crowd->removeAgent(agent.crowdIndex_);
    agent.crowdIndex_ = -1;
}

bool NavState::place(NavMeshAgent& agent, const Vector3& position) {
    Vector3 onMesh;
    // Tested before anything changes, so an agent that cannot be placed keeps its old slot,
    // position and path.
    if (!nearest(position, filterFor(agent.areaMask), onMesh)) return false;
    // The agent gives up its slot first. This frees room for it, and growCrowd skips it because
    // its index is now -1. The new slot starts without a target or velocity.
    leaveCrowd(agent);
    const dtCrowdAgentParams params = paramsOf(agent);
    int index = crowd->addAgent(&onMesh.x, &params);
    // A negative index means the crowd is full. The parameters stay valid after growing, since
    // filter indices are kept.
    if (index < 0) {
        growCrowd();
        index = crowd->addAgent(&onMesh.x, &params);
    }
    agent.crowdIndex_ = index;
    return index >= 0;
}

// Translates the public settings, with negative values raised to 0. It needs a crowd, because
// looking up the filter may write a new slot.
dtCrowdAgentParams NavState::paramsOf(NavMeshAgent& agent) {
    dtCrowdAgentParams p{};
    p.radius = std::max(agent.radius, 0.0f);
    p.height = std::max(agent.height, 0.01f);
    p.maxAcceleration = std::max(agent.acceleration, 0.0f);
    p.maxSpeed = std::max(agent.speed, 0.0f);
    // The ranges scale with the agent: a radius of 0.5 looks for neighbours within 6 units and
    // shortens its path over up to 15.
    p.collisionQueryRange = p.radius * 12;
    p.pathOptimizationRange = p.radius * 30;
    p.separationWeight = 2;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    // Clamped because a script or scene file could store a number outside the enum. High (4) picks
    // parameter set 3; None (0) also names set 0, but its avoidance flag stays off.
    const int quality = std::clamp(static_cast<int>(agent.quality), 0, 4);
    if (quality > 0) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = static_cast<unsigned char>(std::max(quality - 1, 0));
    p.queryFilterType = static_cast<unsigned char>(crowdFilterFor(agent.areaMask));
    p.userData = &agent;
    return p;
}

const dtCrowdAgent* NavState::crowdAgent(const NavMeshAgent& agent) const {
    // Null for an agent outside the crowd. The pointer must not be kept across place(), which may
    // swap the crowd.
    return agent.crowdIndex_ >= 0 ? crowd->getAgent(agent.crowdIndex_) : nullptr;
}

dtCrowdAgent* NavState::crowdAgent(NavMeshAgent& agent) {
    return agent.crowdIndex_ >= 0 ? crowd->getEditableAgent(agent.crowdIndex_) : nullptr;
}

void NavState::beforeCrowd(NavMeshAgent& agent, float deltaTime) {
    if (agent.crowdIndex_ < 0) return;
    // Just set to follow: the transform comes to the agent, not the other way round.
    if (agent.updatePosition && !agent.followed_) agent.written_ = agent.transform().position();
    agent.followed_ = agent.updatePosition;
    if (agent.updatePosition) {
        // Moved from outside: the agent goes there, still bound where it was going.
        const Vector3 at = agent.transform().position();
        if (at != agent.written_) {
            const dtCrowdAgent& before = *crowdAgent(agent);
            const bool going = before.targetState != DT_CROWDAGENT_TARGET_NONE &&
                               before.targetState != DT_CROWDAGENT_TARGET_FAILED;
            // Goal and polygon are copied out because place() gives up the slot `before` refers
            // to, and may free the whole crowd by growing it.
            const Vector3 goal = toVector(before.targetPos);
            const dtPolyRef goalRef = before.targetRef;
            // Recorded before placing, so a spot without mesh is not tried again each frame. The
            // agent then keeps its old slot, and afterCrowd brings the transform back to it.
            agent.written_ = at;
            if (!place(agent, at - Vector3{0, agent.baseOffset, 0})) return;
            if (going) crowd->requestMoveTarget(agent.crowdIndex_, goalRef, &goal.x);
        }
    }
    // Looked up afresh, as placing may have changed the index or the crowd.
    dtCrowdAgent& ag = *crowdAgent(agent);
    dtCrowdAgentParams params = paramsOf(agent);
    if (ag.targetState == DT_CROWDAGENT_TARGET_VALID) {
        const float toEnd = distanceToEnd(ag);
        // With radius 0.5 this is 1. At speed 3.5 and 0.5 from the end, 3.5 * 1 / 0.5 = 7 is asked
        // for, and the crowd's scaling brings it back to 3.5. At 0.035 from the end with a frame
        // of 0.02 s, the divisor is held at 0.07: 50 is asked for and 1.75 results, which covers
        // exactly the 0.035 left.
        const float slowDown = 2 * params.radius;  // where the crowd starts braking
        // Stopping sets the top speed to 0 and keeps the target, so the agent brakes at its
        // acceleration and walks on when released.
        if (agent.stopped_ || (agent.stoppingDistance > 0 && toEnd <= agent.stoppingDistance))
            params.maxSpeed = 0;
        else if (!agent.autoBraking && toEnd < slowDown && params.maxSpeed > 0) {
            // The crowd scales the speed down by toEnd / slowDown on this last stretch: ask
            // for that much more, but never for more than reaches the end in this frame. Its
            // velocity sampling would be coarse at such speeds, so it steers straight here.
            params.maxSpeed *=
                slowDown / std::max(toEnd, std::max(params.maxSpeed * deltaTime, 1e-4f));
            params.updateFlags &= ~(DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION);
        }
    } else if (agent.stopped_) {
        params.maxSpeed = 0;
    }
    if (!sameParams(params, ag.params)) crowd->updateAgentParameters(agent.crowdIndex_, &params);

    // Checking a whole corridor costs time, so it is done just on frames with tile work. A
    // corridor is invalid once one of its polygons is gone or no longer passes the filter.
    if (tilesChanged && ag.targetState == DT_CROWDAGENT_TARGET_VALID) {
        dtQueryFilter filter = filterFor(agent.areaMask);
        if (!ag.corridor.isValid(ag.corridor.getPathCount(), loaded->query.get(), &filter)) {
            agent.stale_ = true;
            // With autoRepath the crowd notices the broken corridor and plans again by itself.
            // Otherwise the target is dropped and the agent stays marked stale.
            if (!agent.autoRepath) crowd->resetMoveTarget(agent.crowdIndex_);
        }
    }
}

void NavState::afterCrowd(NavMeshAgent& agent, float deltaTime) {
    dtCrowdAgent* ag = crowdAgent(agent);
    if (!ag) return;
    if (agent.stale_ && agent.autoRepath && ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
        // Planned again: the new corridor runs over today's polygons.
        dtQueryFilter filter = filterFor(agent.areaMask);
        if (ag->corridor.isValid(ag->corridor.getPathCount(), loaded->query.get(), &filter))
            agent.stale_ = false;
    }
    Transform& t = agent.transform();
    if (agent.updatePosition) {
        t.setPosition({ag->npos[0], ag->npos[1] + agent.baseOffset, ag->npos[2]});
        // Read back instead of reusing the value just set, so that rounding inside the transform
        // is not taken for a move from outside next frame.
        agent.written_ = t.position();
    }
    const float vx = ag->vel[0], vz = ag->vel[2];
    // Below 0.001 units per second the direction of the velocity is mostly noise and would make a
    // standing agent twitch.
    if (agent.updateRotation && vx * vx + vz * vz > 1e-6f && deltaTime > 0) {
        // Turn about the vertical towards the velocity, no faster than the angular speed.
        const Vector3 forward = t.rotation() * Vector3{0, 0, 1};
        // Headings are measured from +z towards +x. Going from 170 to -170 degrees gives -340,
        // which the loops below wrap to the short way, +20.
        float turn = std::atan2(vx, vz) - std::atan2(forward.x, forward.z);
        constexpr float pi = std::numbers::pi_v<float>;
        while (turn > pi) turn -= 2 * pi;
        while (turn < -pi) turn += 2 * pi;
        // At 120 degrees per second and a frame of 0.02 s, an agent turns by at most 2.4 degrees.
        const float limit = std::max(agent.angularSpeed, 0.0f) * kDeg2Rad * deltaTime;
        turn = std::clamp(turn, -limit, limit);
        if (turn != 0)
            t.setRotation(Quaternion::angleAxis(turn * kRad2Deg, {0, 1, 0}) * t.rotation());
    }
}

// ---- obstacles ----

void NavState::addObstacle(NavMeshObstacle& obstacle) {
    obstacle.nav_ = this;
    // Nothing is cut here. The next update takes the rest pose and requests the hole.
    obstacle.placed_ = false;
    obstacles.push_back(&obstacle);
}

void NavState::removeObstacle(NavMeshObstacle& obstacle) {
    uncarve(obstacle);
    std::erase(obstacles, &obstacle);
    obstacle.nav_ = nullptr;
    obstacle.placed_ = false;
}

void NavState::uncarve(NavMeshObstacle& obstacle) {
    if (!obstacle.carved_) return;
    if (loaded) {
        // The tile cache refuses while its request queue is full. The handle is then kept in
        // pendingRemovals, since the obstacle forgets it below and the hole would otherwise stay
        // for good.
        if (dtStatusFailed(loaded->tileCache->removeObstacle(obstacle.carved_)))
            pendingRemovals.push_back(obstacle.carved_);
        else
            tileWork = true;
    }
    obstacle.carved_ = 0;
}

void NavState::updateObstacle(NavMeshObstacle& o, float deltaTime) {
    const Transform& t = o.transform();
    const Vector3 center = t.transformPoint(o.center);
    const Vector3 scale = t.lossyScale();
    // World half extents. The absolute value covers mirrored scales: size 2 at scale -3 gives 3.
    const Vector3 half{std::fabs(o.size.x * scale.x) * 0.5f, std::fabs(o.size.y * scale.y) * 0.5f,
                       std::fabs(o.size.z * scale.z) * 0.5f};
    const Vector3 forward = t.rotation() * Vector3{0, 0, 1};
    // The box is cut upright, so just the turn about the vertical counts and tilt is ignored.
    const float yaw = std::atan2(forward.x, forward.z);
    o.velocity_ = o.placed_ && deltaTime > 0 ? (center - o.lastCenter_) / deltaTime : Vector3{};
    o.lastCenter_ = center;
    if (!o.carving) {
        uncarve(o);
        o.placed_ = false;
        return;
    }

    if (!o.placed_) {
        // Placed, it counts as standing still.
        o.placed_ = true;
        o.restCenter_ = center;
        o.restHalfExtents_ = half;
        o.restYaw_ = yaw;
        // Starting with the full waiting time is what lets the first hole be cut in this same
        // call.
        o.stillFor_ = o.carvingTimeToStationary;
    }
    const float threshold = std::max(o.carvingMoveThreshold, 0.0f);
    // Measured from the rest pose and not from the last frame, so slow drift adds up: at 0.03 a
    // frame and a threshold of 0.1, the fourth frame (0.12) counts as a move.
    const bool moved = (center - o.restCenter_).magnitude() > threshold ||
                       (half - o.restHalfExtents_).magnitude() > threshold ||
                       std::fabs(yaw - o.restYaw_) > 1e-3f;
    // The pose moved to becomes the new rest pose, the waiting time starts over and the old hole
    // is given back.
    if (moved) {
        o.restCenter_ = center;
        o.restHalfExtents_ = half;
        o.restYaw_ = yaw;
        o.stillFor_ = 0;
        uncarve(o);
    } else {
        o.stillFor_ += deltaTime;
    }
    // An existing hole needs no new request. Without carveOnlyStationary the wait is skipped, so a
    // hole reopened above is requested again at the new pose right away.
    if (o.carved_ || (o.carveOnlyStationary && o.stillFor_ < o.carvingTimeToStationary)) return;
    // Agents keep their radius from the box, as from the baked blockers.
    const float r = loaded->settings.agentRadius;
    // Widened in x and z but not in height, along the box's own axes.
    const float extents[3] = {o.restHalfExtents_.x + r, o.restHalfExtents_.y,
                              o.restHalfExtents_.z + r};
    dtObstacleRef ref = 0;
    if (dtStatusSucceed(
            loaded->tileCache->addBoxObstacle(&o.restCenter_.x, extents, o.restYaw_, &ref))) {
        // Set on success alone, so a refused obstacle still counts as not carved and gets here
        // again.
        o.carved_ = ref;
        tileWork = true;
    }
    // Refused while the tile cache is full of requests: tried again next frame.
}

// ---- one frame ----

void NavState::update(float deltaTime) {
    if (!loaded) return;
    dtTileCache& cache = *loaded->tileCache;
    // Old removals go first, ahead of this frame's new requests for the same queue.
    std::erase_if(pendingRemovals, [&](dtObstacleRef ref) {
        const bool removed = dtStatusSucceed(cache.removeObstacle(ref));
        tileWork = tileWork || removed;
        return removed;
    });
    for (NavMeshObstacle* o : obstacles) updateObstacle(*o, deltaTime);
    // Holes cut or reopened now show in the mesh this very frame.
    tilesChanged = tileWork;
    bool upToDate = !tileWork;
    for (int i = 0; i < kTileCacheUpdatesPerFrame && !upToDate; ++i)
        cache.update(deltaTime, loaded->mesh.get(), &upToDate);
    // Work beyond the frame's limit is carried over to the next one.
    tileWork = !upToDate;
    // All settings go in before the single crowd step and all results come out after it, so agents
    // react to the same moment whatever their order in the list.
    for (NavMeshAgent* a : agents) beforeCrowd(*a, deltaTime);
    crowd->update(deltaTime, nullptr);
    for (NavMeshAgent* a : agents) afterCrowd(*a, deltaTime);
}

}  // namespace internal

// ---- NavMesh ----

NavMesh::NavMesh(Loop& loop)
    : state_(std::make_shared<internal::NavState>(loop.world())),
      previous_(internal::currentNavMesh) {
    // The hook holds a weak pointer, so the loop does not keep the state alive and the hook does
    // nothing once the NavMesh is gone. While a step runs, the locked pointer keeps the state in
    // place.
    loop.addPostUpdateHook([weak = std::weak_ptr<internal::NavState>(state_)] {
        if (auto state = weak.lock()) state->update(state->scene.time().deltaTime);
    });
    internal::currentNavMesh = this;
}

NavMesh::~NavMesh() {
    if (internal::currentNavMesh == this) internal::currentNavMesh = previous_;
}

NavMesh& NavMesh::current() {
    if (!internal::currentNavMesh) throw std::logic_error("no navigation mesh exists");
    return *internal::currentNavMesh;
}

NavMesh* NavMesh::currentOrNull() {
    return internal::currentNavMesh;
}

void NavMesh::load(std::string_view baked) {
    // loadMesh finishes before replace() starts, so bad bytes throw while the old mesh is still in
    // use.
    state_->replace(internal::loadMesh(baked));
}

void NavMesh::clear() {
    state_->replace(nullptr);
}

bool NavMesh::loaded() const {
    return state_->loaded != nullptr;
}

float NavMesh::agentRadius() const {
    return state_->loaded ? state_->loaded->settings.agentRadius : 0;
}

bool NavMesh::calculatePath(Vector3 from, Vector3 to, int areaMask, NavMeshPath& path) const {
    return state_->plan(from, to, state_->filterFor(areaMask), path);
}

std::optional<NavMeshHit> NavMesh::samplePosition(Vector3 point, float maxDistance,
                                                  int areaMask) const {
    // Written as a negation so that NaN is refused along with negative distances.
    if (!state_->loaded || !(maxDistance >= 0)) return std::nullopt;
    const dtQueryFilter filter = state_->filterFor(areaMask);
    const float extents[3] = {maxDistance, maxDistance, maxDistance};
    dtPolyRef ref = 0;
    float found[3];
    if (dtStatusFailed(
            state_->loaded->query->findNearestPoly(&point.x, extents, &filter, &ref, found)) ||
        !ref)
        return std::nullopt;
    const Vector3 position = internal::toVector(found);
    const float distance = (position - point).magnitude();
    // The search covers a box, which reaches farther at its corners: with a limit of 1, a point
    // off by (1, 1, 0) is 1.41 away and is turned down here.
    if (distance > maxDistance) return std::nullopt;
    unsigned char area = 0;
    state_->loaded->mesh->getPolyArea(ref, &area);
    return NavMeshHit{position, distance, 1 << area};
}

void NavMesh::setAreaCost(int area, float cost) {
    if (area < 0 || area >= kAreaCount) throw std::out_of_range("areas run from 0 to 15");
    // Detour's search estimates the rest of the way by plain distance. A cost below 1 would make
    // that estimate too high and could lead to worse paths.
    state_->areaCosts[area] = std::max(cost, 1.0f);
    if (!state_->crowd) return;
    // Crowd filters hold copies of the costs and are rewritten for each mask in use. One-off
    // queries build their filter per call and need nothing here.
    for (std::size_t i = 0; i < state_->crowdFilterMasks.size(); ++i)
        *state_->crowd->getEditableFilter(static_cast<int>(i)) =
            state_->filterFor(state_->crowdFilterMasks[i]);
}

float NavMesh::areaCost(int area) const {
    if (area < 0 || area >= kAreaCount) throw std::out_of_range("areas run from 0 to 15");
    return state_->areaCosts[area];
}

void NavMesh::update(float deltaTime) {
    state_->update(deltaTime);
}

}  // namespace tavrin::nav
