// tavrin skeleton: checks a skeleton file against its atlas and lists what it holds.
#include <fmt/format.h>

#include <filesystem>
#include <optional>
#include <stdexcept>

#include "engine/content/assets.h"
#include "engine/render/render.h"
#include "engine/skeletal/skeleton_data.h"
#include "engine/storage/storage.h"
#include "tools/tavrin/commands.h"

namespace tavrin::cli {

namespace fs = std::filesystem;

namespace {

// In a project's assets folder a skeleton lies at <assets>/<group>/skeletons/<address>.json;
// the skeletons folder it lies under, if it does.
std::optional<fs::path> skeletonsFolderOf(const fs::path& file) {
    // Climbs from the file towards the root, so the nearest "skeletons" folder wins:
    // /p/assets/ui/skeletons/a/b.json gives /p/assets/ui/skeletons. The root has no relative path,
    // which ends the loop; its parent is itself.
    for (fs::path folder = file.parent_path(); folder.has_relative_path();
         folder = folder.parent_path())
        if (folder.filename() == "skeletons") return folder;
    return std::nullopt;
}

// The folder of atlas `address` in any group of the assets folder around `skeletons`.
std::optional<fs::path> findAtlasFolder(const fs::path& skeletons, const std::string& address) {
    const fs::path relative = fs::path(address).lexically_normal();
    // After normalizing, ".." can remain only at the front of a relative path, so testing the
    // first component is enough: "a/../../b" becomes "../b" and is refused. An absolute address
    // would replace the group path when joined below.
    if (relative.is_absolute() || relative.empty() || *relative.begin() == "..")
        return std::nullopt;
    const fs::path assets = skeletons.parent_path().parent_path();
    std::error_code ec;
    // With the error code, an assets folder that can't be listed yields no groups instead of
    // throwing. Directory order is unspecified, so an atlas address should exist in one group
    // only.
    for (const auto& group : fs::directory_iterator(assets, ec)) {
        const fs::path candidate = group.path() / "atlases" / relative;
        if (fs::is_regular_file(candidate / "atlas.json", ec)) return candidate;
    }
    return std::nullopt;
}

std::shared_ptr<SpriteAtlas> readAtlasFolder(const fs::path& folder, const std::string& address) {
    return content::readAtlas(address, storage::readAll((folder / "atlas.json").string()),
                              [&](const std::string& texture) -> std::optional<std::string> {
                                  std::error_code ec;
                                  // A missing texture is reported to readAtlas as no value, while
                                  // a failed read of atlas.json is left to storage::readAll.
                                  if (!fs::is_regular_file(folder / texture, ec))
                                      return std::nullopt;
                                  return storage::readAll((folder / texture).string());
                              });
}

std::string plural(std::size_t count, const char* noun) {
    return fmt::format("{} {}{}", count, noun, count == 1 ? "" : "s");
}

}  // namespace

// The listing is printed only after the whole skeleton has been read, so a rejected file leaves no
// partial output. Failures leave as exceptions; 0 is the only return value.
int inspectSkeleton(const std::string& file, const std::string& atlasFolder) {
    const fs::path path = fs::absolute(file);
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec) throw std::runtime_error(file + ": cannot read it: " + ec.message());
    // Checked from the file's size, before its text is loaded into memory.
    if (size > skeletal::kMaxFileBytes)
        throw std::runtime_error(file + ": $: the file is larger than " +
                                 std::to_string(skeletal::kMaxFileBytes) + " bytes");
    const std::string text = storage::readAll(path.string());

    const auto skeletons = skeletonsFolderOf(path);
    // The address is the path below the skeletons folder without its extension:
    // /p/assets/ui/skeletons/a/b.json becomes "a/b". Outside such a folder only the file name is
    // left, "b".
    const std::string address =
        skeletons
            ? fs::path(path).replace_extension().lexically_relative(*skeletons).generic_string()
            : path.stem().string();

    std::shared_ptr<skeletal::SkeletonData> data;
    try {
        data = skeletal::readSkeletonData(
            address, text, [&](const std::string& atlas) -> std::shared_ptr<SpriteAtlas> {
                std::optional<fs::path> folder;
                // A folder given by the caller wins over the search and is used whatever atlas the
                // skeleton names.
                if (!atlasFolder.empty())
                    folder = fs::path(atlasFolder);
                else if (skeletons)
                    folder = findAtlasFolder(*skeletons, atlas);
                if (!folder)
                    throw skeletal::SkeletalError(
                        "$.atlas: atlas " + atlas +
                        " is not in the assets folder around the file; give its folder with "
                        "--atlas");
                // Failures inside the atlas folder are rethrown as SkeletalError, the one type the
                // outer catch takes, so they too are reported with the skeleton file's name in
                // front.
                try {
                    return readAtlasFolder(*folder, atlas);
                } catch (const std::exception& e) {
                    throw skeletal::SkeletalError("$.atlas: " + folder->string() + ": " + e.what());
                }
            });
    } catch (const skeletal::SkeletalError& e) {
        throw std::runtime_error(file + ": " + e.what());
    }

    fmt::print("skeleton {}: {}, {}, {}, {}\n", address, plural(data->bones().size(), "bone"),
               plural(data->slots().size(), "slot"), plural(data->skins().size(), "skin"),
               plural(data->animations().size(), "animation"));
    if (!data->atlasAddress().empty()) fmt::print("atlas {}\n", data->atlasAddress());
    fmt::print("bones:\n");
    for (const auto& bone : data->bones()) {
        // A negative parent index marks a root bone; others index this same list.
        const std::string parent =
            bone.parent < 0 ? "" : "parent " + data->bones()[bone.parent].name + ", ";
        fmt::print("  {:<20} {}length {:g}\n", bone.name, parent, bone.length);
    }
    fmt::print("slots (back to front):\n");
    for (const auto& slot : data->slots())
        fmt::print("  {:<20} bone {}, shows {}\n", slot.name, data->bones()[slot.bone].name,
                   slot.attachment.empty() ? "nothing" : slot.attachment);
    fmt::print("skins:\n");
    for (const auto& skin : data->skins())
        fmt::print("  {:<20} {}\n", skin->name(), plural(skin->entries().size(), "attachment"));
    fmt::print("animations:\n");
    for (const auto& animation : data->animations())
        fmt::print("  {:<20} {:.3f} s{}\n", animation.name, animation.duration,
                   animation.events.empty() ? "" : ", " + plural(animation.events.size(), "event"));
    return 0;
}

}  // namespace tavrin::cli
