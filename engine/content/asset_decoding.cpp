// Asset entries, shared by every handle to one asset, and building the asset from its
// bundle's bytes: templates and scenes as checked JSON, atlases with their textures, clips.
#include <nlohmann/json.hpp>

#include "engine/audio/audio.h"
#include "engine/content/assets.h"
#include "engine/content/internal/core.h"
#include "engine/log/log.h"
#include "engine/render/render.h"
#include "engine/scene/serialization.h"

namespace tavrin::content::detail {

using nlohmann::json;

namespace {

// Carries its article so that acquire can write "x is an atlas, not a template".
std::string kindPhrase(AssetType type) {
    switch (type) {
        case AssetType::Template:
            return "a template";
        case AssetType::Scene:
            return "a scene";
        case AssetType::Atlas:
            return "an atlas";
        case AssetType::Audio:
            return "an audio clip";
        case AssetType::Skeleton:
            return "a skeleton";
    }
    return "unknown";
}

std::shared_ptr<SpriteAtlas> dependencyAtlas(const AssetEntry& entry, const std::string& address) {
    // Dependencies are atlases and skeletons: only an atlas is read as one.
    for (const auto& dependency : entry.dependencies)
        if (dependency->address == address && dependency->info.type == AssetType::Atlas)
            return std::static_pointer_cast<SpriteAtlas>(dependency->asset);
    return nullptr;
}

// The sprites a template or scene names, all of which its dependencies must hold.
std::vector<SpriteUse> resolveSprites(const AssetEntry& entry, const json& data, bool scene) {
    std::vector<SpriteUse> uses;
    for (const SpriteReference& reference : findSpriteReferences(data, scene)) {
        // Looks only among this entry's own dependencies: an atlas loaded for some other asset
        // does not count. The error texts start with a verb because advanceEntry puts the asset's
        // type and address in front of them.
        auto atlas = dependencyAtlas(entry, reference.atlas);
        if (!atlas)
            throw std::runtime_error("names atlas " + reference.atlas +
                                     ", which the catalog does not list as its dependency");
        auto sprite = atlas->getSprite(reference.sprite);
        if (!sprite)
            throw std::runtime_error("names sprite " + reference.sprite + ", which atlas " +
                                     reference.atlas + " lacks");
        uses.push_back({reference.componentType, std::move(sprite)});
    }
    return uses;
}

// Needs an open bundle and loaded dependencies, and throws on bad data. The type created for each
// AssetType must match the one its load operation casts back to, since the void pointer between
// them cannot be checked.
std::shared_ptr<void> buildAsset(const AssetEntry& entry) {
    const BundleArchive& archive = entry.bundleData->archive;
    auto part = [&](EntryKind kind, const std::string& name) {
        auto bytes = archive.find(kind, name);
        if (!bytes) throw std::runtime_error("bundle " + entry.bundle.name + " lacks it");
        return *bytes;
    };
    auto parseObject = [&](EntryKind kind) {
        // The last argument turns parse exceptions off; broken JSON comes back as a discarded
        // value, tested next.
        auto data = std::make_shared<json>(json::parse(part(kind, entry.address), nullptr, false));
        if (data->is_discarded() || !data->is_object())
            throw std::runtime_error("is not a JSON object");
        // Covers the whole document, whereas the search for sprites enters only components' fields
        // and children and would miss deep nesting elsewhere.
        if (nestsDeeperThan(*data, kMaxNesting))
            throw std::runtime_error("nests deeper than " + std::to_string(kMaxNesting) +
                                     " levels");
        return data;
    };
    switch (entry.info.type) {
        case AssetType::Template: {
            auto asset = std::make_shared<TemplateAsset>();
            asset->address = entry.address;
            auto data = parseObject(EntryKind::Template);
            // Must come before the move below, which leaves `data` null.
            asset->sprites = resolveSprites(entry, *data, false);
            asset->data = std::move(data);
            return asset;
        }
        case AssetType::Scene: {
            auto scene = std::make_shared<SceneData>();
            auto data = parseObject(EntryKind::Scene);
            // The sprites are not kept; the call is made for its exceptions, so a scene naming an
            // absent atlas or sprite fails while loading.
            resolveSprites(entry, *data, true);
            auto name = data->find("name");
            scene->name =
                name != data->end() && name->is_string() ? name->get<std::string>() : entry.address;
            scene->data = std::move(data);
            // A navigation mesh is optional: without one the field stays unset, and activation
            // passes nullopt on.
            if (auto navMesh = archive.find(EntryKind::NavMesh, entry.address))
                scene->navMesh = std::string(*navMesh);
            return scene;
        }
        case AssetType::Atlas:
            return readAtlas(entry.address, part(EntryKind::Atlas, entry.address),
                             [&](const std::string& file) -> std::optional<std::string> {
                                 // Textures are stored under the atlas address: file "a.png" of
                                 // atlas "ui" is looked up as "ui/a.png". Returning nullopt lets
                                 // readAtlas name the sprite in its error.
                                 auto bytes =
                                     archive.find(EntryKind::Texture, entry.address + "/" + file);
                                 if (!bytes) return std::nullopt;
                                 return std::string(*bytes);
                             });
        case AssetType::Audio:
            return audio::AudioClip::fromWav(entry.address, part(EntryKind::Audio, entry.address));
        case AssetType::Skeleton:
            // The const is cast away because shared_ptr<void> cannot hold a pointer to const;
            // startSkeletonLoad hands the data out as const again.
            return std::const_pointer_cast<skeletal::SkeletonData>(skeletonReader().read(
                entry.address, part(EntryKind::Skeleton, entry.address),
                [&](const std::string& atlas) { return dependencyAtlas(entry, atlas); }));
    }
    throw std::runtime_error("has an unknown type");
}

}  // namespace

// A fraction, not a figure out of 100: 50 of 200 bytes give 0.25. It is 0 before the fetch starts
// and for a size of 0, which would otherwise divide by zero. Dependencies' downloads are not
// counted.
float AssetEntry::percent() const {
    if (!fetch || fetch->info.size == 0) return 0;
    return static_cast<float>(fetch->bytesDone()) / static_cast<float>(fetch->info.size);
}

// Finds or creates the shared entry and counts one handle for the caller, to be given back through
// releaseEntry. Null means an unknown address or the wrong type; a dependency that cannot be
// acquired yields an entry already in the Failed state instead.
std::shared_ptr<AssetEntry> Core::acquire(const std::string& address, AssetType type,
                                          std::string& error) {
    const Catalog* catalog = nullptr;
    const AssetInfo* info = findAsset(address, &catalog);
    if (!info) {
        error = "no asset has the address " + address +
                (catalogs.empty() ? " (no catalog is loaded)" : "");
        return nullptr;
    }
    if (info->type != type) {
        error = address + " is " + kindPhrase(info->type) + ", not " + kindPhrase(type);
        return nullptr;
    }
    const BundleInfo& bundle = catalog->bundles.at(info->bundle);
    // With the bundle's hash in the key, the same address in a bundle with another hash gets an
    // entry of its own.
    const std::string key = bundle.hash + ":" + address;
    if (auto it = entries.find(key); it != entries.end()) {
        ++it->second->handles;
        return it->second;
    }
    auto entry = std::make_shared<AssetEntry>();
    entry->key = key;
    entry->address = address;
    entry->info = *info;
    entry->bundle = bundle;
    entry->handles = 1;
    for (const std::string& dependency : info->dependencies) {
        std::string dependencyError;
        const Catalog* owner = nullptr;
        const AssetInfo* needed = findAsset(dependency, &owner);
        // For an unknown dependency the type is a mere filler: acquire fails on the address before
        // it compares types.
        const AssetType type = needed ? needed->type : AssetType::Atlas;
        auto loaded = acquire(dependency, type, dependencyError);
        if (!loaded) {
            // Gives back the dependencies acquired so far. The entry is not in the map yet, so the
            // next acquire starts afresh.
            failEntry(*entry, "its " + std::string(typeName(type)) + " " + dependency +
                                  " cannot load: " + dependencyError);
            return entry;
        }
        entry->dependencies.push_back(std::move(loaded));
    }
    entries[key] = entry;
    return entry;
}

// Lowers the count, never below 0. The entry stays in the map and keeps its own dependencies at
// this point.
void Core::releaseEntry(AssetEntry& entry) {
    if (entry.handles > 0) --entry.handles;
}

// `error` is taken by value because advanceEntry may pass the fetch's own text, and the fetch is
// let go here. Returns true so that advanceEntry can return the call directly as a change of
// state.
bool Core::failEntry(AssetEntry& entry, std::string error) {
    entry.state = AssetEntry::State::Failed;
    entry.error = std::move(error);
    entry.fetch.reset();
    for (const auto& dependency : entry.dependencies) releaseEntry(*dependency);
    entry.dependencies.clear();
    // Erasing lets a later acquire try again, and the pointer test spares a newer entry under the
    // same key. This comes last because the map may hold the final reference to `entry`.
    if (auto it = entries.find(entry.key); it != entries.end() && it->second.get() == &entry)
        entries.erase(it);
    return true;
}

// One step of loading: dependencies first, then the bundle, then the asset. Returns true when the
// entry has just become Loaded or Failed, and false while it waits or was settled before.
bool Core::advanceEntry(AssetEntry& entry) {
    if (entry.state != AssetEntry::State::Loading) return false;
    for (const auto& dependency : entry.dependencies) {
        if (dependency->state == AssetEntry::State::Failed)
            return failEntry(entry, "its " + std::string(typeName(dependency->info.type)) + " " +
                                        dependency->address +
                                        " did not load: " + dependency->error);
        if (dependency->state == AssetEntry::State::Loading) return false;
    }
    if (!entry.bundleData) {
        // The map holds weak pointers, so a bundle still open for another asset is shared without
        // a new fetch, and an expired one locks to null.
        if (auto it = bundles.find(entry.bundle.hash); it != bundles.end())
            entry.bundleData = it->second.lock();
    }
    if (!entry.bundleData) {
        if (!entry.fetch) entry.fetch = fetch(entry.bundle);
        if (entry.fetch->state == BundleFetch::State::Downloading) return false;
        if (entry.fetch->state == BundleFetch::State::Failed)
            return failEntry(entry, entry.fetch->error);
        std::string error;
        entry.bundleData = openBundle(*entry.fetch, error);
        if (!entry.bundleData) return failEntry(entry, error);
    }
    try {
        entry.asset = buildAsset(entry);
    } catch (const std::exception& e) {
        const std::string error =
            std::string(typeName(entry.info.type)) + " " + entry.address + ": " + e.what();
        log::message(log::Kind::Error, "content: " + error);
        return failEntry(entry, error);
    }
    entry.state = AssetEntry::State::Loaded;
    entry.fetch.reset();
    return true;
}

// Called once a new scene is in the world: finishes the release of the handles behind the previous
// one, then remembers the new ones. Handles that no longer exist are skipped.
void Core::sceneShown(std::vector<std::weak_ptr<Operation>> handles) {
    for (const auto& shown : shownScenes)
        if (auto op = shown.lock()) finishRelease(*op);
    shownScenes = std::move(handles);
}

}  // namespace tavrin::content::detail
