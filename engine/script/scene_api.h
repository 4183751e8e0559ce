#pragma once
// Publishes the engine's scene types to scripts: Object, GameObject, Component, Transform and
// RectTransform, with the members scripts use to place and find things.
#include "engine/script/vm.h"

namespace tavrin::script {

void publishSceneApi(Vm& vm);

}  // namespace tavrin::script
