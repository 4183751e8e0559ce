// `tavrin run`: the player. With no content given it publishes the bundled example into a
// temporary folder, serves it on loopback and runs the app's real start-up against it.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include "app/Deployment.h"
#include "app/GameConst.h"
#include "app/assembly/GameAssembly.h"
#include "assets/ResourceManager.h"
#include "assets/TransitionalManager.h"
#include "core/EventManager.h"
#include "core/LogManager.h"
#include "core/Timer.h"
#include "engine/audio/sdl/sdl_audio.h"
#include "engine/content/content.h"
#include "engine/content/packaged.h"
#include "engine/host/desktop/desktop_host.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/loop/loop.h"
#include "engine/nav/nav.h"
#include "engine/net/net.h"
#include "engine/notify/desktop/desktop_notifications.h"
#include "engine/physics2d/physics2d.h"
#include "engine/render/camera.h"
#include "engine/render/gles/gles.h"
#include "engine/render/material.h"
#include "engine/render/render.h"
#include "engine/scene/registry.h"
#include "engine/services/services.h"
#include "engine/storage/storage.h"
#include "engine/window/window.h"
#include "house/NavMeshAgent2D.h"
#include "lua/LuaManager.h"
#include "tools/tavrin/commands.h"
#include "tools/tavrin/content_server.h"
#include "tools/tavrin/content_source.h"
#include "tools/tavrin/run_watch.h"
#include "tools/tavrin/screen_watch.h"
#include "tools/tavrin/script_watcher.h"
#include "update/EntryManager.h"
#include "update/PackUtil.h"
#include "update/Paths.h"
#include "update/Publisher.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace tavrin::cli {
namespace {

// Start-up gives up after this much real time, or this much game time with no request in
// flight (timers that keep firing and loads that keep being retried, as fast as possible).
constexpr double kStartUpLimitSeconds = 60;
// Start-up has stopped once this many frames in a row had nothing to wait for.
constexpr int kQuietFrames = 10;
// Playing headless, each frame first waits up to this long for the requests in flight, so
// that what a run plays does not depend on how busy the machine is; a request that takes
// longer ends at its own deadline.
constexpr auto kAnswerWait = std::chrono::seconds(5);

// The text on one line: each line break, with the white space around it, becomes a space.
std::string oneLine(const std::string& text) {
    std::string line;
    bool breaking = false;
    for (const char c : text) {
        if (c == '\n' || c == '\r') {
            breaking = true;
            while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
        } else if (breaking && (c == ' ' || c == '\t')) {
            continue;
        } else {
            if (breaking && !line.empty()) line += ' ';
            breaking = false;
            line += c;
        }
    }
    return line;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The app's shaders (and material assets): beside the working folder when run from the
// repository, else in the source tree this binary was built from.
fs::path shaderFolder() {
    if (fs::exists("app/shaders/Default.vert")) return "app/shaders";
    return fs::path(TAVRIN_SOURCE_DIR) / "app/shaders";
}

// "WxH" in pixels, both positive.
std::pair<int, int> screenSize(const std::string& text) {
    int width = 0, height = 0;
    char rest = 0;
    if (std::sscanf(text.c_str(), "%dx%d%c", &width, &height, &rest) != 2 || width <= 0 ||
        height <= 0 || width > 16384 || height > 16384)
        throw std::invalid_argument("--screen is WxH in pixels, as 1080x2340, not " + text);
    return {width, height};
}

// ---- wiring ----

host::DesktopHostOptions hostOptions(const RunOptions& options) {
    host::DesktopHostOptions hostOptions;
    hostOptions.canEnterGame = !options.hostRefuses;
    if (options.quiet) hostOptions.print = [](std::string_view) {};
    return hostOptions;
}

content::Settings contentSettings(const fs::path& app, nav::NavMesh& navigation) {
    content::Settings settings;
    settings.appFolder = app / "content";
    settings.catalogIds = {"main"};
    settings.remoteUrl = [] {
        return GameConst::RemoteAddress +
               contentFolderOf(GameConst::Channel, GameConst::CatalogPath);
    };
    // Each scene brings its own walkable ground; one without any leaves none.
    settings.loadNavMesh = [&navigation](std::optional<std::string_view> baked) {
        if (baked)
            navigation.load(*baked);
        else
            navigation.clear();
    };
    return settings;
}

// The engine and the platform services of one run, set up as the app's process has them:
// deployment and build settings, a data folder, the game's component types, 2D physics and
// navigation, the HTTP client, the desktop host and the content system. The services are put back
// at the end.
class Session {
public:
    Session(const RunOptions& options, const std::string& contentUrl, const std::string& gameUrl,
            const fs::path& app)
        : world_(&registry_),
          loop_(world_),
          input_(loop_),
          physics_(loop_),
          navigation_(loop_),
          http_(Deployment::current().httpOptions()),
          host_(hostOptions(options)),
          content_(contentSettings(app, navigation_), http_) {
        Deployment deployment = Deployment::current();
        deployment.contentServer = contentUrl;
        // The offline game server answers the server-time requests too.
        if (!gameUrl.empty()) deployment.gameServer = deployment.timeServer = gameUrl;
        Deployment::set(deployment);
        GameConst::Reset();
        if (!options.channel.empty()) GameConst::Channel = options.channel;
        GameConst::Debug = options.debug;
        if (!options.catalog.empty())
            GameConst::ReleasePath = GameConst::CatalogPath = options.catalog;
        if (options.data.empty()) freshData_.emplace("tavrin-data");
        storage::setDataRoot(options.data.empty() ? freshData_->str() : options.data);
        storage::setResourceFolder(app.string());
        assembleGame(registry_);
        Services::current() = {&http_, &host_, &notifications_};
        Services::attach(loop_);
        content_.attach(loop_);
    }
    ~Session() { Services::current() = {}; }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    World& world() { return world_; }
    const World& world() const { return world_; }
    Loop& loop() { return loop_; }
    input::Input& input() { return input_; }
    net::HttpClient& http() { return http_; }

    // Whether anything under way could still move start-up on: a request in flight, a timer
    // scheduled or a template load queued. (Script ticks are not counted.)
    bool waiting() const {
        const auto* resources = world_.findObjectOfType<ResourceManager>();
        return http_.inFlight() > 0 || Timer::ScheduledCount() > 0 ||
               (resources && !resources->loadTask.empty());
    }

private:
    ComponentRegistry registry_;
    World world_;
    Loop loop_;
    input::Input input_;  // touches for the game and the UI event system
    physics2d::Physics2D physics_;
    nav::NavMesh navigation_;
    net::HttpClient http_;
    host::DesktopHost host_;
    notify::DesktopNotifications notifications_;
    content::ContentSystem content_;
    std::optional<storage::TempFolder> freshData_;
};

// ---- the run loop ----

// The time each frame steps: the real time since the previous frame, at most `fps` frames a
// second, or 1/fps as fast as possible.
class FramePacer {
public:
    explicit FramePacer(const RunOptions& options)
        : realtime_(options.realtime),
          delta_(1.0f / static_cast<float>(std::max(1, options.fps))),
          frameLength_(1.0 / std::max(1, options.fps)) {}
    float next() {
        if (!realtime_) return delta_;
        const auto now = Clock::now();
        const auto seconds = static_cast<float>(std::chrono::duration<double>(now - last_).count());
        last_ = now;
        return seconds;
    }
    // Waits out the rest of the frame.
    void wait() const {
        if (realtime_) std::this_thread::sleep_until(last_ + frameLength_);
    }

private:
    bool realtime_;
    float delta_;
    std::chrono::duration<double> frameLength_;
    Clock::time_point last_ = Clock::now();
};

// Why start-up has ended before the main scene, as soon as that is known; none while it may
// still get there.
std::optional<std::string> endedEarly(const Session& session, const Watch& watch,
                                      bool hostRefuses) {
    const EntryManager* pipeline = session.world().findObjectOfType<EntryManager>();
    if (!pipeline) return hostRefuses ? "the host refused entry" : "start-up did not begin";
    switch (pipeline->outcome()) {
        case EntryManager::Outcome::ScriptSyncFailed:
            return "script sync failed";
        case EntryManager::Outcome::PreloadFailed:
            return "preload module failed: " + watch.lastError();
        case EntryManager::Outcome::VersionCheckFailed:
            return "version check failed";
        case EntryManager::Outcome::UpdateRequired:
            return "a newer app version is required";
        case EntryManager::Outcome::BringUpFailed:
            return "index module failed: " + watch.lastError();
        case EntryManager::Outcome::Completed:
            if (const auto* scenes = session.world().findObjectOfType<TransitionalManager>();
                scenes && !scenes->failure().empty())
                return "the main scene failed to load: " + scenes->failure();
            return std::nullopt;
        case EntryManager::Outcome::Running:
            return std::nullopt;
    }
    return std::nullopt;
}

// Why start-up got no further when it stopped without a known end.
std::string stalled(const Session& session, const Watch& watch, bool quiet) {
    const EntryManager* pipeline = session.world().findObjectOfType<EntryManager>();
    std::string reason = pipeline->outcome() == EntryManager::Outcome::Running
                             ? "start-up did not finish"
                         : !watch.gameInit() ? "the scripts did not raise GameInit"
                                             : "the main scene did not become active";
    reason += quiet ? ", and nothing is left to wait for" : " in time";
    if (watch.uncaughtErrors() > 0) reason += " (last uncaught error: " + watch.lastError() + ")";
    return reason;
}

struct StartUp {
    bool reached = false;           // the scripts activated the main scene: LoadComplete
    std::string reason;             // why not
    std::optional<double> seconds;  // real time to LoadComplete
};

// A watcher over the project's script folders that republishes the pack and puts it where
// the running host reads it, as a script sync would.
ScriptWatcher scriptWatcher(const ContentSource& content, const fs::path& project) {
    const auto settings =
        nlohmann::json::parse(storage::readAll((project / "project.json").string()));
    const fs::path root = project / settings.value("scriptRoot", ".");
    return ScriptWatcher(root, settings.value("scriptFolders", std::vector<std::string>{}),
                         [&content] {
                             const PublishResult published = content.publish();
                             fs::copy_file(published.pack, UpdatePaths::storedPack(),
                                           fs::copy_options::overwrite_existing);
                             PackUtil::prepare(UpdatePaths::storedPack());
                         });
}

// The run, one frame at a time:
//   start-up      from the first scene until LoadComplete, or until start-up has ended, has
//                 nothing left to wait for, or runs out of time;
//   start screens on until the scripts' game begins, within the start-up limit of game time
//                 (in a window, for as long as it takes);
//   play          the example scripts for `seconds` of game time (with a watcher reloading
//                 changed scripts), or of real time when paced by the clock or shown in a
//                 window, or until the window closes.
// The screenshot is taken after the first frame that reaches its game time.
class Run {
public:
    Run(Session& session, Watch& watch, ScreenWatch& screens, ScriptWatcher* watcher,
        const RunOptions& options, const fs::path& app)
        : session_(session),
          watch_(watch),
          screens_(screens),
          watcher_(watcher),
          options_(options) {
        const auto firstScene =
            nlohmann::json::parse(storage::readAll((app / "FirstScene.json").string()));
        session_.world().loadSceneSingle(firstScene.value("name", "Start"), firstScene);
    }

    // Steps one frame of `delta` seconds unless the run is over; false once it is.
    bool frame(float delta) {
        bool stepped = false;
        switch (phase_) {
            case Phase::StartingUp:
                stepped = startingUp(delta);
                break;
            case Phase::StartScreens:
                stepped = onStartScreens(delta);
                break;
            case Phase::Playing:
                stepped = play(delta);
                break;
            case Phase::Over:
                break;
        }
        if (stepped && options_.at) takeScreenshotAt(options_.at);
        return stepped;
    }
    const StartUp& startUp() const { return startUp_; }

    // Writes the screenshot now unless it has been taken (or none was asked for).
    void takeScreenshotAt(std::optional<double> at = std::nullopt) {
        if (options_.screenshot.empty() || screenshotTaken_) return;
        World& world = session_.world();
        if (at && world.time().exactTime < *at) return;
        screenshotTaken_ = true;
        gles::saveScreenshot(world, options_.screenshot);
        std::printf("tavrin run: screenshot %s at %.2f s of game time, %d x %d\n",
                    options_.screenshot.c_str(), world.time().exactTime, Screen::width(),
                    Screen::height());
    }

private:
    enum class Phase { StartingUp, StartScreens, Playing, Over };

    bool startingUp(float delta) {
        if (auto reason = endedEarly(session_, watch_, options_.hostRefuses))
            return stop({false, *reason});
        if (session_.loop().quitRequested()) return stop({false, "the app quit during start-up"});
        quietFrames_ = session_.waiting() ? 0 : quietFrames_ + 1;
        if (quietFrames_ > kQuietFrames) return stop({false, stalled(session_, watch_, true)});
        if (secondsSince(started_) > kStartUpLimitSeconds || idleGameTime_ > kStartUpLimitSeconds)
            return stop({false, stalled(session_, watch_, false)});
        World& world = session_.world();
        if (clockStepped()) awaitAnswers();
        const bool requesting = session_.http().inFlight() > 0;
        const double before = world.time().exactTime;
        session_.loop().step(delta);
        screens_.observe(world);
        if (!requesting) idleGameTime_ += world.time().exactTime - before;
        if (watch_.loadComplete()) {
            startUp_ = {true, {}, secondsSince(started_)};
            phase_ = Phase::StartScreens;
            startScreensLimit_ = world.time().exactTime + kStartUpLimitSeconds;
        }
        return true;
    }

    bool onStartScreens(float delta) {
        World& world = session_.world();
        if (screens_.gameBegan()) {
            phase_ = Phase::Playing;
            playStarted_ = Clock::now();
            playEnd_ = world.time().exactTime + options_.seconds;
            if (!options_.lua.empty()) runLua();
            return play(delta);
        }
        if (session_.loop().quitRequested())
            return stop({false, "the app quit on the start screens", startUp_.seconds});
        // In a window someone is there to tap through them.
        if (!options_.window && world.time().exactTime > startScreensLimit_)
            return stop({false,
                         screens_.preludeShowing()
                             ? "the prelude story waits for taps (--skip-prelude skips it)"
                             : "the start screens did not raise GameBeginShow",
                         startUp_.seconds});
        if (clockStepped()) awaitAnswers();
        session_.loop().step(delta);
        screens_.observe(world);
        return true;
    }

    bool play(float delta) {
        World& world = session_.world();
        if (session_.loop().quitRequested() || (!options_.untilClosed && played())) {
            phase_ = Phase::Over;
            return false;
        }
        if (clockStepped()) awaitAnswers();
        session_.loop().step(delta);
        ++playedFrames_;
        if (watcher_)
            if (auto* host = world.findObjectOfType<LuaManager>())
                for (const std::string& module : watcher_->frame(*host))
                    std::printf("tavrin run: reloaded %s\n", module.c_str());
        return true;
    }

    // The game clock runs far ahead of real time headless: each frame first waits for the
    // requests in flight, so that what a run plays, start-up included, does not depend on how
    // busy the machine is.
    void awaitAnswers() {
        net::HttpClient& http = session_.http();
        const auto until = Clock::now() + kAnswerWait;
        while (http.inFlight() > 0 && Clock::now() < until) {
            http.poll();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    // The --lua chunk; an error in it counts as an uncaught error of the run.
    void runLua() {
        auto* host = session_.world().findObjectOfType<LuaManager>();
        if (!host) return;
        try {
            host->luaEnv->run(options_.lua);
        } catch (const std::exception& e) {
            log::message(log::Kind::Exception, std::string("--lua: ") + e.what());
        }
    }

    // Whether each frame advances the game clock by 1/fps rather than by the real time taken.
    bool clockStepped() const {
        return !options_.realtime && (!options_.window || options_.stepped);
    }

    // Whether the scripts have played their time.
    bool played() const {
        if (watcher_) return session_.world().time().exactTime >= playEnd_;
        if (!clockStepped()) return secondsSince(playStarted_) >= options_.seconds;
        return playedFrames_ >= static_cast<int>(options_.seconds * options_.fps);
    }

    bool stop(StartUp result) {
        startUp_ = std::move(result);
        phase_ = Phase::Over;
        return false;
    }

    Session& session_;
    Watch& watch_;
    ScreenWatch& screens_;
    ScriptWatcher* watcher_;
    const RunOptions& options_;
    Phase phase_ = Phase::StartingUp;
    const Clock::time_point started_ = Clock::now();
    Clock::time_point playStarted_;
    double startScreensLimit_ = 0, playEnd_ = 0;
    StartUp startUp_;
    double idleGameTime_ = 0;
    int quietFrames_ = 0;
    int playedFrames_ = 0;
    bool screenshotTaken_ = false;
};

// The desktop's sound device for a run in a window; none (the run goes on silent) when the
// desktop has no sound.
std::unique_ptr<audio::SdlAudio> openSound(Loop& loop) {
    try {
        return audio::SdlAudio::open(loop);
    } catch (const audio::AudioError& e) {
        std::fprintf(stderr, "tavrin run: playing without sound: %s\n", e.what());
        return nullptr;
    }
}

// Steps the run to its end: headless, or shown in a window with the mouse as finger 0 and
// the music and sounds played on the desktop's sound device.
void runToEnd(Run& run, Session& session, const RunOptions& options) {
    if (!options.window) {
        FramePacer pacer(options);
        while (run.frame(pacer.next())) pacer.wait();
        return;
    }
    const auto sound = openSound(session.loop());
    window::Options shown;
    shown.title = "Tavrin";
    shown.width = std::max(1, Screen::width() / 2);
    shown.height = std::max(1, Screen::height() / 2);
    const auto pointer = [&session](int id, window::PointerPhase phase, float x, float y) {
        const input::PointerPhase as =
            phase == window::PointerPhase::Began   ? input::PointerPhase::Down
            : phase == window::PointerPhase::Moved ? input::PointerPhase::Move
            : phase == window::PointerPhase::Ended ? input::PointerPhase::Up
                                                   : input::PointerPhase::Cancel;
        session.input().pointer(id, as, x, y);
    };
    window::runInWindow(session.world(), shown, pointer, [&run, &options](float seconds) {
        return run.frame(options.stepped ? 1.0f / options.fps : seconds);
    });
}

// ---- the report ----

// Where each character walking the navigation mesh stands; empty when there is none.
std::string walkersLine(const World& world) {
    std::vector<std::string> walkers;
    for (const Scene* scene : world.loadedScenes())
        for (const GameObject* root : scene->rootObjects())
            for (const auto* walker : root->getComponentsInChildren<NavMeshAgent2D>()) {
                const Vector3 at = walker->transform().position();
                walkers.push_back(
                    fmt::format("{} ({:.2f}, {:.2f})", walker->gameObject().name(), at.x, at.y));
            }
    return walkers.empty() ? "" : fmt::format("walkers ended at {}", fmt::join(walkers, ", "));
}

// Prints what happened, the verdict last; returns the exit code.
int report(Session& session, const Watch& watch, const ScreenWatch& screens,
           const ContentSource& content, const StartUp& startUp, std::size_t scriptedTouches) {
    World& world = session.world();
    const std::vector<std::string> errorLines = watch.errorLines();
    std::printf(
        "%s\n",
        fmt::format(
            "tavrin run: scene \"{}\", {} objects, {} frames, {:.2f} s of game time; {} "
            "HTTP requests ({} for Lua.pack){}; {} uncaught errors, {} error lines in "
            "the log",
            world.activeScene().name(), world.objectCount(), world.time().frameCount,
            world.time().exactTime, content.requests(), content.requests("/Lua.pack"),
            startUp.seconds ? fmt::format(", LoadComplete after {:.3f} s", *startUp.seconds) : "",
            watch.uncaughtErrors(), errorLines.size())
            .c_str());
    if (const std::string walkers = walkersLine(world); !walkers.empty())
        std::printf("%s\n", walkers.c_str());
    for (const std::string& line : watch.accountLines()) std::printf("  %s\n", line.c_str());
    if (watch.uncaughtErrors() > 0)
        std::printf("first uncaught error: %s\n", oneLine(watch.firstError()).c_str());
    if (!errorLines.empty())
        std::printf("first error line: %s\n", oneLine(errorLines.front()).c_str());
    if (scriptedTouches > 0) {
        std::string clicks = fmt::format("tavrin run: {} scripted touches, {} stage clicks",
                                         scriptedTouches, watch.stageClicks());
        if (const auto& at = watch.firstClick())
            clicks += fmt::format(" (the first at {},{})", at->x, at->y);
        if (const auto answer = watch.answerToFirstClick())
            clicks += "; the scripts answered: " + oneLine(*answer);
        std::printf("%s\n", clicks.c_str());
        constexpr std::size_t kLoggedLines = 8;
        if (const auto logged = watch.linesAfterFirstTouch(kLoggedLines); !logged.empty())
            std::printf("tavrin run: logged from the first touch on: %s\n",
                        oneLine(fmt::format("{}", fmt::join(logged, " | "))).c_str());
    }
    if (screens.preludeTaps() > 0)
        std::printf("tavrin run: %d taps through the prelude story, one a second\n",
                    screens.preludeTaps());
    std::printf("tavrin run: screens %s\n", screens.sequence().c_str());
    const bool ok = startUp.reached && watch.sceneActive() && screens.gameBegan() &&
                    watch.uncaughtErrors() == 0;
    std::string verdict = "reached the first playable frame";
    if (!startUp.reached)
        verdict = startUp.reason;
    else if (watch.uncaughtErrors() > 0)
        verdict = fmt::format("the game raised {} uncaught errors", watch.uncaughtErrors());
    std::printf("tavrin run: %s\n", oneLine(verdict).c_str());
    std::fflush(stdout);
    return ok ? 0 : 1;
}

}  // namespace

int runPlayer(const RunOptions& options) {
    // A malformed line is refused before anything starts.
    std::vector<input::Gesture> touches = input::parseTouchScript(options.taps);
    const std::size_t scriptedTouches = touches.size();
    if (!options.screen.empty()) {
        const auto [width, height] = screenSize(options.screen);
        Screen::setSize(width, height);
    }
    Shader::setDirectory(shaderFolder());
    std::optional<log::ConsoleSink> previousSink;
    if (options.quiet) previousSink = log::setConsoleSink([](std::string_view) {});
    Deployment::load();
    const fs::path project = exampleProject();
    const fs::path app = project / "app";
    if (options.watch && !options.content.empty()) {
        std::fprintf(stderr,
                     "tavrin run: --watch republishes the project; it takes no --content\n");
        return 2;
    }
    const ContentSource content(options.content, project);
    int exitCode = 1;
    {
        Session session(options, content.url(),
                        options.gameServer.empty() ? content.gameUrl() : options.gameServer, app);
        const content::PackagedContent packaged = content::loadPackagedContent(app);
        session.input().play(std::move(touches));
        Watch watch(options.quiet, session.input());
        std::optional<ScriptWatcher> watcher;
        if (options.watch) watcher.emplace(scriptWatcher(content, project));
        // On a first start without taps of its own, the run taps through the story.
        const PreludeTaps prelude = options.skipPrelude                       ? PreludeTaps::Skip
                                    : options.taps.empty() && !options.window ? PreludeTaps::Tap
                                                                              : PreludeTaps::Wait;
        ScreenWatch screens(prelude, session.input());
        Run run(session, watch, screens, watcher ? &*watcher : nullptr, options, app);
        runToEnd(run, session, options);
        watch.endProgress();
        if (previousSink) log::setConsoleSink(*previousSink);
        run.takeScreenshotAt();
        exitCode = report(session, watch, screens, content, run.startUp(), scriptedTouches);
    }
    return exitCode;
}

}  // namespace tavrin::cli
