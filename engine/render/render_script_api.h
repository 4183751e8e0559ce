#pragma once
// Publishes the renderer's scene components to scripts (after the scene types of
// engine/script/scene_script_api.h): tavrin.SpriteRenderer.
#include "engine/script/registry.h"

namespace tavrin::script {

void registerRenderScriptApi(Registry& registry);

}  // namespace tavrin::script
