#pragma once
// The Detour side of nav: the loaded mesh (tile cache, mesh, query), the crowd and the
// agents and obstacles that use them. Shared by the module's sources only.
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>

#include <memory>

#include "engine/nav/internal/format.h"
#include "engine/nav/nav.h"
#include "engine/scene/world.h"

namespace tavrin::nav::internal {

// Detour's objects come from its own allocators and go back to them.
struct TileCacheFree {
    void operator()(dtTileCache* p) const { dtFreeTileCache(p); }
};
struct NavMeshFree {
    void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); }
};
struct QueryFree {
    void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); }
};
struct CrowdFree {
    void operator()(dtCrowd* p) const { dtFreeCrowd(p); }
};

// Polygons of area n get flag bit n: Detour skips polygons without flags.
struct AreaFlags : dtTileCacheMeshProcess {
    void process(dtNavMeshCreateParams* params, unsigned char* areas,
                 unsigned short* flags) override;
};

// A loaded mesh: the tile cache rebuilds its tiles when obstacles come and go.
struct LoadedMesh {
    BakedSettings settings;
    ZlibCompressor compressor;
    dtTileCacheAlloc allocator;
    AreaFlags areaFlags;
    std::unique_ptr<dtTileCache, TileCacheFree> tileCache;
    std::unique_ptr<dtNavMesh, NavMeshFree> mesh;
    std::unique_ptr<dtNavMeshQuery, QueryFree> query;
};
std::unique_ptr<LoadedMesh> loadMesh(std::string_view baked);  // throws NavMeshError

struct NavState {
    explicit NavState(World& world);
    ~NavState();
    static NavState* of(NavMesh& mesh) { return mesh.state_.get(); }

    World& scene;
    std::unique_ptr<LoadedMesh> loaded;
    std::unique_ptr<dtCrowd, CrowdFree> crowd;
    int crowdCapacity = 64;
    std::vector<NavMeshAgent*> agents;
    std::vector<NavMeshObstacle*> obstacles;
    std::vector<dtObstacleRef> pendingRemovals;  // refused while the tile cache was busy
    float areaCosts[kAreaCount];
    // Crowd filters by area mask; the crowd has a fixed number of them.
    std::vector<int> crowdFilterMasks;
    bool tileWork = false;      // obstacle requests the tile cache has not finished
    bool tilesChanged = false;  // tiles were rebuilt this frame

    // The search box for points near the mesh: agents placed, destinations, path ends.
    static constexpr float kReach[3] = {2, 1, 2};
    // The crowd gives each agent's corridor room for this many polygons.
    static constexpr int kCorridorPolygons = 256;

    void replace(std::unique_ptr<LoadedMesh> mesh);
    void update(float deltaTime);

    dtQueryFilter filterFor(int areaMask) const;
    int crowdFilterFor(int areaMask);
    dtPolyRef nearest(const Vector3& point, const dtQueryFilter& filter, Vector3& onMesh) const;
    bool plan(Vector3 from, Vector3 to, const dtQueryFilter& filter, NavMeshPath& path) const;
    void straighten(const float* from, const float* to, const dtPolyRef* polygons, int count,
                    std::vector<Vector3>& corners) const;

    // Agents
    void addAgent(NavMeshAgent& agent);
    void removeAgent(NavMeshAgent& agent);
    bool place(NavMeshAgent& agent, const Vector3& position);  // into the crowd, path dropped
    void leaveCrowd(NavMeshAgent& agent);
    void growCrowd();
    dtCrowdAgentParams paramsOf(NavMeshAgent& agent);
    const dtCrowdAgent* crowdAgent(const NavMeshAgent& agent) const;
    dtCrowdAgent* crowdAgent(NavMeshAgent& agent);
    void beforeCrowd(NavMeshAgent& agent, float deltaTime);
    void afterCrowd(NavMeshAgent& agent, float deltaTime);

    // Obstacles
    void addObstacle(NavMeshObstacle& obstacle);
    void removeObstacle(NavMeshObstacle& obstacle);
    void uncarve(NavMeshObstacle& obstacle);
    void updateObstacle(NavMeshObstacle& obstacle, float deltaTime);
};

inline Vector3 toVector(const float* v) {
    return {v[0], v[1], v[2]};
}

// A path is being planned for the agent.
inline bool pending(const dtCrowdAgent& ag) {
    return ag.targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
           ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

}  // namespace tavrin::nav::internal
