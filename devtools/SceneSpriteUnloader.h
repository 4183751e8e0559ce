#pragma once
// Frees the textures of a scene when it goes: once destroyed (with its scene, or on its own),
// it unloads the texture of every sprite that a component of its scene names and that no
// component of another loaded scene names. Unloading drops the decoded pixels and the
// device's copy; a texture used again later decodes again on its next use.
//
// A scene being unloaded loses its objects one by one, so the objects destroyed before this
// component are no longer there to look at: the textures the scene names when it has started
// are noted then (weakly, keeping nothing alive) and joined to those it names at the end.
#include <memory>
#include <vector>

#include "engine/scene/component.h"

namespace tavrin {
class Scene;
class Texture;
}  // namespace tavrin

class SceneSpriteUnloader : public tavrin::Component {
public:
    // Notes the textures the scene names once its objects have all started.
    void start() override;
    void onDestroy() override;

    // Unloads the textures that only this component's scene names; returns how many.
    std::size_t UnloadSceneSprites();

    // The distinct textures of the sprites (and sprite textures) that the components of the
    // scene's objects name, inactive objects included.
    static std::vector<std::shared_ptr<tavrin::Texture>> texturesOf(const tavrin::Scene& scene);

private:
    std::vector<std::weak_ptr<tavrin::Texture>> noted_;
};
