/*
 * Finds the sprites and skeletons that template or scene JSON refers to, and builds an atlas from
 * its JSON descriptor and textures. Both searches walk from an object to its components' fields
 * and on through its children, carrying the true JSON nesting level so that the recursion stops at
 * kMaxNesting. Malformed atlas data ends in a std::runtime_error that names the atlas. The
 * skeleton reader is one slot shared by the whole process, and it must be filled before
 * skeletonReader is called.
 */
#include "engine/content/assets.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "engine/content/content.h"
#include "engine/render/render.h"
#include "engine/scene/serialization.h"

namespace tavrin::content {

using nlohmann::json;

namespace {

std::optional<SpriteReference> asSpriteReference(const json& value) {
    // A reference is known by its shape alone: exactly two members, both strings. {"atlas": "ui",
    // "sprite": "ok"} is one; with a third member it is ordinary data.
    if (!value.is_object() || value.size() != 2) return std::nullopt;
    auto atlas = value.find("atlas");
    auto sprite = value.find("sprite");
    if (atlas == value.end() || sprite == value.end() || !atlas->is_string() ||
        !sprite->is_string())
        return std::nullopt;
    // The component type stays empty here because the value does not know it; collectFromValue
    // fills it in.
    return SpriteReference{{}, atlas->get<std::string>(), sprite->get<std::string>()};
}

// Both recurse once per level, so data nested deeper than any template or scene may be is
// refused (see engine/scene/serialization.h).
void refuseDeeperThanAllowed(std::size_t depth) {
    if (depth > kMaxNesting)
        throw std::runtime_error("nests deeper than " + std::to_string(kMaxNesting) + " levels");
}

void collectFromValue(const json& value, const std::string& componentType,
                      std::vector<SpriteReference>& out, std::size_t depth) {
    refuseDeeperThanAllowed(depth);
    if (auto reference = asSpriteReference(value)) {
        reference->componentType = componentType;
        out.push_back(std::move(*reference));
    } else if (value.is_array()) {
        // Lists are searched at any depth up to the limit, but an object that is not itself a
        // reference is not entered.
        for (const json& item : value) collectFromValue(item, componentType, out, depth + 1);
    }
}

void collectFromObject(const json& object, std::vector<SpriteReference>& out, std::size_t depth) {
    refuseDeeperThanAllowed(depth);
    if (!object.is_object()) return;
    if (auto components = object.find("components");
        components != object.end() && components->is_array())
        for (const json& component : *components) {
            if (!component.is_object()) continue;
            auto type = component.find("type");
            // A component without a usable type is still searched; its references just carry an
            // empty type.
            const std::string typeName =
                type != component.end() && type->is_string() ? type->get<std::string>() : "";
            auto fields = component.find("fields");
            if (fields == component.end() || !fields->is_object()) continue;
            // Four levels down from the object: the components list, the component, its fields,
            // the value. For a template's root at depth 1, a field's value is at depth 5.
            for (const json& value : *fields) collectFromValue(value, typeName, out, depth + 4);
        }
    // Two levels per generation: the children list and the child itself.
    if (auto children = object.find("children"); children != object.end() && children->is_array())
        for (const json& child : *children) collectFromObject(child, out, depth + 2);
}

// The same walk as collectFromObject, but it looks for one string field by name. Addresses are
// kept once each, in order of first appearance, while sprite references keep their repeats because
// each belongs to a component.
void collectSkeletons(const json& object, std::vector<std::string>& out, std::size_t depth) {
    refuseDeeperThanAllowed(depth);
    if (!object.is_object()) return;
    if (auto components = object.find("components");
        components != object.end() && components->is_array())
        for (const json& component : *components) {
            if (!component.is_object()) continue;
            auto fields = component.find("fields");
            if (fields == component.end() || !fields->is_object()) continue;
            auto skeleton = fields->find("skeletonData");
            if (skeleton == fields->end() || !skeleton->is_string()) continue;
            const std::string address = skeleton->get<std::string>();
            if (std::find(out.begin(), out.end(), address) == out.end()) out.push_back(address);
        }
    if (auto children = object.find("children"); children != object.end() && children->is_array())
        for (const json& child : *children) collectSkeletons(child, out, depth + 2);
}

// A texture file is named by itself, never by a path.
bool isPlainFileName(const std::string& name) {
    // Both slash styles are refused whatever the platform, so a name accepted on one system is
    // accepted on the others. An embedded NUL would cut the name short wherever it is used as a C
    // string.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

SkeletonReader& installedSkeletonReader() {
    // Created on first use, so a reader can be installed during static initialisation, whatever
    // order the source files are initialised in.
    static SkeletonReader reader;
    return reader;
}

// Demands exactly `count` numbers; `where` opens the error text so that it names the atlas, sprite
// and field.
std::vector<float> numbers(const json& value, std::size_t count, const std::string& where) {
    if (!value.is_array() || value.size() != count)
        throw std::runtime_error(where + " must be a list of " + std::to_string(count) +
                                 " numbers");
    std::vector<float> out;
    for (const json& v : value) {
        if (!v.is_number()) throw std::runtime_error(where + " must hold numbers");
        out.push_back(v.get<float>());
    }
    return out;
}

}  // namespace

void setSkeletonReader(SkeletonReader reader) {
    installedSkeletonReader() = std::move(reader);
}

const SkeletonReader& skeletonReader() {
    const SkeletonReader& reader = installedSkeletonReader();
    // Both callbacks must be set; a half-filled reader is refused like a missing one. The
    // reference returned is to the shared slot, so a later setSkeletonReader changes what it
    // refers to.
    if (!reader.atlases || !reader.read)
        throw std::runtime_error(
            "no skeleton reader is installed (skeletal::installContentReader)");
    return reader;
}

std::vector<SpriteReference> findSpriteReferences(const json& data, bool scene) {
    std::vector<SpriteReference> out;
    if (!scene) {
        // A template is itself the root object, so it starts at depth 1. A scene's objects start
        // at 3, below the root and the "objects" list. A scene without that list gives an empty
        // result.
        collectFromObject(data, out, 1);
    } else if (auto objects = data.find("objects"); objects != data.end() && objects->is_array()) {
        for (const json& object : *objects) collectFromObject(object, out, 3);
    }
    return out;
}

std::vector<std::string> findSkeletonReferences(const json& data, bool scene) {
    std::vector<std::string> out;
    if (!scene) {
        collectSkeletons(data, out, 1);
    } else if (auto objects = data.find("objects"); objects != data.end() && objects->is_array()) {
        for (const json& object : *objects) collectSkeletons(object, out, 3);
    }
    return out;
}

std::shared_ptr<SpriteAtlas> readAtlas(const std::string& address, std::string_view descriptor,
                                       const TextureSource& textureFile) {
    const std::string where = "atlas " + address;
    const json root = json::parse(descriptor, nullptr, false);
    if (root.is_discarded() || !root.is_object())
        throw std::runtime_error(where + ": atlas.json is not a JSON object");
    auto list = root.find("sprites");
    if (list == root.end() || !list->is_array())
        throw std::runtime_error(where + ": atlas.json needs a \"sprites\" list");

    // Keyed by file name, so sprites cut from one file share a single Texture and the file is
    // requested and decoded once.
    std::map<std::string, std::shared_ptr<Texture>> textures;
    std::set<std::string> names;
    std::vector<std::shared_ptr<Sprite>> sprites;
    for (const json& entry : *list) {
        if (!entry.is_object()) throw std::runtime_error(where + ": a sprite must be an object");
        auto name = entry.find("name");
        auto texture = entry.find("texture");
        if (name == entry.end() || !name->is_string() || name->get<std::string>().empty())
            throw std::runtime_error(where + ": a sprite needs a \"name\"");
        auto sprite = std::make_shared<Sprite>();
        sprite->name = name->get<std::string>();
        sprite->atlas = address;
        const std::string at = where + ", sprite " + sprite->name;
        // Names must be unique within the atlas because sprites are looked up by name alone.
        if (!names.insert(sprite->name).second)
            throw std::runtime_error(where + " has two sprites named " + sprite->name);
        if (texture == entry.end() || !texture->is_string() ||
            !isPlainFileName(texture->get<std::string>()))
            throw std::runtime_error(at + " needs a \"texture\" file name");
        const std::string file = texture->get<std::string>();
        // Indexing adds a null pointer for a new file, and the reference lets the code below fill
        // that same slot.
        auto& loaded = textures[file];
        if (!loaded) {
            auto bytes = textureFile(file);
            if (!bytes) throw std::runtime_error(at + ": texture " + file + " is missing");
            try {
                loaded = Texture::fromEncoded(file, std::move(*bytes));
            } catch (const RenderError& e) {
                // Rethrown as a runtime_error with the atlas named, since the texture's own error
                // is raised without knowing it.
                throw std::runtime_error(where + ": " + e.what());
            }
        }
        sprite->texture = loaded;

        const float width = static_cast<float>(loaded->width());
        const float height = static_cast<float>(loaded->height());
        // The whole texture is the default, used when the sprite gives no rect.
        sprite->rect = {0, 0, width, height};
        if (auto rect = entry.find("rect"); rect != entry.end()) {
            const auto r = numbers(*rect, 4, at + ": \"rect\"");
            sprite->rect = {r[0], r[1], r[2], r[3]};
            // Negating the whole test also refuses NaN, for which each comparison is false.
            // Touching the edge is allowed: in a texture 64 wide, x = 48 with width 16 passes, and
            // width 17 does not.
            if (!(r[0] >= 0 && r[1] >= 0 && r[2] > 0 && r[3] > 0 && r[0] + r[2] <= width &&
                  r[1] + r[3] <= height))
                throw std::runtime_error(at + ": the rect lies outside texture " + file);
        }
        if (auto pivot = entry.find("pivot"); pivot != entry.end()) {
            const auto p = numbers(*pivot, 2, at + ": \"pivot\"");
            // No range is imposed, so a pivot may lie outside the sprite.
            sprite->pivot = {p[0], p[1]};
        }
        if (auto ppu = entry.find("pixelsPerUnit"); ppu != entry.end()) {
            // Zero and negative values are refused here, which lets later code divide by
            // pixelsPerUnit.
            if (!ppu->is_number() || !(ppu->get<float>() > 0))
                throw std::runtime_error(at + ": \"pixelsPerUnit\" must be above 0");
            sprite->pixelsPerUnit = ppu->get<float>();
        }
        sprites.push_back(std::move(sprite));
    }
    return SpriteAtlas::create(address, std::move(sprites));
}

}  // namespace tavrin::content
