#pragma once
// Navigation on Recast and Detour: a mesh built from a description of the walkable ground,
// paths planned on it, agents steered along them with avoidance, and box obstacles that cut
// holes into it while they stand still.
//
// The mesh lies in the xz plane of the scene (a 2D scene maps (x, y) to (x, 0, y)). Areas are
// numbered 0 to 15; an area mask has bit n set for area n (`kAllAreas` for every one).
//
// `NavMesh` holds the loaded mesh and steps once a frame, after the components' update: it
// cuts or reopens the holes of obstacles that stopped or moved, then moves every agent. Agents
// and obstacles join the current `NavMesh` when they are enabled and follow it when it loads
// another mesh.
//
// Description of the walkable ground (JSON, every key but "floors" optional):
//   {
//     "agent": {"radius": 0.5, "height": 2, "climb": 0.4},   the agent the mesh is made for
//     "cellSize": 0.1,                                       grid resolution, world units
//     "tileSize": 64,                                        cells per tile side, 16..128
//     "floors": [shape, ...],                                walkable, later floors painting
//     "blockers": [shape, ...]                               their area over earlier ones
//   }
//   shape: {"points": [[x, y], ...]} for a simple polygon, or {"center": [x, y],
//   "size": [w, h], "angle": degrees} for a box; a floor may carry "area": 0..15 (0 at first).
// Ground closer to a blocker or to the floor's edge than the agent radius is not walkable.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/math.h"
#include "engine/scene/component.h"

namespace tavrin {
class ComponentRegistry;
class Loop;
}  // namespace tavrin

namespace tavrin::nav {

namespace internal {
struct NavState;
}

constexpr int kAreaCount = 16;
constexpr int kAllAreas = -1;

class NavMeshError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The mesh described by `descriptionJson`, baked into bytes for `NavMesh::load`. Throws
// NavMeshError naming what is wrong with the description.
std::string bakeNavMesh(std::string_view descriptionJson);

// The values are the ones scripts use.
enum class PathStatus { Complete = 0, Partial = 1, Invalid = 2 };

struct NavMeshPath {
    // From the start to the end of the path (the point nearest the goal when partial).
    std::vector<Vector3> corners;
    PathStatus status = PathStatus::Invalid;
    void clear() {
        corners.clear();
        polygons_.clear();
        status = PathStatus::Invalid;
    }

private:
    friend struct internal::NavState;
    friend class NavMeshAgent;
    std::vector<std::uint32_t> polygons_;  // the mesh polygons it crosses, for an agent to take
};

struct NavMeshHit {
    Vector3 position;
    float distance = 0;
    int mask = 0;  // the area bit of the polygon found
};

class NavMesh {
public:
    // Steps after the update phase of `loop` for as long as both live. Empty until loaded.
    explicit NavMesh(Loop& loop);
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // The most recently constructed live one.
    static NavMesh& current();
    static NavMesh* currentOrNull();

    // Replaces the mesh by a baked one. Throws NavMeshError on bytes that are not one, and
    // then keeps the mesh it had.
    void load(std::string_view baked);
    void build(std::string_view descriptionJson) { load(bakeNavMesh(descriptionJson)); }
    void clear();
    bool loaded() const;
    float agentRadius() const;  // of the loaded mesh

    // A path between the points nearest `from` and `to` on the mesh. False, with the path
    // emptied and invalid, when either has no mesh within reach; a goal that cannot be reached
    // gives a partial path to the nearest point that can.
    bool calculatePath(Vector3 from, Vector3 to, int areaMask, NavMeshPath& path) const;
    // The nearest point of the mesh within `maxDistance` of `point`, in the masked areas.
    std::optional<NavMeshHit> samplePosition(Vector3 point, float maxDistance, int areaMask) const;
    // The cost of walking one unit in the area (1 at first, at least 1).
    void setAreaCost(int area, float cost);
    float areaCost(int area) const;

    // One frame: the loop calls it with the frame's delta time.
    void update(float deltaTime);

private:
    friend struct internal::NavState;
    std::shared_ptr<internal::NavState> state_;
    NavMesh* previous_;
};

// The values are the ones scene files and scripts use.
enum class AvoidanceQuality { None = 0, Low = 1, Medium = 2, Good = 3, High = 4 };

// An agent walks its transform along paths on the mesh. Its settings are read every frame.
class NavMeshAgent : public Component {
public:
    float speed = 3.5f;          // units per second
    float angularSpeed = 120;    // degrees per second, for turning the transform
    float acceleration = 8;      // units per second squared
    float stoppingDistance = 0;  // stops this close to the destination
    bool autoBraking = true;     // slows down on the last stretch instead of running on
    float radius = 0.5f;
    float height = 2;
    float baseOffset = 0;  // the transform stands this far above the mesh
    AvoidanceQuality quality = AvoidanceQuality::High;
    // Kept for scripts; the crowd weighs every agent alike.
    int priority = 50;
    bool autoRepath = true;  // plans again when the mesh changes under the path
    int areaMask = kAllAreas;
    // The transform follows the agent; moving the transform moves the agent. Set again after
    // a while off, the transform jumps to where the agent is.
    bool updatePosition = true;
    bool updateRotation = true;  // the transform turns to face where the agent goes

    ~NavMeshAgent() override;

    // Plans a path to the point of the mesh nearest `target` and follows it. False when the
    // agent or the target is not on the mesh.
    bool setDestination(Vector3 target);
    Vector3 destination() const;
    Vector3 velocity() const;
    void setVelocity(Vector3 velocity);  // the agent steers on from there
    // Where the simulation has the agent (with its base offset).
    Vector3 nextPosition() const;
    // The corner the agent heads for now.
    Vector3 steeringTarget() const;
    // Moves the agent and its transform to the point of the mesh nearest `position`, dropping
    // its path. False, and nothing moves, when there is no mesh near it.
    bool warp(Vector3 position);

    NavMeshPath path() const;
    bool calculatePath(Vector3 target, NavMeshPath& path) const;
    // Follows a path planned from where the agent stands (else plans to its end).
    bool setPath(const NavMeshPath& path);
    void resetPath();

    bool hasPath() const;
    bool pathPending() const;
    // The mesh changed under the path and it has not been planned again yet.
    bool isPathStale() const { return stale_; }
    PathStatus pathStatus() const;
    // Along the path; infinite while the first path is being planned, 0 without a path.
    float remainingDistance() const;
    bool isOnNavMesh() const;
    bool isStopped() const { return stopped_; }
    void setStopped(bool stopped) { stopped_ = stopped; }

    void onEnable() override;
    void onDisable() override;

private:
    friend struct internal::NavState;
    internal::NavState* nav_ = nullptr;
    int crowdIndex_ = -1;
    Vector3 destination_{};
    bool stale_ = false;
    bool stopped_ = false;
    int filter_ = 0;
    Vector3 written_{};     // the transform position as the agent last left it
    bool followed_ = true;  // updatePosition as of the last frame
};

// A box that, with `carving` on, cuts a hole into the mesh, widened by the mesh's agent
// radius: at once when it is enabled, and, after it moved farther than
// `carvingMoveThreshold` (which reopens the hole), once it has stood still for
// `carvingTimeToStationary` seconds. Without `carveOnlyStationary` the hole moves with it.
// Disabled or destroyed, it gives the ground back. Holes show from the frame they are cut.
class NavMeshObstacle : public Component {
public:
    Vector3 center{};
    Vector3 size{1, 1, 1};
    bool carving = false;
    bool carveOnlyStationary = true;
    float carvingMoveThreshold = 0.1f;
    float carvingTimeToStationary = 0.5f;

    ~NavMeshObstacle() override;

    // Measured from its movement over the last frame.
    Vector3 velocity() const { return velocity_; }
    // The hole is cut (or being cut) into the mesh.
    bool isCarving() const { return carved_ != 0; }

    void onEnable() override;
    void onDisable() override;

private:
    friend struct internal::NavState;
    internal::NavState* nav_ = nullptr;
    std::uint32_t carved_ = 0;  // the tile cache's obstacle
    bool placed_ = false;       // has a rest pose
    Vector3 restCenter_{}, restHalfExtents_{}, lastCenter_{}, velocity_{};
    float restYaw_ = 0;
    float stillFor_ = 0;
};

// NavMeshAgent and NavMeshObstacle.
void registerNavTypes(ComponentRegistry& registry);

}  // namespace tavrin::nav
