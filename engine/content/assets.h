#pragma once
// Asset formats shared by publishing and loading: sprite references inside templates and
// scenes, and atlas descriptors.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tavrin {
class SpriteAtlas;
}

namespace tavrin::content {

struct SpriteReference {
    std::string componentType;
    std::string atlas;
    std::string sprite;
};

// Every {"atlas": .., "sprite": ..} value in the component fields of a template (one object)
// or of a scene ({"objects": [...]}), in file order. Throws std::runtime_error for data
// nested deeper than a template or scene may be (kMaxNesting, engine/scene/serialization.h).
std::vector<SpriteReference> findSpriteReferences(const nlohmann::json& data, bool scene);
// The skeleton addresses that component fields named "skeletonData" hold in a template or a
// scene, each once, in file order. Throws as findSpriteReferences.
std::vector<std::string> findSkeletonReferences(const nlohmann::json& data, bool scene);

// Builds an atlas from its descriptor (atlas.json, see publish.h) and the texture files it
// names, which `textureFile` supplies by file name (none when missing). Throws
// std::runtime_error naming what is wrong.
using TextureSource = std::function<std::optional<std::string>(const std::string& file)>;
std::shared_ptr<SpriteAtlas> readAtlas(const std::string& address, std::string_view descriptor,
                                       const TextureSource& textureFile);

struct SkeletonReader;
// The installed skeleton reader (see content.h). Throws std::runtime_error when none is.
const SkeletonReader& skeletonReader();

}  // namespace tavrin::content
