// The 2D navigation layer: a frame of 200 walking characters through NavMeshAgent2D against
// the same 200 as bare navigation agents, and a reachability test (warp, plan, end check)
// against the plain path query it wraps.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/ratio.h"
#include "engine/loop/loop.h"
#include "engine/nav/nav.h"
#include "engine/scene/world.h"
#include "house/NavMeshAgent2D.h"

namespace tavrin::bench {
namespace {

using namespace tavrin::nav;

// Two rooms of a lobby with a doorway and a counter.
const char* const kLobby = R"({
  "agent": {"radius": 0.3},
  "floors": [{"center": [12, 8], "size": [24, 16]}],
  "blockers": [
    {"center": [12, 4], "size": [0.3, 8]}, {"center": [12, 13.5], "size": [0.3, 5]},
    {"center": [6, 8], "size": [4, 1]}, {"center": [18, 5], "size": [2, 2], "angle": 20}
  ]
})";

constexpr int kWalkers = 200;
constexpr float kFrame = 1.0f / 60;

// Lays the walkers out row by row, 20 to a row, so 200 walkers fill 10 rows: walker 0 stands at
// (1, 1) and walker 199 at (22.85, 14.05), inside the 24 x 16 floor.
Vector2 startOf(int i) {
    return {1 + (i % 20) * 1.15f, 1 + (i / 20) * 1.45f};
}
// Mirrors the start through the floor's centre (12, 8), so walker 0 is bound for (23, 15).
Vector2 goalOf(int i) {
    const Vector2 s = startOf(i);
    return {24 - s.x, 16 - s.y};
}

// The members build on one another, so their order matters: the loop takes the world and the mesh
// takes the loop.
struct Lobby {
    World world;
    Loop loop{world};
    NavMesh mesh{loop};
    Lobby() { mesh.build(kLobby); }
    GameObject& character(int i) {
        GameObject& o = world.createObject("Walker");
        const Vector2 at = startOf(i);
        o.transform().setPosition({at.x, at.y, 0});
        return o;
    }
};

void BM_Walkers200Agent2D(benchmark::State& state) {
    Lobby lobby;
    std::vector<NavMeshAgent2D*> walkers;
    for (int i = 0; i < kWalkers; ++i) {
        auto& w = lobby.character(i).addComponent<NavMeshAgent2D>();
        w.radius = 0.3f;
        const Vector2 goal = goalOf(i);
        w.setDest(goal.x, goal.y);
        walkers.push_back(&w);
    }
    // One step before the timing keeps the work of the first frame out of the measured loop.
    lobby.loop.step(kFrame);
    for (auto _ : state) lobby.loop.step(kFrame);
}
BENCHMARK(BM_Walkers200Agent2D)->Unit(benchmark::kMicrosecond);

// The same characters with the navigation agents on their own objects.
void BM_Walkers200Agents(benchmark::State& state) {
    Lobby lobby;
    for (int i = 0; i < kWalkers; ++i) {
        GameObject& o = lobby.character(i);
        const Vector2 at = startOf(i);
        // The bare agent gets its points on the ground plane, so the 2D y goes into z here and in
        // the destination, replacing the position that character() set.
        o.transform().setPosition({at.x, 0, at.y});
        auto& a = o.addComponent<NavMeshAgent>();
        a.radius = 0.3f;
        a.updatePosition = false;
        a.updateRotation = false;
        const Vector2 goal = goalOf(i);
        a.setDestination({goal.x, 0, goal.y});
    }
    lobby.loop.step(kFrame);
    for (auto _ : state) lobby.loop.step(kFrame);
}
BENCHMARK(BM_Walkers200Agents)->Unit(benchmark::kMicrosecond);

// The loop is not stepped here, so the tests are made from walker 0's start while the goals cycle
// through the 200 mirrored points.
void BM_CanReach(benchmark::State& state) {
    Lobby lobby;
    auto& walker = lobby.character(0).addComponent<NavMeshAgent2D>();
    int i = 0;
    for (auto _ : state) {
        const Vector2 goal = goalOf(i++ % kWalkers);
        benchmark::DoNotOptimize(walker.canReach(goal.x, goal.y, 0.01f));
    }
}
BENCHMARK(BM_CanReach);

// Takes the same start and the same run of goals as BM_CanReach, so the two figures compare like
// with like; one path object is reused for the queries.
void BM_PathQuery(benchmark::State& state) {
    Lobby lobby;
    NavMeshPath path;
    const Vector2 from = startOf(0);
    int i = 0;
    for (auto _ : state) {
        const Vector2 goal = goalOf(i++ % kWalkers);
        benchmark::DoNotOptimize(
            lobby.mesh.calculatePath({from.x, 0, from.y}, {goal.x, 0, goal.y}, kAllAreas, path));
    }
}
BENCHMARK(BM_PathQuery);

}  // namespace
}  // namespace tavrin::bench

// These names must equal the registered benchmark names in full, since the runner anchors its
// pattern at both ends.
TAVRIN_RATIO("walkers_200_agent2d_vs_agents", "BM_Walkers200Agent2D", "BM_Walkers200Agents");
TAVRIN_RATIO("canreach_vs_path_query", "BM_CanReach", "BM_PathQuery");
