// Content loading: a template of 200 objects loaded by address from a cached bundle (read,
// hash check, archive index, JSON parse), against reading and parsing the same JSON file.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/ratio.h"
#include "engine/content/content.h"
#include "engine/content/publish.h"
#include "engine/net/net.h"
#include "engine/storage/storage.h"

namespace tavrin::bench {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kObjects = 200;

// A template of 200 objects under one root, each with a transform and two components.
json bigTemplate() {
    json children = json::array();
    for (int i = 0; i < kObjects - 1; ++i)
        children.push_back({{"name", "Item" + std::to_string(i)},
                            {"transform",
                             {{"position", {i * 1.5, -i * 0.25, 0}},
                              {"rotation", {0, 0, i % 360}},
                              {"scale", {1, 1, 1}}}},
                            {"components",
                             {{{"type", "Marker"},
                               {"fields", {{"index", i}, {"label", "item " + std::to_string(i)}}}},
                              {{"type", "Tint"}, {"fields", {{"color", {1, 0.5, 0.25, 1}}}}}}}});
    return {{"name", "Shelf"}, {"children", children}};
}

// A published project whose one bundle sits in the download cache, as after an update.
struct ContentFixture {
    storage::TempFolder scratch{"tavrin-bench"};
    fs::path folder = scratch.path();
    fs::path templateFile;
    net::HttpClient http;
    std::unique_ptr<content::ContentSystem> system;

    ContentFixture() {
        templateFile = folder / "assets" / "shop" / "templates" / "Shelf.json";
        fs::create_directories(templateFile.parent_path());
        storage::writeAtomic(templateFile.string(), bigTemplate().dump());
        const fs::path app = folder / "app";
        const auto summary = content::publishContent(folder / "assets", app);

        // Move the bundle into the cache, where a download puts it.
        const fs::path cache = folder / "cache";
        const json catalog = json::parse(storage::readAll(summary.catalog.string()));
        const std::string hash = catalog["bundles"]["shop"]["hash"];
        fs::create_directories(cache / "bundles" / "shop");
        fs::rename(app / summary.bundleFiles.at(0),
                   cache / "bundles" / "shop" / (hash + ".bundle"));

        content::Settings settings;
        settings.appFolder = app;
        settings.cacheFolder = cache;
        system = std::make_unique<content::ContentSystem>(settings, http);
        auto init = system->initialize();
        init->waitForCompletion();
        if (init->status() != content::Status::Succeeded) std::abort();
    }
    ~ContentFixture() { system.reset(); }
};

ContentFixture& fixture() {
    static ContentFixture f;
    return f;
}

void BM_TemplateLoadFromCache(benchmark::State& state) {
    ContentFixture& f = fixture();
    for (auto _ : state) {
        auto load = f.system->loadTemplate("Shelf");
        load->waitForCompletion();
        if (!load->result()) std::abort();
        benchmark::DoNotOptimize(load->result()->data.get());
        // Release and unload, so that every load reads the bundle again.
        f.system->release(load);
        f.system->unloadUnusedAssets();
    }
}
BENCHMARK(BM_TemplateLoadFromCache);

void BM_TemplateReadAndParse(benchmark::State& state) {
    ContentFixture& f = fixture();
    for (auto _ : state) {
        auto data = std::make_shared<json>(json::parse(storage::readAll(f.templateFile.string())));
        benchmark::DoNotOptimize(data.get());
    }
}
BENCHMARK(BM_TemplateReadAndParse);

TAVRIN_RATIO("template_load_vs_read", "BM_TemplateLoadFromCache", "BM_TemplateReadAndParse");

}  // namespace
}  // namespace tavrin::bench
