// `tavrin layout SCENE [--root DIR] [--lines] [--reset]`: the route and layout data of an
// authoring scene. Every HouseEditor, RoomWayBuilder and OrderEditor in it writes its file
// under the root (the working folder unless given); when any of them cannot, none is written.
// --lines prints the route preview of every WayEditor; --reset runs the reset of every
// RoomTool and Node and writes the scene back.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/assembly/GameAssembly.h"
#include "engine/scene/registry.h"
#include "engine/scene/serialization.h"
#include "engine/scene/world.h"
#include "engine/storage/storage.h"
#include "house/HouseEditor.h"
#include "house/LayoutMarkers.h"
#include "house/OrderEditor.h"
#include "house/RoomTool.h"
#include "house/RoomWayBuilder.h"
#include "house/WayEditor.h"
#include "tools/tavrin/commands.h"

namespace fs = std::filesystem;

namespace tavrin::cli {
namespace {

// Every component of the type in the loaded scene, inactive objects included, in hierarchy
// order.
template <class T>
std::vector<T*> sceneComponents(const World& world) {
    std::vector<T*> found;
    for (const GameObject* root : world.activeScene().rootObjects())
        for (T* c : root->getComponentsInChildren<T>(true)) found.push_back(c);
    return found;
}

std::string pathOf(const GameObject& object) {
    std::string path = object.name();
    for (const Transform* t = object.transform().parent(); t; t = t->parent())
        path = t->gameObject().name() + "/" + path;
    return path;
}

std::string number(float value) {
    char text[32];
    return {text, std::to_chars(text, text + sizeof text, value).ptr};
}

nlohmann::json readScene(const std::string& file, const ComponentRegistry& registry) {
    nlohmann::json scene;
    try {
        scene = nlohmann::json::parse(storage::readAll(file));
    } catch (const std::exception& e) {
        throw std::runtime_error(file + ": " + e.what());
    }
    if (!scene.is_object()) throw std::runtime_error(file + ": a scene is a JSON object");
    if (nestsDeeperThan(scene, kMaxNesting))
        throw std::runtime_error(file + ": nests deeper than " + std::to_string(kMaxNesting) +
                                 " levels");
    try {
        checkComponentTypes(registry, scene, true);
    } catch (const SceneError& e) {
        throw std::runtime_error(file + ": " + e.what());
    }
    return scene;
}

void writeSceneBack(const std::string& file, const World& world, const std::string& name) {
    nlohmann::json objects = nlohmann::json::array();
    for (const GameObject* root : world.activeScene().rootObjects())
        objects.push_back(writeObject(*root));
    storage::writeAtomic(file, nlohmann::json{{"name", name}, {"objects", objects}}.dump(2) + "\n");
    fmt::print("reset {}\n", file);
}

void printLines(const World& world) {
    for (const WayEditor* editor : sceneComponents<WayEditor>(world)) {
        const auto lines = editor->previewLines();
        fmt::print("{}: {} lines\n", pathOf(editor->gameObject()), lines.size());
        for (const auto& [from, to] : lines)
            fmt::print("  line {} {} {} {}\n", number(from.x), number(from.y), number(to.x),
                       number(to.y));
    }
}

}  // namespace

int layoutScene(const LayoutOptions& options) {
    ComponentRegistry registry;
    assembleGame(registry);
    const nlohmann::json data = readScene(options.scene, registry);
    World world(&registry);
    const std::string name = data.value("name", fs::path(options.scene).stem().string());
    world.loadSceneSingle(name, data);

    if (options.reset) {
        for (RoomTool* tool : sceneComponents<RoomTool>(world)) tool->Reset();
        for (Node* node : sceneComponents<Node>(world)) node->Reset();
        writeSceneBack(options.scene, world, name);
    }
    if (options.lines) printLines(world);

    // Every file's text first: one that fails keeps all of them as they were.
    struct Output {
        std::optional<fs::path> file;
        std::optional<std::string> text;
    };
    std::vector<Output> outputs;
    for (const HouseEditor* e : sceneComponents<HouseEditor>(world))
        outputs.push_back({layoutFile(options.root, e->folder, HouseEditor::kFileName), e->text()});
    for (const RoomWayBuilder* b : sceneComponents<RoomWayBuilder>(world))
        outputs.push_back(
            {layoutFile(options.root, b->folder, RoomWayBuilder::kFileName), b->text()});
    for (const OrderEditor* e : sceneComponents<OrderEditor>(world))
        outputs.push_back(
            {layoutFile(options.root, e->folder, OrderEditor::kFileName), e->text(options.root)});
    for (const Output& o : outputs)
        if (!o.file || !o.text) {
            std::fprintf(stderr, "tavrin layout: %s has errors; no layout file was written\n",
                         options.scene.c_str());
            return 1;
        }
    for (const Output& o : outputs) {
        if (!writeLayoutFile(*o.file, *o.text)) return 1;
        fmt::print("wrote {}\n", o.file->string());
    }
    return 0;
}

}  // namespace tavrin::cli
