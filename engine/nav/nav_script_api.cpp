/*
 * Binds the navigation types to the script registry under the names scripts use. One function does
 * it in a single pass: the two enums first, then the path, the agent and the obstacle, each as a
 * chained description of a class. Plain settings are bound as fields, straight onto the C++
 * members, while values that come from the simulation go through getters. No state is kept here,
 * so the registry passed in holds the whole result.
 */
#include "engine/nav/nav_script_api.h"

#include "engine/nav/nav.h"
#include "engine/script/binding.h"

namespace tavrin::script {

using namespace nav;

void registerNavScriptApi(Registry& registry) {
    // Scripts see the C++ enumerators under longer names. Both sides share the numeric values, so
    // renumbering PathStatus would change what scripts compare against or have stored.
    enumeration<PathStatus>(registry, "NavMeshPathStatus",
                            {{"PathComplete", PathStatus::Complete},
                             {"PathPartial", PathStatus::Partial},
                             {"PathInvalid", PathStatus::Invalid}});
    // These values run from 0 to 4 in rising quality. The crowd parameters are worked out from
    // that number, so the order matters as well as the names.
    enumeration<AvoidanceQuality>(registry, "ObstacleAvoidanceType",
                                  {{"NoObstacleAvoidance", AvoidanceQuality::None},
                                   {"LowQualityObstacleAvoidance", AvoidanceQuality::Low},
                                   {"MedQualityObstacleAvoidance", AvoidanceQuality::Medium},
                                   {"GoodQualityObstacleAvoidance", AvoidanceQuality::Good},
                                   {"HighQualityObstacleAvoidance", AvoidanceQuality::High}});
    // Both properties have a getter and no setter, so a script reads a path but does not edit it.
    // The corners lambda returns the vector by value, a copy that later changes to the path do not
    // reach. ClearCorners also sets the status to PathInvalid and drops the stored polygons.
    Class<NavMeshPath>(registry, "NavMeshPath")
        .doc("A planned path: its corners from start to end, and whether it reaches the goal")
        .property("corners", [](const NavMeshPath& p) { return p.corners; })
        .property("status", [](const NavMeshPath& p) { return p.status; })
        .method("ClearCorners", &NavMeshPath::clear, doc("Empties the path"));

    // Fields write to the agent without a check. That works because the values are read again and
    // clamped each frame when the crowd parameters are made: a speed of -1, for example, acts as
    // 0. Assigning `destination` discards the result of setDestination, so a script that must know
    // whether the target was accepted calls SetDestination instead.
    Class<NavMeshAgent, Component>(registry, "NavMeshAgent")
        .doc("Walks its object along paths on the navigation mesh")
        .field("speed", &NavMeshAgent::speed)
        .field("angularSpeed", &NavMeshAgent::angularSpeed)
        .field("acceleration", &NavMeshAgent::acceleration)
        .field("stoppingDistance", &NavMeshAgent::stoppingDistance)
        .field("autoBraking", &NavMeshAgent::autoBraking)
        .field("radius", &NavMeshAgent::radius)
        .field("height", &NavMeshAgent::height)
        .field("baseOffset", &NavMeshAgent::baseOffset)
        .field("obstacleAvoidanceType", &NavMeshAgent::quality)
        .field("avoidancePriority", &NavMeshAgent::priority)
        .field("autoRepath", &NavMeshAgent::autoRepath)
        .field("areaMask", &NavMeshAgent::areaMask)
        .field("updatePosition", &NavMeshAgent::updatePosition)
        .field("updateRotation", &NavMeshAgent::updateRotation)
        .property("destination", &NavMeshAgent::destination,
                  [](NavMeshAgent& a, Vector3 target) { a.setDestination(target); })
        .property("velocity", &NavMeshAgent::velocity, &NavMeshAgent::setVelocity)
        .property("nextPosition", &NavMeshAgent::nextPosition)
        .property("steeringTarget", &NavMeshAgent::steeringTarget)
        .property("path", &NavMeshAgent::path)
        .property("hasPath", &NavMeshAgent::hasPath)
        .property("pathPending", &NavMeshAgent::pathPending)
        .property("isPathStale", &NavMeshAgent::isPathStale)
        .property("pathStatus", &NavMeshAgent::pathStatus)
        .property("remainingDistance", &NavMeshAgent::remainingDistance)
        .property("isOnNavMesh", &NavMeshAgent::isOnNavMesh)
        .property("isStopped", &NavMeshAgent::isStopped, &NavMeshAgent::setStopped)
        .method("SetDestination", &NavMeshAgent::setDestination, args("target"),
                doc("Plans a path to the target and follows it; false off the mesh"))
        .method("Warp", &NavMeshAgent::warp, args("position"),
                doc("Moves the agent to the mesh point nearest the position, dropping its path"))
        .method("CalculatePath", &NavMeshAgent::calculatePath, args("target", "path"),
                doc("Plans a path into `path` without following it"))
        .method("SetPath", &NavMeshAgent::setPath, args("path"), doc("Follows a planned path"))
        .method("ResetPath", &NavMeshAgent::resetPath, doc("Drops the path"));

    // `velocity` and `isCarving` are results of the obstacle's frame step and have no setter. A
    // change to the other members takes effect when that step next reads them.
    Class<NavMeshObstacle, Component>(registry, "NavMeshObstacle")
        .doc("A box that cuts a hole into the navigation mesh while it carves and stands still")
        .field("center", &NavMeshObstacle::center)
        .field("size", &NavMeshObstacle::size)
        .field("carving", &NavMeshObstacle::carving)
        .field("carveOnlyStationary", &NavMeshObstacle::carveOnlyStationary)
        .field("carvingMoveThreshold", &NavMeshObstacle::carvingMoveThreshold)
        .field("carvingTimeToStationary", &NavMeshObstacle::carvingTimeToStationary)
        .property("velocity", &NavMeshObstacle::velocity)
        .property("isCarving", &NavMeshObstacle::isCarving);
}

}  // namespace tavrin::script
