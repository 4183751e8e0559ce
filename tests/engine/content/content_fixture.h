#pragma once
// A small published project, a loopback content server and a content system on a test
// harness, for the content tests.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "engine/audio/audio.h"
#include "engine/content/content.h"
#include "engine/content/hash.h"
#include "engine/content/publish.h"
#include "engine/net/net.h"
#include "engine/render/render.h"
#include "engine/testing/harness.h"
#include "engine/testing/http_server.h"
#include "engine/ui/ui.h"
#include "tests/engine/content/test_files.h"

namespace tavrin::test {

namespace fs = std::filesystem;

// Four groups, one bundle each:
//   ui      atlas "ui/icons" (an 8x4 page: "star" on the left half, "moon" on the right)
//           and template "ui/Button" (an Image showing "star")
//   props   template "Crate"
//   scenes  scene "Main.lumo" (a SpriteRenderer showing "moon")
//   sound   clip "click" (0.5 s)
class SampleProject {
public:
    SampleProject() {
        set("ui/atlases/ui/icons/page0.png", makePng(8, 4));
        set("ui/atlases/ui/icons/atlas.json",
            R"({"sprites": [{"name": "star", "texture": "page0.png", "rect": [0, 0, 4, 4]},
                            {"name": "moon", "texture": "page0.png", "rect": [4, 0, 4, 4],
                             "pivot": [0, 1]}]})");
        set("ui/templates/ui/Button.json",
            R"({"name": "Button", "rect": {"sizeDelta": [100, 40]}, "components": [
                {"type": "Image", "fields": {"sprite": {"atlas": "ui/icons", "sprite": "star"}}}]})");
        set("props/templates/Crate.json", R"({"name": "Crate", "children": [{"name": "Lid"}]})");
        set("scenes/scenes/Main.lumo.json",
            R"({"name": "Main", "objects": [{"name": "Sky", "components": [
                {"type": "SpriteRenderer",
                 "fields": {"sprite": {"atlas": "ui/icons", "sprite": "moon"}}}]}]})");
        set("sound/audio/click.wav", makeWav({.channels = 1, .rate = 8000, .frames = 4000}));
    }

    fs::path folder() const { return dir_.path(); }
    void set(const std::string& relative, const std::string& bytes) {
        writeFile(dir_.path() / relative, bytes);
    }
    void remove(const std::string& relative) { fs::remove_all(dir_.path() / relative); }

private:
    TempDir dir_;
};

class ContentTest : public ::testing::Test {
protected:
    ContentTest() {
        registerRenderTypes(registry_);
        registerUiTypes(registry_);
        audio::registerAudioTypes(registry_);
        harness_ = std::make_unique<Harness>(&registry_);
        harness_->loop().addInputHook([this] { http_.poll(); });
    }

    // Publishes the sample project into `folder`; returns the catalog's path.
    fs::path publish(const fs::path& folder) {
        return content::publishContent(project_.folder(), folder).catalog;
    }

    // Serves `remote_` at <server>/content/. The address stays when the server goes.
    void serve() {
        server_ = std::make_unique<HttpTestServer>();
        server_->serveFolder("/content/", remote_.path());
        remoteUrl_ = server_->baseUrl() + "/content/";
    }
    const std::string& remoteUrl() const { return remoteUrl_; }

    content::Settings settings(bool withRemote = true) {
        content::Settings s;
        s.appFolder = app_.path();
        if (withRemote) s.remoteUrl = [this] { return remoteUrl(); };
        return s;
    }

    // A fresh content system (a restart of the app, keeping the data folder).
    content::ContentSystem& start(content::Settings s) {
        content_.reset();
        content_ = std::make_unique<content::ContentSystem>(std::move(s), http_);
        content_->attach(harness_->loop());
        return *content_;
    }

    // Steps frames until the operation is done (giving the server a moment between frames).
    template <class Op>
    bool finish(const std::shared_ptr<Op>& op, int maxFrames = 5000) {
        for (int frame = 0; frame < maxFrames && !op->isDone(); ++frame) {
            harness_->step();
            if (!op->isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return op->isDone();
    }

    content::ContentSystem& initialized(content::Settings s) {
        auto& system = start(std::move(s));
        auto init = system.initialize();
        EXPECT_TRUE(finish(init));
        EXPECT_EQ(init->status(), content::Status::Succeeded) << init->error();
        return system;
    }

    fs::path cacheFolder() const { return harness_->dataDir().path() / "content-cache"; }
    World& world() { return harness_->world(); }
    Harness& harness() { return *harness_; }

    ComponentRegistry registry_;
    std::unique_ptr<Harness> harness_;
    SampleProject project_;
    TempDir app_, remote_;
    std::unique_ptr<HttpTestServer> server_;
    std::string remoteUrl_;
    net::HttpClient http_;
    std::unique_ptr<content::ContentSystem> content_;
};

// The bundle file of a group that the catalog published in `folder` lists.
inline fs::path bundleFile(const fs::path& folder, const std::string& group) {
    const auto catalog = nlohmann::json::parse(readFile(folder / "catalog_main.json"));
    const std::string hash = catalog["bundles"][group]["hash"];
    return folder / (group + "_" + hash.substr(0, 16) + ".bundle");
}

// Every file under the cache's bundle folder, as "<bundle>/<file name>".
inline std::vector<std::string> cachedFiles(const fs::path& cache) {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(cache / "bundles", ec), end; !ec && it != end;
         it.increment(ec))
        if (it->is_regular_file())
            out.push_back(it->path().parent_path().filename().string() + "/" +
                          it->path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

inline std::vector<std::string> allKeys(const std::vector<content::ResourceLocator>& locators) {
    std::vector<std::string> keys;
    for (const auto& locator : locators)
        keys.insert(keys.end(), locator.keys.begin(), locator.keys.end());
    return keys;
}

class RemoteContentTest : public ContentTest {
protected:
    RemoteContentTest() {
        publish(remote_.path());
        serve();
    }

    // An app that ships no content: its catalog comes from the server.
    content::Settings remoteOnly() {
        content::Settings s = settings();
        s.catalogIds = {"main"};
        return s;
    }

    // Check and update, as the update pipeline does; returns the update's result.
    std::vector<content::ResourceLocator> updateCatalogs(content::ContentSystem& system) {
        auto check = system.checkForCatalogUpdates();
        EXPECT_TRUE(finish(check));
        EXPECT_EQ(check->status(), content::Status::Succeeded) << check->error();
        EXPECT_EQ(check->result(), std::optional(std::vector<std::string>{"main"}));
        auto update = system.updateCatalogs({"main"});
        EXPECT_TRUE(finish(update));
        EXPECT_EQ(update->status(), content::Status::Succeeded) << update->error();
        return update->result();
    }

    // Checks, updates and downloads everything the update lists, as the update pipeline does.
    std::shared_ptr<content::Operation> updateAndDownload(content::ContentSystem& system) {
        auto download = system.downloadDependencies(allKeys(updateCatalogs(system)));
        EXPECT_TRUE(finish(download));
        return download;
    }

    // Where the cache keeps the bundle of a group as published on the server now.
    fs::path cachedBundle(const std::string& group) const {
        return cacheFolder() / "bundles" / group /
               (content::sha256HexOfFile(bundleFile(remote_.path(), group)) + ".bundle");
    }

    std::size_t bundleRequests() const {
        std::size_t n = 0;
        for (const auto& request : server_->requests())
            if (request.path.ends_with(".bundle")) ++n;
        return n;
    }
};

}  // namespace tavrin::test
