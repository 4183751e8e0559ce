/*
 * Finds the textures that a scene's components name in their fields and unloads those that no
 * other loaded scene names. texturesOf writes reference and list fields out as JSON, and
 * collectSprites picks the sprites from it. start notes the result weakly; UnloadSceneSprites
 * joins those notes to a fresh look at the scene, takes away what other scenes name and unloads
 * the rest. Destruction runs the same path.
 */
#include "devtools/SceneSpriteUnloader.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/render/render.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace {

using tavrin::Texture;
using TextureList = std::vector<std::shared_ptr<Texture>>;

// Field values are written without the references between objects, which are not sprites.
class NoReferences final : public tavrin::ReferenceMap {
public:
    tavrin::Object* resolve(const nlohmann::json&) const override { return nullptr; }
    // A JSON null is neither array nor object, so collectSprites passes over it.
    nlohmann::json write(const tavrin::Object*) const override { return nullptr; }
};

// Keeps the list free of duplicates, so that a texture is unloaded and counted once. A null
// texture is ignored, which lets callers pass the result of a lookup or a weak lock directly.
void addOnce(TextureList& list, std::shared_ptr<Texture> texture) {
    if (texture && std::find(list.begin(), list.end(), texture) == list.end())
        list.push_back(std::move(texture));
}

// A sprite or sprite texture field is written {"atlas": .., "sprite": ..} (render.h); lists
// hold such values. Walks without recursion: a list value may nest.
void collectSprites(const nlohmann::json& value, TextureList& out) {
    // The pointers refer into the caller's value, which has to outlive the walk; a temporary
    // argument does, as it lasts until the call ends.
    std::vector<const nlohmann::json*> pending{&value};
    while (!pending.empty()) {
        const nlohmann::json& v = *pending.back();
        pending.pop_back();
        if (v.is_array()) {
            for (const auto& element : v) pending.push_back(&element);
        } else if (v.is_object()) {
            const auto atlas = v.find("atlas");
            const auto sprite = v.find("sprite");
            // An object with both keys as strings is taken as a sprite and not searched further,
            // and one that findSprite does not know adds nothing. Other objects have their values
            // walked, so a pair nested deeper is still found.
            if (atlas != v.end() && sprite != v.end() && atlas->is_string() &&
                sprite->is_string()) {
                if (auto found = tavrin::SpriteAtlas::findSprite(atlas->get<std::string>(),
                                                                 sprite->get<std::string>()))
                    addOnce(out, found->texture);
            } else {
                for (const auto& element : v) pending.push_back(&element);
            }
        }
    }
}

}  // namespace

TextureList SceneSpriteUnloader::texturesOf(const tavrin::Scene& scene) {
    TextureList textures;
    const NoReferences noReferences;
    for (tavrin::GameObject* root : scene.rootObjects()) {
        const tavrin::ComponentRegistry& registry = root->world().registry();
        for (tavrin::Component* component :
             root->getComponentsInChildren<tavrin::Component>(true)) {
            // A component whose type is not registered has no field list to read.
            const tavrin::ComponentType* type = registry.typeOf(*component);
            if (!type) continue;
            for (const tavrin::FieldInfo& field : type->fields)
                if (field.kind == tavrin::FieldKind::Reference ||
                    field.kind == tavrin::FieldKind::List)
                    collectSprites(field.write(*component, noReferences), textures);
        }
    }
    return textures;
}

void SceneSpriteUnloader::start() {
    noted_.clear();
    for (const auto& texture : texturesOf(gameObject().scene())) noted_.push_back(texture);
}

void SceneSpriteUnloader::onDestroy() {
    UnloadSceneSprites();
}

std::size_t SceneSpriteUnloader::UnloadSceneSprites() {
    const tavrin::Scene& own = gameObject().scene();
    TextureList mine = texturesOf(own);
    // A texture freed since it was noted locks to null and drops out here.
    for (const auto& noted : noted_) addOnce(mine, noted.lock());
    TextureList others;
    for (const tavrin::Scene* scene : world().loadedScenes())
        if (scene != &own)
            for (auto& texture : texturesOf(*scene)) addOnce(others, std::move(texture));
    std::size_t unloaded = 0;
    // With A and B in mine and B and C in others, only A is unloaded and the result is 1.
    for (const auto& texture : mine)
        if (std::find(others.begin(), others.end(), texture) == others.end()) {
            texture->unload();
            ++unloaded;
        }
    return unloaded;
}
