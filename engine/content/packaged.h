#pragma once
// What an app ships beside its first scene, live before any content is downloaded (the first
// scene's sprite and skeleton fields resolve against it):
//   <app>/atlases/**/<name>/atlas.json + the PNG files it names   atlas "<path>/<name>"
//   <app>/skeletons/**/<name>.json                                skeleton "<path>/<name>"
// the same layout as a group of a project's assets (publish.h). A skeleton draws from the
// app's atlases; reading skeletons needs the installed skeleton reader (content.h).
#include <filesystem>
#include <memory>
#include <vector>

namespace tavrin {
class SpriteAtlas;
}
namespace tavrin::skeletal {
class SkeletonData;
}

namespace tavrin::content {

// Holding it keeps the content live.
struct PackagedContent {
    std::vector<std::shared_ptr<SpriteAtlas>> atlases;
    std::vector<std::shared_ptr<const skeletal::SkeletonData>> skeletons;
};

// Reads the app folder's atlases, then its skeletons, each in path order; a folder the app
// lacks holds nothing. Throws std::runtime_error naming the file at fault.
PackagedContent loadPackagedContent(const std::filesystem::path& app);

}  // namespace tavrin::content
