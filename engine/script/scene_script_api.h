#pragma once
// Publishes the engine's scene types to scripts: Object, GameObject, Component, Transform and
// RectTransform, with the members scripts use to place and find things, and Task, the native
// frame tasks that operations hand out.
#include "engine/script/registry.h"

namespace tavrin::script {

void registerSceneScriptApi(Registry& registry);

}  // namespace tavrin::script
