// `tavrin run`: the player. With no content given it publishes the bundled example into a
// temporary folder, serves it on loopback and runs the app's real start-up against it.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/Deployment.h"
#include "app/GameConst.h"
#include "app/SingleTon.h"
#include "app/assembly/GameAssembly.h"
#include "core/EventManager.h"
#include "engine/content/content.h"
#include "engine/host/desktop/desktop_host.h"
#include "engine/log/log.h"
#include "engine/loop/loop.h"
#include "engine/net/net.h"
#include "engine/notify/desktop/desktop_notifications.h"
#include "engine/scene/registry.h"
#include "engine/services/services.h"
#include "engine/storage/storage.h"
#include "tools/tavrin/commands.h"
#include "tools/tavrin/content_server.h"
#include "update/EntryManager.h"
#include "update/Publisher.h"

namespace fs = std::filesystem;

namespace tavrin::cli {
namespace {

// The example project: beside the working folder when run from the repository, else in the
// source tree this binary was built from.
fs::path exampleProject() {
    if (fs::exists("examples/guesthouse/project.json")) return "examples/guesthouse";
    return fs::path(TAVRIN_SOURCE_DIR) / "examples/guesthouse";
}

const char* stageName(Loading stage) {
    switch (stage) {
        case Loading::CheckingVersion:
            return "checking version";
        case Loading::CheckingLua:
            return "downloading scripts";
        case Loading::CheckingUpdate:
            return "checking scripts";
        case Loading::LoadingBundle:
            return "downloading content";
        case Loading::LoadingScene:
            return "loading scene";
    }
    return "loading";
}

// One line that follows the start-up stages: rewritten in place on a terminal, else one line
// per stage with the furthest progress it reached.
class ProgressLine {
public:
    explicit ProgressLine(bool quiet) : quiet_(quiet), terminal_(::isatty(STDOUT_FILENO)) {}
    void show(Loading stage, int progress) {
        if (quiet_) return;
        if (terminal_) {
            std::printf("\r%-40s", text(stage, progress).c_str());
            std::fflush(stdout);
        } else if (stage_ && *stage_ != stage) {
            printStage();
        }
        if (!stage_ || *stage_ != stage) furthest_ = progress;
        furthest_ = std::max(furthest_, progress);
        stage_ = stage;
    }
    void end() {
        if (quiet_ || !stage_) return;
        if (terminal_)
            std::printf("\n");
        else
            printStage();
    }

private:
    static std::string text(Loading stage, int progress) {
        return fmt::format("[{:>3}%] {}", progress, stageName(stage));
    }
    void printStage() {
        std::printf("%s\n", text(*stage_, furthest_).c_str());
        std::fflush(stdout);
    }
    bool quiet_, terminal_;
    std::optional<Loading> stage_;
    int furthest_ = 0;
};

std::string failureReason(const EntryManager* pipeline, bool hostRefused) {
    if (hostRefused) return "the host refused entry";
    if (!pipeline) return "start-up did not begin";
    switch (pipeline->outcome()) {
        case EntryManager::Outcome::ScriptSyncFailed:
            return "script sync failed";
        case EntryManager::Outcome::VersionCheckFailed:
            return "version check failed";
        case EntryManager::Outcome::UpdateRequired:
            return "a newer app version is required";
        case EntryManager::Outcome::Completed:
            return "the main scene did not become active";
        case EntryManager::Outcome::Running:
            return "start-up did not finish in time";
    }
    return "start-up failed";
}

}  // namespace

int runPlayer(const RunOptions& options) {
    constexpr std::uint64_t kExampleSeed = 1;
    std::optional<log::ConsoleSink> previousSink;
    if (options.quiet) previousSink = log::setConsoleSink([](std::string_view) {});
    Deployment::load();
    const fs::path project = exampleProject();
    const fs::path app = project / "app";

    // Content: published here and served on loopback, a folder served as it is, or a URL.
    std::optional<storage::TempFolder> published;
    std::unique_ptr<ContentServer> server;
    std::string contentUrl = options.content;
    if (contentUrl.empty()) {
        published.emplace("tavrin-content");
        // A fixed seed publishes the same pack every run, so a kept data folder stays current.
        publishProject({project, published->path(), kExampleSeed});
        server = std::make_unique<ContentServer>(published->path());
    } else if (!contentUrl.starts_with("http://") && !contentUrl.starts_with("https://")) {
        server = std::make_unique<ContentServer>(contentUrl);
    }
    if (server) contentUrl = server->baseUrl();
    while (contentUrl.ends_with("/")) contentUrl.pop_back();
    Deployment deployment = Deployment::current();
    deployment.contentServer = contentUrl;
    Deployment::set(deployment);
    GameConst::Reset();
    if (!options.channel.empty()) GameConst::Channel = options.channel;
    if (!options.catalog.empty()) GameConst::ReleasePath = GameConst::CatalogPath = options.catalog;

    std::optional<storage::TempFolder> freshData;
    if (options.data.empty()) freshData.emplace("tavrin-data");
    storage::setDataRoot(options.data.empty() ? freshData->path().string() : options.data);
    storage::setResourceFolder(app.string());

    ComponentRegistry registry;
    assembleGame(registry);
    World world(&registry);
    Loop loop(world);
    net::HttpClient http;
    host::DesktopHostOptions hostOptions;
    hostOptions.canEnterGame = !options.hostRefuses;
    if (options.quiet) hostOptions.print = [](std::string_view) {};
    host::DesktopHost host(hostOptions);
    notify::DesktopNotifications notifications;
    Services::current() = {&http, &host, &notifications};
    Services::attach(loop);
    content::Settings contentSettings;
    contentSettings.appFolder = app / "content";
    contentSettings.catalogIds = {"main"};
    contentSettings.remoteUrl = [] {
        return GameConst::RemoteAddress +
               contentFolderOf(GameConst::Channel, GameConst::CatalogPath);
    };
    content::ContentSystem contentSystem(contentSettings, http);
    contentSystem.attach(loop);

    ProgressLine progress(options.quiet);
    bool loadComplete = false, sceneActive = false;
    int exceptions = 0;
    std::string firstException;
    const auto sub =
        log::subscribe([&](const std::string& condition, const std::string&, log::Kind kind) {
            if (kind != log::Kind::Exception) return;
            if (exceptions++ == 0) firstException = condition;
        });
    EventManager::on(GameEvent::Loading, Listener([&](const EventPayload& p) {
                         if (const auto* data = p.object<LoadingData>())
                             progress.show(data->state, data->progress);
                     }));
    EventManager::on(GameEvent::ActiveScene,
                     Listener([&](const EventPayload&) { sceneActive = true; }));
    EventManager::on(GameEvent::LoadComplete,
                     Listener([&](const EventPayload&) { loadComplete = true; }));

    const auto started = std::chrono::steady_clock::now();
    std::optional<double> secondsToLoad;
    const auto firstScene =
        nlohmann::json::parse(storage::readAll((app / "FirstScene.json").string()));
    world.loadSceneSingle(firstScene.value("name", "Start"), firstScene);

    const float delta = 1.0f / static_cast<float>(std::max(1, options.fps));
    // Start-up: real frames until the main scene is up or the pipeline has ended early.
    const double startupLimit = 60;
    auto pipelineEnded = [&] {
        const EntryManager* p = world.findObjectOfType<EntryManager>();
        return p && p->outcome() != EntryManager::Outcome::Running &&
               p->outcome() != EntryManager::Outcome::Completed;
    };
    while (!loadComplete && !loop.quitRequested()) {
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (elapsed > startupLimit || pipelineEnded() ||
            (!world.findObjectOfType<EntryManager>() && world.time().frameCount > 10))
            break;
        if (options.realtime)
            loop.runRealtime(options.fps, delta);
        else
            loop.step(delta);
        // Give the loopback server a moment when the frame had nothing else to do.
        if (http.inFlight() > 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (loadComplete)
        secondsToLoad =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Then the example scripts for a while of game time.
    if (loadComplete) {
        const int frames = static_cast<int>(options.seconds * options.fps);
        if (options.realtime)
            loop.runRealtime(options.fps, options.seconds);
        else
            loop.run(frames, delta);
    }
    progress.end();
    log::unsubscribe(sub);
    EventManager::offAll(GameEvent::Loading);
    EventManager::offAll(GameEvent::LoadComplete);
    if (previousSink) log::setConsoleSink(*previousSink);

    const EntryManager* pipeline = world.findObjectOfType<EntryManager>();
    const bool ok = loadComplete && sceneActive && exceptions == 0;
    const std::size_t requests = server ? server->requests().size() : 0;
    std::size_t packRequests = 0;
    if (server)
        for (const auto& path : server->requests()) packRequests += path.ends_with("/Lua.pack");
    std::printf(
        "%s\n",
        fmt::format(
            "tavrin run: {}; scene \"{}\", {} objects, {} frames, {:.2f} s of game "
            "time; {} HTTP requests ({} for Lua.pack){}; {} uncaught errors",
            ok ? "reached the first playable frame" : failureReason(pipeline, options.hostRefuses),
            world.activeScene().name(), world.objectCount(), world.time().frameCount,
            world.time().exactTime, requests, packRequests,
            secondsToLoad ? fmt::format(", LoadComplete after {:.3f} s", *secondsToLoad) : "",
            exceptions)
            .c_str());
    if (exceptions > 0) std::printf("first uncaught error: %s\n", firstException.c_str());
    Services::current() = {};
    return ok ? 0 : 1;
}

}  // namespace tavrin::cli
