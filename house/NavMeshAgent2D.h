#pragma once
// Navigation for the characters of the 2D house scene. Paths are planned on the navigation
// mesh, which lies under the scene plane as (x, y) <-> (x, 0, y) (NavMeshUtils2D): each
// character has a hidden 3D agent, and `NavMeshAgent2D` passes destinations and warps down
// to it and reads paths, velocities and positions back as 2D values.
//
// The hidden agent plans and steers but never moves its own transform: the scripts move the
// visible characters (a character with a dynamic 2D body follows the agent's transform in
// the fixed step). The agent's transform changes only when it is created, warped (`Warp`,
// `LuaWarp`, `canReach`) and when the stuck rule brings it back under its character.
//
// Calls that need the agent on the mesh (destinations, velocity, stopping, paths) do nothing
// while it is off the mesh, and log one warning naming the character and the call.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/math.h"
#include "engine/loop/task.h"
#include "engine/nav/nav.h"
#include "engine/physics2d/physics2d.h"
#include "engine/scene/component.h"
#include "engine/script/patch.h"

// The 2D form of a path.
struct NavMeshPath2D {
    std::vector<tavrin::Vector2> corners;  // from the agent to the end
    tavrin::nav::PathStatus status = tavrin::nav::PathStatus::Invalid;
};

class NavMeshAgent2D : public tavrin::Component {
public:
    // The hidden agent's body stands this far below the scene plane.
    static constexpr float kAgentDepth = -0.5f;
    // The stuck threshold of a character without an enabled 2D collider.
    static constexpr float kDefaultStuckThreshold = 2;
    static constexpr const char* kStuckMessage = "stopped agent because of collision in 2D plane";

    // Per-character settings, copied to the hidden agent every frame.
    float speed = 3.5f;
    float angularSpeed = 120;
    float acceleration = 8;
    float stoppingDistance = 0;  // also the radius within which hasReach reports arrival
    bool autoBraking = true;
    float radius = 0.5f;
    tavrin::nav::AvoidanceQuality quality = tavrin::nav::AvoidanceQuality::High;
    int priority = 50;
    bool autoRepath = true;

    tavrin::Handle<tavrin::nav::NavMeshAgent> agent;
    tavrin::Handle<tavrin::physics2d::Rigidbody2D> rigidbody2D;
    tavrin::Handle<tavrin::physics2d::Collider2D> collider2D;
    tavrin::Vector2 dest{};  // the last destination of setDest, LuaWarp or canReach
    std::function<void(float)> onMoveCallBack;  // for the scripts; never called here
    tavrin::nav::NavMeshPath cachePath;         // left by canReach, followed on useCache
    tavrin::Vector2 tempVec2{};                 // the last screen-entry point

    NavMeshAgent2D();

    void awake() override;
    void update() override;
    void fixedUpdate() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    tavrin::Vector2 destination();
    void setDestination(tavrin::Vector2 value);
    void SetDestination(tavrin::Vector2 value);
    void setDest(float x, float y);
    void Warp(tavrin::Vector2 position);
    void LuaWarp(float x, float y);
    tavrin::Vector2 velocity();
    void setVelocity(tavrin::Vector2 value);
    tavrin::Vector2 truePosition();
    NavMeshPath2D path();
    // Plans without following; false, with `path` untouched, when planning fails.
    bool CalculatePath(tavrin::Vector2 target, NavMeshPath2D& path);
    // Warps the agent under the character, plans to (x, y) into cachePath and tells whether
    // the path ends within the tolerance of it, measured as a squared distance.
    bool canReach(float x, float y, float tolerance);
    void useCache();
    bool hasReach();
    // The walkable point nearest below the hidden agent; its own position when there is none.
    tavrin::Vector3 sample();
    bool CurrentInView();
    bool worldInSight(tavrin::Vector3 world);
    // Where a path, walked from this object, comes into the main camera's view (a world
    // point). `index` becomes the position of the first corner in view, or the number of
    // corners when none is. Starting in view, it is this object's own position.
    tavrin::Vector2 SampleScreen(const std::vector<tavrin::Vector3>& corners, int& index);
    tavrin::Vector2 SampleScreenPosition(int& index);

    bool hasPath();
    bool isOnNavMesh();
    bool isPathStale();
    bool pathPending();
    tavrin::nav::PathStatus pathStatus();
    float remainingDistance();
    bool isStopped();
    void setIsStopped(bool stopped);
    void ResetPath();

    // The stuck threshold: twice the larger half-size of the 2D collider's bounds, or 2 while
    // it has none (no collider, or a disabled one).
    float stuckThreshold() const;

private:
    bool IsStuck();
    bool inSight(tavrin::Vector3 viewport);
    void onSegment(tavrin::Vector3 from, tavrin::Vector3 to);
    tavrin::Task change();
    // The agent, when it is on the mesh; otherwise a warning naming `operation`.
    tavrin::nav::NavMeshAgent* onMesh(const char* operation);
    tavrin::Vector2 ownPosition() const;

    bool named_ = false;

    static inline tavrin::script::PatchSlot kCtor{"NavMeshAgent2D", ".ctor"};
    static inline tavrin::script::PatchSlot kAwake{"NavMeshAgent2D", "Awake"};
    static inline tavrin::script::PatchSlot kUpdate{"NavMeshAgent2D", "Update"};
    static inline tavrin::script::PatchSlot kFixedUpdate{"NavMeshAgent2D", "FixedUpdate"};
    static inline tavrin::script::PatchSlot kOnEnable{"NavMeshAgent2D", "OnEnable"};
    static inline tavrin::script::PatchSlot kOnDisable{"NavMeshAgent2D", "OnDisable"};
    static inline tavrin::script::PatchSlot kOnDestroy{"NavMeshAgent2D", "OnDestroy"};
    static inline tavrin::script::PatchSlot kGetDestination{"NavMeshAgent2D", "get_destination"};
    static inline tavrin::script::PatchSlot kSetDestinationProperty{"NavMeshAgent2D",
                                                                    "set_destination"};
    static inline tavrin::script::PatchSlot kSetDestination{"NavMeshAgent2D", "SetDestination"};
    static inline tavrin::script::PatchSlot kSetDest{"NavMeshAgent2D", "setDest"};
    static inline tavrin::script::PatchSlot kWarp{"NavMeshAgent2D", "Warp"};
    static inline tavrin::script::PatchSlot kLuaWarp{"NavMeshAgent2D", "LuaWarp"};
    static inline tavrin::script::PatchSlot kGetVelocity{"NavMeshAgent2D", "get_velocity"};
    static inline tavrin::script::PatchSlot kSetVelocity{"NavMeshAgent2D", "set_velocity"};
    static inline tavrin::script::PatchSlot kGetTruePosition{"NavMeshAgent2D", "get_truePosition"};
    static inline tavrin::script::PatchSlot kGetPath{"NavMeshAgent2D", "get_path"};
    static inline tavrin::script::PatchSlot kCalculatePath{"NavMeshAgent2D", "CalculatePath"};
    static inline tavrin::script::PatchSlot kCanReach{"NavMeshAgent2D", "canReach"};
    static inline tavrin::script::PatchSlot kUseCache{"NavMeshAgent2D", "useCache"};
    static inline tavrin::script::PatchSlot kHasReach{"NavMeshAgent2D", "hasReach"};
    static inline tavrin::script::PatchSlot kSample{"NavMeshAgent2D", "sample"};
    static inline tavrin::script::PatchSlot kCurrentInView{"NavMeshAgent2D", "CurrentInView"};
    static inline tavrin::script::PatchSlot kWorldInSight{"NavMeshAgent2D", "worldInSight"};
    static inline tavrin::script::PatchSlot kSampleScreen{"NavMeshAgent2D", "SampleScreen"};
    static inline tavrin::script::PatchSlot kSampleScreenPosition{"NavMeshAgent2D",
                                                                  "SampleScreenPosition"};
    static inline tavrin::script::PatchSlot kGetHasPath{"NavMeshAgent2D", "get_hasPath"};
    static inline tavrin::script::PatchSlot kGetIsOnNavMesh{"NavMeshAgent2D", "get_isOnNavMesh"};
    static inline tavrin::script::PatchSlot kGetIsPathStale{"NavMeshAgent2D", "get_isPathStale"};
    static inline tavrin::script::PatchSlot kGetPathPending{"NavMeshAgent2D", "get_pathPending"};
    static inline tavrin::script::PatchSlot kGetPathStatus{"NavMeshAgent2D", "get_pathStatus"};
    static inline tavrin::script::PatchSlot kGetRemainingDistance{"NavMeshAgent2D",
                                                                  "get_remainingDistance"};
    static inline tavrin::script::PatchSlot kGetIsStopped{"NavMeshAgent2D", "get_isStopped"};
    static inline tavrin::script::PatchSlot kSetIsStopped{"NavMeshAgent2D", "set_isStopped"};
    static inline tavrin::script::PatchSlot kResetPath{"NavMeshAgent2D", "ResetPath"};
    static inline tavrin::script::PatchSlot kIsStuck{"NavMeshAgent2D", "IsStuck"};
    static inline tavrin::script::PatchSlot kInSight{"NavMeshAgent2D", "inSight"};
    static inline tavrin::script::PatchSlot kOnSegment{"NavMeshAgent2D", "onSegment"};
    static inline tavrin::script::PatchSlot kChange{"NavMeshAgent2D", "change"};
};

// The search for a walkable point below a scene point (x, y), as `Utils.sample` offers it to
// the scripts: up to 20 tries, each 0.15 lower in y, for mesh within 0.01 of the point in the
// first area. None when every try fails.
std::optional<tavrin::Vector3> walkablePointBelow(tavrin::Vector2 point);
// `walkablePointBelow`, or the marker (10001, -0.5, y - 3) when there is none: an x of 10001
// tells the scripts that nothing walkable was found.
tavrin::Vector3 sampleNavMeshBelow(float x, float y);
