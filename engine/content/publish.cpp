/*
 * Turns a project's asset folders into one bundle per group, plus a catalog and its hash file.
 * Every file is first read and checked into an Item, all of them in one map by address. References
 * between items are then resolved against that full map, which gives each asset's dependencies.
 * Last, the items' bytes are moved into bundles and written, so nothing may read an item's parts
 * after that. Faults in the project surface as PublishError before the first write, and sorted
 * walks keep the output the same for the same input.
 */
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <set>

#include "engine/audio/audio.h"
#include "engine/content/assets.h"
#include "engine/content/bundle.h"
#include "engine/content/catalog.h"
#include "engine/content/hash.h"
#include "engine/content/publish.h"
#include "engine/render/render.h"
#include "engine/scene/registry.h"
#include "engine/scene/serialization.h"
#include "engine/storage/storage.h"

namespace tavrin::content {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// One asset on its way from file to bundle. The readers fill it by position, so the order of the
// fields matters; the group stays empty until publishContent() sets it.
struct Item {
    AssetType type;
    std::string address;
    std::string group;
    fs::path file;
    // The asset's own bytes come first, before any baked mesh or textures; the skeleton check in
    // publishContent() relies on that.
    std::vector<BundleEntry> parts;                 // what goes into the bundle
    std::vector<SpriteReference> spriteReferences;  // templates and scenes
    // Kept after reading so that sprite references and skeletons can be checked against the real
    // atlas.
    std::shared_ptr<SpriteAtlas> atlas;             // atlases
    std::vector<std::string> skeletonAtlases;       // skeletons
    std::vector<std::string> skeletonReferences;    // templates and scenes
};

bool hidden(const fs::path& path) {
    return path.filename().string().starts_with(".");
}

std::vector<fs::path> sortedChildren(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(folder))
        if (!hidden(entry.path())) out.push_back(entry.path());
    // Directory order is unspecified, and without the sort the same project could publish
    // differently from one machine to another.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<fs::path> sortedFiles(const fs::path& folder) {
    std::vector<fs::path> out;
    // An explicit iterator is needed because skipping a folder's contents is a call on the
    // iterator itself.
    for (auto it = fs::recursive_directory_iterator(folder);
         it != fs::recursive_directory_iterator(); ++it) {
        if (hidden(it->path())) {
            // Skipping the entry alone would still descend into a hidden folder and publish what
            // lies in it.
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file()) out.push_back(it->path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string readFile(const fs::path& file) {
    try {
        return storage::readAll(file.string());
    } catch (const std::exception& e) {
        throw PublishError("cannot read " + file.string() + ": " + e.what());
    }
}

std::string addressOf(const fs::path& file, const fs::path& kindFolder) {
    // templates/ui/menu.json becomes "ui/menu". The kind folder is not part of the address, so
    // scenes/ui/menu.json would claim the same one, which publishContent() rejects.
    return fs::path(file).replace_extension().lexically_relative(kindFolder).generic_string();
}

EntryKind entryKind(AssetType type) {
    switch (type) {
        case AssetType::Template:
            return EntryKind::Template;
        case AssetType::Scene:
            return EntryKind::Scene;
        case AssetType::Atlas:
            return EntryKind::Atlas;
        case AssetType::Audio:
            return EntryKind::Audio;
        case AssetType::Skeleton:
            return EntryKind::Skeleton;
    }
    // Reached only by a value outside the enumerators above.
    return EntryKind::Template;
}

Item readJsonAsset(AssetType type, const fs::path& file, const fs::path& kindFolder,
                   const PublishOptions& options) {
    if (file.extension() != ".json")
        throw PublishError(file.string() + ": expected a .json file here");
    const std::string bytes = readFile(file);
    json data;
    try {
        data = json::parse(bytes);
    } catch (const json::exception& e) {
        throw PublishError(file.string() + " is not valid JSON: " + e.what());
    }
    if (!data.is_object()) throw PublishError(file.string() + " must hold a JSON object");
    // The depth is limited before the component check and the reference searches below go through
    // the data.
    if (nestsDeeperThan(data, kMaxNesting))
        throw PublishError(file.string() + " nests deeper than " + std::to_string(kMaxNesting) +
                           " levels");
    // Without a component registry in the options, component types go unchecked.
    if (options.components) {
        try {
            checkComponentTypes(*options.components, data, type == AssetType::Scene);
        } catch (const SceneError& e) {
            throw PublishError(file.string() + ": " + e.what());
        }
    }
    Item item{type, addressOf(file, kindFolder), {}, file, {}, {}, {}};
    item.spriteReferences = findSpriteReferences(data, type == AssetType::Scene);
    item.skeletonReferences = findSkeletonReferences(data, type == AssetType::Scene);
    // The bundle gets the file's bytes as they were read, not the parsed data written out again.
    item.parts.push_back({entryKind(type), item.address, bytes});
    // A mesh is baked only for a scene with navigation data, and only when the caller supplied a
    // baker. It shares the scene's address and is told apart by its entry kind.
    if (type == AssetType::Scene && data.contains("navigation") && options.bakeNavMesh) {
        try {
            item.parts.push_back(
                {EntryKind::NavMesh, item.address, options.bakeNavMesh(data["navigation"])});
        } catch (const std::exception& e) {
            throw PublishError(file.string() + ": navigation: " + e.what());
        }
    }
    return item;
}

Item readSkeleton(const fs::path& file, const fs::path& kindFolder) {
    if (file.extension() != ".json")
        throw PublishError(file.string() + ": expected a .json file here");
    Item item{AssetType::Skeleton, addressOf(file, kindFolder), {}, file, {}, {}, {}, {}};
    std::string bytes = readFile(file);
    try {
        // Only the atlas names are taken here. The full read waits until every group is loaded,
        // because an atlas may belong to a group that comes later.
        item.skeletonAtlases = skeletonReader().atlases(bytes);
    } catch (const std::exception& e) {
        throw PublishError(file.string() + ": " + e.what());
    }
    item.parts.push_back({EntryKind::Skeleton, item.address, std::move(bytes)});
    return item;
}

Item readAudio(const fs::path& file, const fs::path& kindFolder) {
    if (file.extension() != ".wav")
        throw PublishError(file.string() + ": expected a .wav file here");
    Item item{AssetType::Audio, addressOf(file, kindFolder), {}, file, {}, {}, {}};
    std::string bytes = readFile(file);
    try {
        // The clip is decoded only to prove that the file is usable and is then dropped; the
        // bundle carries the original bytes.
        audio::AudioClip::fromWav(item.address, bytes);
    } catch (const audio::AudioError& e) {
        throw PublishError(file.string() + ": " + e.what());
    }
    item.parts.push_back({EntryKind::Audio, item.address, std::move(bytes)});
    return item;
}

Item readAtlasFolder(const fs::path& descriptorFile, const fs::path& kindFolder) {
    // The address comes from the folder, not the descriptor: atlases/ui/icons/atlas.json is
    // "ui/icons", and its texture a.png is stored as "ui/icons/a.png".
    const fs::path folder = descriptorFile.parent_path();
    Item item{AssetType::Atlas,
              folder.lexically_relative(kindFolder).generic_string(),
              {},
              descriptorFile,
              {},
              {},
              {}};
    const std::string descriptor = readFile(descriptorFile);
    std::vector<BundleEntry> textures;
    try {
        // Textures are collected as readAtlas() asks for them, so an image in the folder that the
        // descriptor does not use stays out of the bundle.
        item.atlas = readAtlas(
            item.address, descriptor, [&](const std::string& file) -> std::optional<std::string> {
                std::error_code ec;
                if (!fs::is_regular_file(folder / file, ec)) return std::nullopt;
                std::string bytes = readFile(folder / file);
                textures.push_back({EntryKind::Texture, item.address + "/" + file, bytes});
                return bytes;
            });
        for (const auto& texture : item.atlas->textures()) {
            texture->pixels();  // the whole image must decode, not just its header
            texture->unload();
        }
    } catch (const PublishError&) {
        // An error from readFile() already names its file; passing it on unchanged keeps the
        // descriptor's path from being put in front of it.
        throw;
    } catch (const std::exception& e) {
        throw PublishError(descriptorFile.string() + ": " + e.what());
    }
    item.parts.push_back({EntryKind::Atlas, item.address, descriptor});
    for (auto& texture : textures) item.parts.push_back(std::move(texture));
    return item;
}

std::vector<Item> readGroup(const fs::path& groupFolder, const PublishOptions& options) {
    std::vector<Item> items;
    for (const fs::path& kindFolder : sortedChildren(groupFolder)) {
        const std::string kind = kindFolder.filename().string();
        if (!fs::is_directory(kindFolder))
            throw PublishError(
                kindFolder.string() +
                ": a group holds only the folders templates, scenes, atlases, audio and skeletons");
        if (kind == "templates" || kind == "scenes") {
            const AssetType type = kind == "templates" ? AssetType::Template : AssetType::Scene;
            for (const fs::path& file : sortedFiles(kindFolder))
                items.push_back(readJsonAsset(type, file, kindFolder, options));
        } else if (kind == "audio") {
            for (const fs::path& file : sortedFiles(kindFolder))
                items.push_back(readAudio(file, kindFolder));
        } else if (kind == "skeletons") {
            for (const fs::path& file : sortedFiles(kindFolder))
                items.push_back(readSkeleton(file, kindFolder));
        } else if (kind == "atlases") {
            for (const fs::path& file : sortedFiles(kindFolder))
                if (file.filename() == "atlas.json")
                    items.push_back(readAtlasFolder(file, kindFolder));
        } else {
            throw PublishError(
                kindFolder.string() +
                ": unknown folder; a group holds templates, scenes, atlases, audio and skeletons");
        }
    }
    return items;
}

void writeIfChanged(const fs::path& file, const std::string& bytes) {
    std::error_code ec;
    // The cheap size comparison spares hashing a file that must differ. If the size cannot be
    // read, ec is set and the file is written anew.
    if (fs::is_regular_file(file, ec) && fs::file_size(file, ec) == bytes.size() && !ec &&
        sha256HexOfFile(file) == sha256Hex(bytes))
        return;
    storage::writeAtomic(file.string(), bytes);
}

}  // namespace

PublishSummary publishContent(const fs::path& assetsFolder, const fs::path& outputFolder,
                              const PublishOptions& options) {
    // The id becomes part of the catalog's file names, so it must be safe as one.
    if (!isSafeName(options.catalogId))
        throw PublishError("bad catalog id \"" + options.catalogId + "\"");
    if (!fs::is_directory(assetsFolder))
        throw PublishError("no assets folder at " + assetsFolder.string());

    std::map<std::string, Item> items;  // by address
    std::vector<std::string> groups;
    try {
        for (const fs::path& groupFolder : sortedChildren(assetsFolder)) {
            // Loose files beside the group folders are ignored, unlike loose files inside a group,
            // which are errors.
            if (!fs::is_directory(groupFolder)) continue;
            const std::string group = groupFolder.filename().string();
            if (!isSafeName(group))
                throw PublishError(
                    groupFolder.string() +
                    ": a group's name may hold only letters, digits, '_', '-' and '.'");
            groups.push_back(group);
            for (Item& item : readGroup(groupFolder, options)) {
                item.group = group;
                // Copied because the item, and its address with it, is moved in the next
                // statement.
                const std::string address = item.address;
                // try_emplace() leaves its argument unmoved when the key exists, so item.file is
                // still valid for the message below.
                auto [it, added] = items.try_emplace(address, std::move(item));
                if (!added)
                    throw PublishError("address " + it->first + " is used by both " +
                                       it->second.file.string() + " and " + item.file.string());
            }
        }
    } catch (const fs::filesystem_error& e) {
        throw PublishError(std::string("cannot read the assets folder: ") + e.what());
    }

    Catalog catalog;
    catalog.id = options.catalogId;
    for (auto& [address, item] : items) {
        AssetInfo info{item.type, item.group, {}};
        // Collects skeleton addresses as well as atlases. Being a set, it lists a dependency once
        // however often it is referenced, and in sorted order.
        std::set<std::string> atlases;
        for (const SpriteReference& reference : item.spriteReferences) {
            auto atlas = items.find(reference.atlas);
            if (atlas == items.end() || atlas->second.type != AssetType::Atlas)
                throw PublishError(item.file.string() + " names atlas " + reference.atlas +
                                   ", which the project lacks");
            // A reference must name a sprite that exists, not just an atlas, so a misspelt sprite
            // stops the publishing here.
            if (!atlas->second.atlas->getSprite(reference.sprite))
                throw PublishError(item.file.string() + " names sprite " + reference.sprite +
                                   ", which atlas " + reference.atlas + " lacks");
            atlases.insert(reference.atlas);
        }
        // The skeletons a template or scene names load before it, so that its renderers find
        // their data when it is made.
        for (const std::string& skeleton : item.skeletonReferences) {
            auto found = items.find(skeleton);
            if (found == items.end() || found->second.type != AssetType::Skeleton)
                throw PublishError(item.file.string() + " names skeleton " + skeleton +
                                   ", which the project lacks");
            atlases.insert(skeleton);
        }
        for (const std::string& atlas : item.skeletonAtlases) {
            auto found = items.find(atlas);
            if (found == items.end() || found->second.type != AssetType::Atlas)
                throw PublishError(item.file.string() + " names atlas " + atlas +
                                   ", which the project lacks");
            atlases.insert(atlas);
        }
        // The full read that readSkeleton() put off: all atlases are known now, and the parts
        // still hold their bytes because bundling has not begun.
        if (item.type == AssetType::Skeleton) {
            try {
                skeletonReader().read(
                    address, item.parts.front().bytes,
                    [&](const std::string& atlas) -> std::shared_ptr<SpriteAtlas> {
                        auto found = items.find(atlas);
                        return found == items.end() ? nullptr : found->second.atlas;
                    });
            } catch (const std::exception& e) {
                throw PublishError(item.file.string() + ": " + e.what());
            }
        }
        info.dependencies.assign(atlases.begin(), atlases.end());
        catalog.assets.emplace(address, std::move(info));
    }

    PublishSummary summary;
    summary.assetCount = items.size();
    try {
        for (const std::string& group : groups) {
            std::vector<BundleEntry> entries;
            std::set<std::string> dependencies;
            // Walks the map by address, so a group's entries have a fixed order and unchanged
            // assets give the same bytes and hash.
            for (auto& [address, item] : items) {
                if (item.group != group) continue;
                for (auto& part : item.parts) entries.push_back(std::move(part));
                // Only direct dependencies on other groups count. If a template in group a uses a
                // skeleton in b whose atlas is in c, then a lists b, and b lists c.
                for (const std::string& atlas : catalog.assets.at(address).dependencies)
                    if (items.at(atlas).group != group) dependencies.insert(items.at(atlas).group);
            }
            // A group without assets gets no bundle and no catalog entry. No other group can
            // depend on it, as dependencies come from assets.
            if (entries.empty()) continue;
            const std::string bytes = writeBundle(entries);
            BundleInfo info{
                group, sha256Hex(bytes), bytes.size(), {dependencies.begin(), dependencies.end()}};
            writeIfChanged(outputFolder / info.fileName(), bytes);
            summary.bundleFiles.push_back(info.fileName());
            // Moved into the catalog last, since the lines above still need its file name.
            catalog.bundles.emplace(group, std::move(info));
        }
        // The bundles are already written, so the new catalog never lists a bundle file that has
        // yet to appear.
        const std::string catalogBytes = writeCatalog(catalog);
        summary.catalog = outputFolder / catalogFileName(catalog.id);
        // The hash goes last: a reader that sees the new hash finds the new catalog.
        writeIfChanged(summary.catalog, catalogBytes);
        writeIfChanged(outputFolder / catalogHashFileName(catalog.id),
                       sha256Hex(catalogBytes) + "\n");
    } catch (const PublishError&) {
        throw;
    } catch (const std::exception& e) {
        throw PublishError("cannot write the published content to " + outputFolder.string() + ": " +
                           e.what());
    }
    return summary;
}

}  // namespace tavrin::content
