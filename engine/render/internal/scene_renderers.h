#pragma once
// The enabled renderers of the scene that the renderer collects each frame.
#include "engine/render/internal/enabled_list.h"
#include "engine/render/mesh.h"
#include "engine/render/render.h"

namespace tavrin::internal {

EnabledList<SpriteRenderer>& enabledSpriteRenderers();
EnabledList<SpriteMask>& enabledSpriteMasks();
EnabledList<MeshRenderer>& enabledMeshRenderers();

}  // namespace tavrin::internal
