#include "engine/render/render_script_api.h"

#include "engine/render/render.h"
#include "engine/script/binding.h"

namespace tavrin::script {

void registerRenderScriptApi(Registry& registry) {
    Class<SpriteRenderer, Component>(registry, "SpriteRenderer")
        .doc("Shows a sprite in the scene")
        .field("color", &SpriteRenderer::color)
        .field("flipX", &SpriteRenderer::flipX)
        .field("flipY", &SpriteRenderer::flipY)
        .field("sortingLayer", &SpriteRenderer::sortingLayer)
        .field("sortingOrder", &SpriteRenderer::sortingOrder);
}

}  // namespace tavrin::script
