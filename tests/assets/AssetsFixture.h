#pragma once
// A small content project published into the app folder of a content system, on a harness
// with the game's component types, a recording host and an HTTP client that is never asked.
// The class-level state of the bus, the log level and the resource manager's address list
// is put back at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/SingleTon.h"
#include "assets/ResourceManager.h"
#include "core/EventManager.h"
#include "core/LogManager.h"
#include "engine/audio/audio.h"
#include "engine/content/content.h"
#include "engine/content/publish.h"
#include "engine/net/net.h"
#include "engine/render/render.h"
#include "engine/services/services.h"
#include "engine/storage/storage.h"
#include "engine/testing/harness.h"
#include "engine/testing/recording_host.h"
#include "tests/app/assembly/GameRegistry.h"
#include "tests/engine/content/test_files.h"

namespace assetstest {

using namespace tavrin;

// The project:
//   templates  "Crate" (with a child "Lid"), "Lamp", "ui/Button" (an Image showing
//              "ui/icons" star)
//   atlases    "ui/icons" (sprites "star" and "moon" on one page), and for address matching
//              "ui/Icons", "icons/start", "my-icons-mid", "tail/icons"
//   clips      "click" (0.5 s), "bgm" (2 s)
//   scenes     "Main", "Second" (each one root object named after the scene), "Broken" (a
//              component type that no build knows)
inline void writeProject(const std::filesystem::path& root) {
    auto put = [&](const std::string& relative, const std::string& bytes) {
        test::writeFile(root / relative, bytes);
    };
    put("props/templates/Crate.json", R"({"name": "Crate", "children": [{"name": "Lid"}]})");
    put("props/templates/Lamp.json", R"({"name": "Lamp"})");
    put("ui/atlases/ui/icons/page0.png", test::makePng(8, 4));
    put("ui/atlases/ui/icons/atlas.json",
        R"({"sprites": [{"name": "star", "texture": "page0.png", "rect": [0, 0, 4, 4]},
                        {"name": "moon", "texture": "page0.png", "rect": [4, 0, 4, 4]}]})");
    put("ui/templates/ui/Button.json",
        R"({"name": "Button", "rect": {"sizeDelta": [100, 40]}, "components": [
            {"type": "Image", "fields": {"sprite": {"atlas": "ui/icons", "sprite": "star"}}}]})");
    for (const char* address : {"ui/Icons", "icons/start", "my-icons-mid", "tail/icons"}) {
        put(std::string("more/atlases/") + address + "/page0.png", test::makePng(2, 2));
        put(std::string("more/atlases/") + address + "/atlas.json",
            R"({"sprites": [{"name": "dot", "texture": "page0.png"}]})");
    }
    put("sound/audio/click.wav", test::makeWav({.channels = 1, .rate = 8000, .frames = 4000}));
    put("sound/audio/bgm.wav", test::makeWav({.channels = 1, .rate = 8000, .frames = 16000}));
    put("scenes/scenes/Main.json", R"({"name": "Main", "objects": [{"name": "Main"}]})");
    put("scenes/scenes/Second.json", R"({"name": "Second", "objects": [{"name": "Second"}]})");
    put("scenes/scenes/Broken.json",
        R"({"name": "Broken", "objects": [{"name": "Broken", "components": [{"type": "Nope"}]}]})");
}

class AssetsTest : public ::testing::Test {
protected:
    AssetsTest() : previousServices_(Services::current()) {
        Services::current() = {&http, &host, nullptr};
        host.answer("ShowToast");
        writeProject(source_.path());
        content::publishContent(source_.path(), app_.path());
        content::Settings settings;
        settings.appFolder = app_.path();
        content = std::make_unique<content::ContentSystem>(std::move(settings), http);
        content->attach(h.loop());
        auto init = content->initialize();
        init->waitForCompletion();
        EXPECT_EQ(init->status(), content::Status::Succeeded) << init->error();
    }
    ~AssetsTest() override {
        for (const auto& [name, evt] : kGameEventNames) EventManager::offAll(evt);
        ResourceManager::all.clear();
        LogManager::level = LogLevel::Log;
        Services::current() = previousServices_;
    }

    // The resource manager, brought up as the start-up flow does.
    ResourceManager& resources() {
        ResourceManager* manager = SingleTon<ResourceManager>::Instance();
        if (!manager->root) manager->Init();
        return *manager;
    }

    // The messages of the app's log file, in order, each prefixed with its level name and
    // " : " as written ("Warning : please check ...").
    std::vector<std::string> logLines() const {
        std::vector<std::string> lines;
        const std::string path = LogManager::logPath();
        if (!storage::exists(path)) return lines;
        const std::string text = storage::readAll(path);
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end - at);
            // "<date> <time>:<level> : <message>": the level follows the time's last colon
            // before " : ".
            const std::size_t split = line.find(" : ");
            const std::size_t levelAt = line.rfind(':', split) + 1;
            lines.push_back(line.substr(levelAt));
            if (end == std::string::npos) break;
            at = end + 1;
        }
        return lines;
    }
    int logCount(const std::string& line) const {
        const auto lines = logLines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
    int consoleCount(const std::string& line) const {
        const auto& lines = h.consoleLines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }

    test::Harness h{&test::gameRegistry()};
    host::RecordingHost host;
    net::HttpClient http;  // never asked: all content is in the app folder
    std::unique_ptr<content::ContentSystem> content;

private:
    Services previousServices_;
    test::TempDir source_, app_;
};

}  // namespace assetstest
