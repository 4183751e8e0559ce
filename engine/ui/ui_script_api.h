#pragma once
// Publishes the UI widgets, their callback lists and the tweens to scripts (after the scene
// types of engine/script/scene_script_api.h): tavrin.Button, tavrin.ScrollRect, tavrin.Tween.Move,
// tavrin.Ease, ...
#include "engine/script/registry.h"

namespace tavrin::script {

void registerUiScriptApi(Registry& registry);

}  // namespace tavrin::script
