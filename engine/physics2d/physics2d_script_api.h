#pragma once
// Publishes the 2D colliders and the query filter to scripts (after the scene types of
// engine/script/scene_script_api.h): tavrin.PolygonCollider2D, tavrin.QueryFilter2D, ...
#include "engine/script/registry.h"

namespace tavrin::script {

void registerPhysics2DScriptApi(Registry& registry);

}  // namespace tavrin::script
