#pragma once
// Publishes the 2D bodies, colliders and the query filter to scripts (after the scene types of
// engine/script/scene_script_api.h): tavrin.Rigidbody2D, tavrin.BoxCollider2D,
// tavrin.QueryFilter2D, tavrin.BodyType, ...
#include "engine/script/registry.h"

namespace tavrin::script {

void registerPhysics2DScriptApi(Registry& registry);

}  // namespace tavrin::script
