#pragma once
// Publishes the 2D bodies and colliders to scripts: tavrin.Rigidbody2D, tavrin.BoxCollider2D,
// tavrin.BodyType, ...
#include "engine/script/registry.h"

namespace tavrin::script {

void registerPhysics2DScriptApi(Registry& registry);

}  // namespace tavrin::script
