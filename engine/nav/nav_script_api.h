#pragma once
// Publishes navigation to scripts: tavrin.NavMeshAgent, tavrin.NavMeshObstacle,
// tavrin.NavMeshPath, tavrin.NavMeshPathStatus, tavrin.ObstacleAvoidanceType.
#include "engine/script/registry.h"

namespace tavrin::script {

void registerNavScriptApi(Registry& registry);

}  // namespace tavrin::script
