#pragma once
// Publishes the 2D colliders and the query filter to scripts (after the scene types):
// tavrin.PolygonCollider2D, tavrin.BoxCollider2D, tavrin.QueryFilter2D, ...
#include "engine/script/vm.h"

namespace tavrin::script {

void publishPhysics2DApi(Vm& vm);

}  // namespace tavrin::script
