/*
 * Loads an app's own atlases and skeletons by walking two folders and turning each file's relative
 * path into its address. Atlases are read first and indexed by address, because the skeleton
 * reader asks for them through a callback. A failure in either kind is thrown again with the
 * file's path in front, and ends the whole load.
 */
#include "engine/content/packaged.h"

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/content/assets.h"
#include "engine/content/content.h"
#include "engine/render/render.h"
#include "engine/storage/storage.h"

namespace tavrin::content {

namespace fs = std::filesystem;

namespace {

// The regular files under `folder` that `wanted` accepts, in path order; none without it.
template <class Wanted>
std::vector<fs::path> filesUnder(const fs::path& folder, Wanted wanted) {
    std::vector<fs::path> files;
    if (!fs::is_directory(folder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && wanted(entry.path())) files.push_back(entry.path());
    // Directory iteration has no set order; sorting makes the load order the same on every device.
    std::sort(files.begin(), files.end());
    return files;
}

std::shared_ptr<SpriteAtlas> readAtlasFolder(const fs::path& descriptor,
                                             const std::string& address) {
    const fs::path folder = descriptor.parent_path();
    try {
        return readAtlas(address, storage::readAll(descriptor.string()),
                         [&folder](const std::string& file) -> std::optional<std::string> {
                             // A missing texture is reported as absent rather than thrown, leaving
                             // readAtlas() to decide what it means.
                             if (!fs::is_regular_file(folder / file)) return std::nullopt;
                             return storage::readAll((folder / file).string());
                         });
    } catch (const std::exception& e) {
        throw std::runtime_error(descriptor.string() + ": " + e.what());
    }
}

}  // namespace

PackagedContent loadPackagedContent(const fs::path& app) {
    PackagedContent content;
    std::map<std::string, std::shared_ptr<SpriteAtlas>> byAddress;
    const fs::path atlases = app / "atlases";
    for (const fs::path& descriptor : filesUnder(
             atlases, [](const fs::path& file) { return file.filename() == "atlas.json"; })) {
        // The folder is the address: atlases/ui/icons/atlas.json becomes "ui/icons".
        const std::string address =
            descriptor.parent_path().lexically_relative(atlases).generic_string();
        content.atlases.push_back(readAtlasFolder(descriptor, address));
        byAddress[address] = content.atlases.back();
    }
    const fs::path skeletons = app / "skeletons";
    const auto files =
        filesUnder(skeletons, [](const fs::path& file) { return file.extension() == ".json"; });
    // Returns before asking for the skeleton reader, so an app without skeletons need not install
    // one.
    if (files.empty()) return content;
    const SkeletonReader& reader = skeletonReader();
    for (const fs::path& file : files) {
        // Here the file name counts and loses its extension: skeletons/hero/knight.json becomes
        // "hero/knight".
        const std::string address =
            fs::path(file).replace_extension().lexically_relative(skeletons).generic_string();
        try {
            content.skeletons.push_back(
                reader.read(address, storage::readAll(file.string()),
                            [&byAddress](const std::string& atlas) -> std::shared_ptr<SpriteAtlas> {
                                // Only the app's own atlases are searched; an unknown address
                                // gives the reader null.
                                auto found = byAddress.find(atlas);
                                return found == byAddress.end() ? nullptr : found->second;
                            }));
        } catch (const std::exception& e) {
            throw std::runtime_error(file.string() + ": " + e.what());
        }
    }
    return content;
}

}  // namespace tavrin::content
