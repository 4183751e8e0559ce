// `tavrin run`: the player.
#include <cstdio>
#include <filesystem>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/Deployment.h"
#include "app/GameConst.h"
#include "app/GameTypes.h"
#include "engine/log/log.h"
#include "engine/loop/loop.h"
#include "engine/scene/registry.h"
#include "engine/storage/storage.h"
#include "tools/tavrin/commands.h"

namespace fs = std::filesystem;

namespace tavrin::cli {
namespace {

// The example content: beside the working folder when run from the repository, else the
// source tree this binary was built from.
fs::path exampleFolder() {
    if (fs::exists("examples/guesthouse")) return "examples/guesthouse";
    return fs::path(TAVRIN_SOURCE_DIR) / "examples/guesthouse";
}

}  // namespace

int runPlayer(const RunOptions& options) {
    Deployment::load();
    GameConst::Reset();
    const fs::path app = exampleFolder() / "app";
    const std::string scenePath =
        options.scene.empty() ? (app / "FirstScene.json").string() : options.scene;
    storage::setResourceFolder(app.string());

    ComponentRegistry registry;
    registerGameTypes(registry);
    World world(&registry);
    Loop loop(world);
    int exceptions = 0;
    const auto sub = log::subscribe([&](const std::string&, const std::string&, log::Kind kind) {
        if (kind == log::Kind::Exception) ++exceptions;
    });

    const auto sceneData = nlohmann::json::parse(storage::readAll(scenePath));
    world.loadSceneSingle(sceneData.value("name", "Start"), sceneData);
    loop.run(options.frames, 1.0f / static_cast<float>(std::max(1, options.fps)));
    log::unsubscribe(sub);

    std::printf("%s\n", fmt::format("tavrin run: scene \"{}\", {} objects, {} frames, {:.2f} s, "
                                    "{} uncaught errors",
                                    world.activeScene().name(), world.objectCount(),
                                    world.time().frameCount, world.time().exactTime, exceptions)
                            .c_str());
    return exceptions == 0 ? 0 : 1;
}

}  // namespace tavrin::cli
