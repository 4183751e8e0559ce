// Serving a template instance from the resource manager's pool against instantiating the
// template anew, both through the manager and with the instance given back each time
// (released into the pool, or destroyed).
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/SingleTon.h"
#include "assets/ResourceManager.h"
#include "bench/ratio.h"
#include "engine/content/content.h"
#include "engine/content/publish.h"
#include "engine/log/log.h"
#include "engine/net/net.h"
#include "engine/scene/world.h"
#include "engine/testing/harness.h"

namespace {

using namespace tavrin;

// A published project with one template, "Crate": a root with eight children, each with a
// child of its own.
class Project {
public:
    Project() {
        nlohmann::json crate = {{"name", "Crate"}, {"children", nlohmann::json::array()}};
        for (int i = 0; i < 8; ++i)
            crate["children"].push_back(
                {{"name", "Board" + std::to_string(i)},
                 {"transform", {{"position", {i, 0, 0}}}},
                 {"children", {{{"name", "Nail"}, {"transform", {{"scale", {0.1, 0.1, 0.1}}}}}}}});
        const auto file = source_.path() / "props" / "templates" / "Crate.json";
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << crate.dump();
        content::publishContent(source_.path(), app_.path());
    }
    const std::filesystem::path& appFolder() const { return app_.path(); }

private:
    test::TempDir source_, app_;
};

// A world with a content system on the project and a resource manager whose template is
// loaded; console lines are dropped.
class Fixture {
public:
    Fixture() : previousSink_(log::setConsoleSink([](std::string_view) {})) {
        content::Settings settings;
        settings.appFolder = project_.appFolder();
        content_ = std::make_unique<content::ContentSystem>(std::move(settings), http_);
        content_->attach(h_.loop());
        content_->initialize()->waitForCompletion();
        manager = SingleTon<ResourceManager>::Instance();
        manager->Init();
        manager->DestroyGameObject("Crate", manager->GetGameObject("Crate"));
    }
    ~Fixture() { log::setConsoleSink(previousSink_); }

    World& world() { return h_.world(); }
    ResourceManager* manager = nullptr;

private:
    Project project_;
    test::Harness h_;
    net::HttpClient http_;
    std::unique_ptr<content::ContentSystem> content_;
    log::ConsoleSink previousSink_;
};

void BM_PoolFastPath(benchmark::State& state) {
    Fixture f;
    f.manager->ReleaseGameObject("Crate", f.manager->GetGameObject("Crate"));
    for (auto _ : state) {
        Transform* instance = f.manager->GetGameObject("Crate");
        benchmark::DoNotOptimize(instance);
        f.manager->ReleaseGameObject("Crate", instance);
        f.world().flushDestroyed();
    }
}
BENCHMARK(BM_PoolFastPath);

void BM_InstantiateAnew(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        Transform* instance = f.manager->GetGameObject("Crate");
        benchmark::DoNotOptimize(instance);
        f.manager->DestroyGameObject("Crate", instance);
        f.world().flushDestroyed();
    }
}
BENCHMARK(BM_InstantiateAnew);

}  // namespace

TAVRIN_RATIO("pool_fast_path_vs_instantiate", "BM_PoolFastPath", "BM_InstantiateAnew");
