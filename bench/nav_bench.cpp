// Navigation: a path query through our mesh against the bare Detour calls it makes, and a
// frame of 200 agents through our components against the same agents in a bare crowd.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/ratio.h"
#include "engine/loop/loop.h"
#include "engine/nav/internal/state.h"
#include "engine/nav/nav.h"
#include "engine/scene/world.h"

namespace tavrin::bench {
namespace {

using namespace tavrin::nav;

// A house of six rooms, 24 x 16, with doors between them and some furniture.
const char* const kHouse = R"({
  "agent": {"radius": 0.3},
  "floors": [{"center": [12, 8], "size": [24, 16]}],
  "blockers": [
    {"center": [8, 1.5], "size": [0.3, 3]}, {"center": [8, 7.75], "size": [0.3, 6.5]},
    {"center": [8, 14.25], "size": [0.3, 3.5]},
    {"center": [16, 1.5], "size": [0.3, 3]}, {"center": [16, 7.75], "size": [0.3, 6.5]},
    {"center": [16, 14.25], "size": [0.3, 3.5]},
    {"center": [2, 8], "size": [4, 0.3]}, {"center": [8.75, 8], "size": [6.5, 0.3]},
    {"center": [16.75, 8], "size": [6.5, 0.3]}, {"center": [22.75, 8], "size": [2.5, 0.3]},
    {"center": [4, 4], "size": [2, 1]}, {"center": [12, 12], "size": [1.5, 1.5], "angle": 30},
    {"center": [20, 4], "size": [3, 0.8]}, {"points": [[3, 11], [5, 11], [4, 13.5]]}
  ]
})";

// Bakes the house on the first call and keeps the bytes, so the benchmarks load identical mesh
// data and the bake is paid for once, outside the timing loops.
const std::string& baked() {
    static const std::string bytes = bakeNavMesh(kHouse);
    return bytes;
}

Vector3 at(float x, float y) {
    return {x, 0, y};
}

// Both path benchmarks walk this table in order and wrap around, so query 8 is trip 0 again.
const std::pair<Vector3, Vector3> kTrips[] = {
    {at(1, 1), at(23, 15)}, {at(23, 1), at(1, 15)}, {at(12, 2), at(12, 14)},
    {at(2, 6), at(22, 10)}, {at(6, 14), at(18, 2)}, {at(10, 4), at(14, 12)},
    {at(20, 14), at(3, 3)}, {at(1, 9), at(23, 7)},
};

void BM_NavPathOurs(benchmark::State& state) {
    World world;
    Loop loop(world);
    NavMesh mesh(loop);
    mesh.load(baked());
    NavMeshPath path;
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& [from, to] = kTrips[i++ % std::size(kTrips)];
        benchmark::DoNotOptimize(mesh.calculatePath(from, to, kAllAreas, path));
        benchmark::DoNotOptimize(path.corners.data());
    }
}
BENCHMARK(BM_NavPathOurs);

// The same work with Detour's query alone: nearest polygons, path, straightened corners.
void BM_NavPathDetour(benchmark::State& state) {
    World world;
    Loop loop(world);
    NavMesh mesh(loop);
    mesh.load(baked());
    dtNavMeshQuery& query = *internal::NavState::of(mesh)->loaded->query;
    dtQueryFilter filter;
    // Half sizes of the search box: it reaches 2 units sideways and 1 up or down from the point.
    const float extents[3] = {2, 1, 2};
    dtPolyRef polygons[512];
    float corners[256 * 3];
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& [from, to] = kTrips[i++ % std::size(kTrips)];
        dtPolyRef startRef = 0, endRef = 0;
        float start[3], end[3];
        // Detour reads three floats from this address, which relies on x, y and z lying side by
        // side in Vector3.
        query.findNearestPoly(&from.x, extents, &filter, &startRef, start);
        query.findNearestPoly(&to.x, extents, &filter, &endRef, end);
        int count = 0, cornerCount = 0;
        query.findPath(startRef, endRef, start, end, &filter, polygons, &count, 512);
        // A path that stops short of the goal ends in another polygon. The end point then moves to
        // the nearest point on that polygon, so the corners stay inside the path found. The count
        // test guards the index when no path came back.
        if (count > 0 && polygons[count - 1] != endRef)
            query.closestPointOnPoly(polygons[count - 1], end, end, nullptr);
        // The null arguments leave out the per-corner flags and polygon references; at most 256
        // corners are written, which is what the array holds.
        query.findStraightPath(start, end, polygons, count, corners, nullptr, nullptr, &cornerCount,
                               256);
        benchmark::DoNotOptimize(corners);
        benchmark::DoNotOptimize(cornerCount);
    }
}
BENCHMARK(BM_NavPathDetour);

constexpr int kAgents = 200;
constexpr float kFrame = 1.0f / 60;
constexpr int kFramesPerLeg = 240;  // then everyone turns back

// A grid of start points over the house, each agent bound for the point mirrored through
// the centre.
std::vector<std::pair<Vector3, Vector3>> agentTrips() {
    std::vector<std::pair<Vector3, Vector3>> trips;
    for (int i = 0; i < kAgents; ++i) {
        // Agent 45 is in column 5 of row 2: it starts at (6.75, 3.9) and heads for (17.25, 12.1).
        const float x = 1 + (i % 20) * 1.15f, y = 1 + (i / 20) * 1.45f;
        trips.push_back({at(x, y), at(24 - x, 16 - y)});
    }
    return trips;
}

// Holds a world with 200 agents already under way. agents[i] belongs to trips[i], a pairing both
// crowd benchmarks rely on, and trips is filled before the constructor body reads it.
struct CrowdScene {
    World world;
    Loop loop{world};
    NavMesh mesh{loop};
    std::vector<NavMeshAgent*> agents;
    std::vector<std::pair<Vector3, Vector3>> trips = agentTrips();
    CrowdScene() {
        mesh.load(baked());
        for (const auto& [from, to] : trips) {
            GameObject& o = world.createObject("Agent");
            o.transform().setPosition(from);
            auto& agent = o.addComponent<NavMeshAgent>();
            agent.radius = 0.3f;
            agent.setDestination(to);
            agents.push_back(&agent);
        }
        loop.step(kFrame);  // the agents hand their settings to the crowd
    }
};

void BM_Crowd200Ours(benchmark::State& state) {
    CrowdScene scene;
    int frame = 0;
    bool back = false;
    for (auto _ : state) {
        // Frame 240 sends everyone back to their start points and frame 480 out again; the first
        // leg uses the destinations set in CrowdScene.
        if (++frame % kFramesPerLeg == 0) {
            back = !back;
            for (int i = 0; i < kAgents; ++i)
                scene.agents[i]->setDestination(back ? scene.trips[i].first
                                                     : scene.trips[i].second);
        }
        scene.loop.step(kFrame);
    }
    state.counters["agents"] = kAgents;
}
BENCHMARK(BM_Crowd200Ours)->Unit(benchmark::kMicrosecond);

// The same agents, settings and destinations in a bare crowd on the same mesh.
void BM_Crowd200Detour(benchmark::State& state) {
    CrowdScene scene;  // for its mesh and the settings its agents were given
    internal::NavState& nav = *internal::NavState::of(scene.mesh);
    // Declared after scene, so the crowd is destroyed before the mesh it points to.
    std::unique_ptr<dtCrowd, internal::CrowdFree> crowd(dtAllocCrowd());
    crowd->init(nav.crowdCapacity, 2, nav.loaded->mesh.get());  // 2: our largest agent radius
    // The copied agent settings choose an avoidance profile by index, so these four profiles must
    // be the same in both crowds.
    for (int i = 0; i < 4; ++i)
        crowd->setObstacleAvoidanceParams(i, nav.crowd->getObstacleAvoidanceParams(i));
    const dtQueryFilter& filter = *crowd->getFilter(0);
    const float extents[3] = {2, 1, 2};
    dtNavMeshQuery& query = *nav.loaded->query;
    // Snaps a destination to the mesh, because the crowd wants a polygon and a point on it. If
    // nothing lies within the box, ref stays 0 and Detour turns the request down.
    auto target = [&](int index, Vector3 to) {
        dtPolyRef ref = 0;
        float onMesh[3];
        query.findNearestPoly(&to.x, extents, &filter, &ref, onMesh);
        crowd->requestMoveTarget(index, ref, onMesh);
    };
    // Adds the agents in trip order, as the turning code below addresses agent i of this crowd by
    // trip i. A fresh crowd hands out its slots from 0 upwards.
    for (int i = 0; i < kAgents; ++i)
        for (int k = 0; k < nav.crowd->getAgentCount(); ++k) {
            // getAgentCount gives the number of slots, not of agents in use, hence the active
            // test; userData tells which component a slot belongs to.
            const dtCrowdAgent& ours = *nav.crowd->getAgent(k);
            if (!ours.active || ours.params.userData != scene.agents[i]) continue;
            target(crowd->addAgent(ours.npos, &ours.params), scene.trips[i].second);
        }
    int frame = 0;
    bool back = false;
    for (auto _ : state) {
        if (++frame % kFramesPerLeg == 0) {
            back = !back;
            for (int i = 0; i < kAgents; ++i)
                target(i, back ? scene.trips[i].first : scene.trips[i].second);
        }
        crowd->update(kFrame, nullptr);
    }
}
BENCHMARK(BM_Crowd200Detour)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tavrin::bench

TAVRIN_RATIO("nav_path_vs_detour", "BM_NavPathOurs", "BM_NavPathDetour");
TAVRIN_RATIO("crowd_200_vs_detour", "BM_Crowd200Ours", "BM_Crowd200Detour");
