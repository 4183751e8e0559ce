#pragma once
// Publishes the UI widgets, their callback lists and the tweens to scripts (after the scene
// types of engine/script/scene_api.h): tavrin.Button, tavrin.ScrollRect, tavrin.Tween.Move,
// tavrin.Ease, ...
#include "engine/script/vm.h"

namespace tavrin::script {

void publishUiApi(Vm& vm);

}  // namespace tavrin::script
