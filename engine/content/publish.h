#pragma once
// Publishing: builds the catalog and bundles of the addressable-content system (content.h)
// from a project's assets folder:
//   <assets>/<group>/templates/**/<name>.json    template, address "<path>/<name>"
//   <assets>/<group>/scenes/**/<name>.json       scene, address "<path>/<name>"
//   <assets>/<group>/atlases/**/<name>/atlas.json + the PNG files it names
//                                                 sprite atlas, address "<path>/<name>"
//   <assets>/<group>/audio/**/<name>.wav          audio clip, address "<path>/<name>"
//   <assets>/<group>/skeletons/**/<name>.json     skeleton, address "<path>/<name>" (read by
//                                                 the installed SkeletonReader, content.h)
// Paths are relative to the kind's folder, so "scenes/Main.lumo.json" has the address
// "Main.lumo". Each group becomes one bundle named after its folder. atlas.json lists the
// sprites: {"sprites": [{"name": "button", "texture": "page0.png", "rect": [x, y, w, h],
// "pivot": [0.5, 0.5], "pixelsPerUnit": 100}]} (rect defaults to the whole texture, pivot
// to the centre, pixelsPerUnit to 100). Sprite fields in templates and scenes name
// {"atlas": address, "sprite": name} (see engine/render/render.h); the atlas becomes a
// dependency of the template or scene. So does a skeleton that a "skeletonData" field names
// by address, its group's bundle (and through it its atlases' bundles) with it. The output folder holds "catalog_<id>.json", its
// hash file and one "<group>_<hash prefix>.bundle" per group (formats: catalog.h,
// bundle.h); it is what the server serves, and what an app may ship in its own folder.
// A scene may describe its walkable ground under "navigation" (engine/nav/nav.h), which is
// then baked into a navigation mesh that its bundle carries beside it.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tavrin {
class ComponentRegistry;
}

namespace tavrin::content {

class PublishError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PublishOptions {
    std::string catalogId = "main";
    // The component types the game knows. When given, a template or scene that names any
    // other type, or a field its type lacks, is refused (the game could not load it).
    const ComponentRegistry* components = nullptr;
    // Bakes the description of the walkable ground that a scene holds under "navigation"
    // into the navigation mesh published beside it (see ContentSystem's Settings::loadNavMesh);
    // throws naming what is wrong with the description. Unset, such descriptions stay as
    // they are.
    std::function<std::string(const nlohmann::json& description)> bakeNavMesh;
};

struct PublishSummary {
    std::filesystem::path catalog;
    std::vector<std::string> bundleFiles;
    std::size_t assetCount = 0;
};

// Builds the catalog, its hash file and the bundles of an assets folder (layout at the top)
// into `outputFolder`. Every file is checked first (JSON parses and is not nested too deep,
// component types are known, images decode, WAV headers are sound, named sprites exist); on
// an error nothing of the catalog is written and PublishError says which file is at fault.
// Unchanged content gives identical files.
PublishSummary publishContent(const std::filesystem::path& assetsFolder,
                              const std::filesystem::path& outputFolder,
                              const PublishOptions& options = {});

}  // namespace tavrin::content
