// tavrin_soak: the example game for an hour of game time, as fast as it runs. Its real start-up
// runs against the published example on a loopback server; then a soak script reloads the main
// scene every few seconds and keeps raising events from Lua timers. Passes when the resident
// memory at the end is within 10 % of the memory after the first minute of game time.
//
//   tavrin_soak [--game-seconds=3600] [--reload-seconds=5] [--fps=60]
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include <fmt/format.h>
#include <lua.hpp>
#include <nlohmann/json.hpp>

#include "app/Deployment.h"
#include "app/GameConst.h"
#include "app/SingleTon.h"
#include "app/assembly/GameAssembly.h"
#include "core/EventManager.h"
#include "engine/base/process.h"
#include "engine/content/content.h"
#include "engine/content/packaged.h"
#include "engine/host/desktop/desktop_host.h"
#include "engine/net/net.h"
#include "engine/services/services.h"
#include "engine/storage/storage.h"
#include "engine/testing/harness.h"
#include "engine/testing/http_server.h"
#include "engine/testing/recording_notifications.h"
#include "lua/LuaManager.h"
#include "update/Publisher.h"

namespace fs = std::filesystem;
using namespace tavrin;

namespace {

// Runs the whole game headlessly in one process and judges it by its memory, its uncaught errors
// and its scene reloads. main publishes the example into a temporary folder, points the deployment
// at a loopback server over it, wires services and content to the harness loop, then steps frames
// until LoadComplete arrives. After that the soak script runs in the game's own Lua environment
// and counts its work in the global Soak table, which main reads back at the end. Log and event
// listeners count errors and clicks on the native side. The deployment must be set before the HTTP
// client and the content address are derived from it.
struct Options {
    double gameSeconds = 3600;
    double reloadSeconds = 5;
    int fps = 60;
};

// A flag that does not match yields -1 and text that is no number yields 0, so both fail the range
// tests and the whole parse returns false. The frame rate is truncated: --fps=59.9 gives 59, while
// --fps=0.5 is refused, which keeps the later division by fps away from zero.
bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](std::string_view flag) {
            return arg.starts_with(flag) ? std::atof(argv[i] + flag.size()) : -1.0;
        };
        if (double v = value("--game-seconds="); v > 0)
            options.gameSeconds = v;
        else if (double r = value("--reload-seconds="); r > 0)
            options.reloadSeconds = r;
        else if (double f = value("--fps="); f >= 1)
            options.fps = static_cast<int>(f);
        else
            return false;
    }
    return true;
}

// The scripts' side of the soak: every reload interval the main scene is loaded again (which
// unloads the one before; the scene script lets go of what its last start added), and every
// half second a burst of one-shot timers raises events.
constexpr const char* kSoakScript = R"(
    local Timer, EventManager, GameEvent = tavrin.Timer, tavrin.EventManager, tavrin.GameEvent
    Soak = { reloads = 0, activated = 0, fired = 0 }
    _G.EventManager:on(GameEvent.ActiveScene, function() Soak.activated = Soak.activated + 1 end)
    Timer.SetInterval(%RELOAD%, function()
        Soak.reloads = Soak.reloads + 1
        tavrin.TransitionalManager.Instance:loadScene("Main.lumo")
    end, -1)
    Timer.SetInterval(0.5, function()
        for i = 1, 10 do
            Timer.SetTimeout(0.04 * i, function()
                Soak.fired = Soak.fired + 1
                EventManager.luaEvent(GameEvent.ClickStage, { x = i, y = Soak.fired })
            end)
        end
    end, -1)
)";

std::string soakScript(double reloadSeconds) {
    std::string script = kSoakScript;
    // The count 8 is the length of the placeholder. The placeholder has to stay in the script,
    // since replace throws when find returns npos, and only its first occurrence is filled in. An
    // interval of 2.5 gives Timer.SetInterval(2.5, ...).
    script.replace(script.find("%RELOAD%"), 8, fmt::format("{}", reloadSeconds));
    return script;
}

struct Memory {
    double residentMiB = 0;  // resident set of the process
    double heapMiB = 0;      // bytes the allocator has handed out and not got back
    double luaMiB = 0;       // the Lua heap
};

// Takes a snapshot without collecting Lua garbage first; a caller that wants only live Lua objects
// counted runs a collection beforehand.
Memory measure(lua_State* L) {
    Memory m;
    m.residentMiB = static_cast<double>(process::residentBytes()) / (1024.0 * 1024.0);
    m.heapMiB = static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
    // Lua reports its heap in two parts, whole KiB and the remaining bytes below 1024. For
    // example, 2048 KiB and 512 bytes become 2048.5 KiB, then about 2.0005 MiB.
    m.luaMiB = (lua_gc(L, LUA_GCCOUNT) + lua_gc(L, LUA_GCCOUNTB) / 1024.0) / 1024.0;
    return m;
}

std::string describe(const Memory& m) {
    return fmt::format("resident {:.2f} MiB, heap in use {:.2f} MiB, Lua {:.2f} MiB", m.residentMiB,
                       m.heapMiB, m.luaMiB);
}

fs::path exampleProject() {
    return fs::path(TAVRIN_SOURCE_DIR) / "examples/guesthouse";
}

}  // namespace

// Exits with 0 on a pass, 1 when start-up or the soak fails, and 2 on bad arguments.
int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--game-seconds=S] [--reload-seconds=S] [--fps=N]\n",
                     argv[0]);
        return 2;
    }
    const auto wallStart = std::chrono::steady_clock::now();

    // The harness is given this registry's address, so the registry is declared earlier and thus
    // destroyed later.
    ComponentRegistry registry;
    assembleGame(registry);

    // The example, published and served on loopback, as `tavrin run` does.
    storage::TempFolder published("tavrin-soak-content");
    publishProject({exampleProject(), published.path(), 1}, registry);
    // Declared after the folder it serves, so the server is destroyed before the folder object.
    test::HttpTestServer server;
    server.serveFolder("/", published.path());
    // Works on a copy, so the other deployment settings are kept and only the content server
    // changes. The port is known only once the server exists, hence this order.
    Deployment deployment = Deployment::current();
    deployment.contentServer = server.baseUrl();
    Deployment::set(deployment);
    GameConst::Reset();

    test::Harness harness(&registry);
    storage::setResourceFolder((exampleProject() / "app").string());
    net::HttpClient http(Deployment::current().httpOptions());
    host::DesktopHostOptions hostOptions;
    hostOptions.print = [](std::string_view) {};
    host::DesktopHost host(hostOptions);
    notify::RecordingNotifications notifications;
    // These are addresses of locals of main, so the three objects must live as long as anything
    // uses the services.
    Services::current() = {&http, &host, &notifications};
    Services::attach(harness.loop());
    content::Settings contentSettings;
    contentSettings.appFolder = exampleProject() / "app" / "content";
    contentSettings.catalogIds = {"main"};
    // A callable rather than a finished string: the address is put together from the GameConst
    // values at the time of the call.
    contentSettings.remoteUrl = [] {
        return GameConst::RemoteAddress +
               contentFolderOf(GameConst::Channel, GameConst::CatalogPath);
    };
    content::ContentSystem contentSystem(contentSettings, http);
    contentSystem.attach(harness.loop());

    bool loaded = false;
    int exceptions = 0;
    std::string firstException;
    // The increment sits behind the kind test, so only exceptions are counted, and the first one's
    // message is kept for the report. The callback refers to locals of main and is unsubscribed
    // after the soak.
    const auto subscription =
        log::subscribe([&](const std::string& condition, const std::string&, log::Kind kind) {
            if (kind == log::Kind::Exception && exceptions++ == 0) firstException = condition;
        });
    // Registered before the first scene is loaded, so a LoadComplete raised at any point of
    // start-up is noticed.
    EventManager::on(GameEvent::LoadComplete,
                     Listener([&](const EventPayload&) { loaded = true; }));
    long clicks = 0;
    EventManager::on(GameEvent::ClickStage, Listener([&](const EventPayload&) { ++clicks; }));

    World& world = harness.world();
    const content::PackagedContent packaged =
        content::loadPackagedContent(exampleProject() / "app");
    const auto firstScene = nlohmann::json::parse(
        storage::readAll((exampleProject() / "app" / "FirstScene.json").string()));
    world.loadSceneSingle(firstScene.value("name", "Start"), firstScene);

    // Every frame advances by the same step, so game time follows from the number of frames and
    // not from the wall clock.
    const float delta = 1.0f / static_cast<float>(options.fps);
    // Start-up against the loopback server: frames a moment apart while requests are out.
    for (int frame = 0; !loaded && frame < 20000; ++frame) {
        // The frame cap ends a start-up that never completes: 20,000 frames are about 333 s of
        // game time at 60 fps. Frames run faster than real time, so the short sleep gives
        // outstanding requests real time to finish.
        harness.step(1, delta);
        if (http.inFlight() > 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!loaded) {
        std::printf("soak: start-up did not reach LoadComplete\n");
        return 1;
    }
    LuaManager& lua = *SingleTon<LuaManager>::Instance();
    lua.luaEnv->run(soakScript(options.reloadSeconds), "soak");
    lua_State* L = lua.luaEnv->state();

    // Start-up has already used some game time; subtracting this leaves the soak's own share in
    // the report.
    const double soakStart = world.time().exactTime;
    // With the defaults this is 3,600 frames a minute and 216,000 frames in all.
    const int framesPerMinute = 60 * options.fps;
    const long frames = static_cast<long>(options.gameSeconds * options.fps);
    Memory afterMinute;
    for (long frame = 1; frame <= frames; ++frame) {
        harness.step(1, delta);
        // The harness keeps every log message for assertions; the soak has none to make.
        if (frame % framesPerMinute == 0) harness.clearLog();
        // Sampled once, after the log was cleared in the same frame. A run shorter than a minute
        // never gets here: 30 s at 60 fps is 1,800 frames, so the baseline stays zero and the
        // verdict below is a failure.
        if (frame == framesPerMinute) afterMinute = measure(L);
    }
    // A full collection leaves out garbage that was merely waiting for its next cycle.
    lua_gc(L, LUA_GCCOLLECT);
    const Memory atEnd = measure(L);
    const double gameSeconds = world.time().exactTime - soakStart;
    const double wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const auto reloads = lua.luaEnv->run<lua_Integer>("return Soak.reloads");
    const auto fired = lua.luaEnv->run<lua_Integer>("return Soak.fired");
    const auto activated = lua.luaEnv->run<lua_Integer>("return Soak.activated");
    // The callbacks write to locals of main by reference, so they are removed before those go out
    // of scope.
    log::unsubscribe(subscription);
    EventManager::offAll(GameEvent::LoadComplete);
    EventManager::offAll(GameEvent::ClickStage);

    // From 200 MiB, an end value of 215 is growth of 0.075 and passes, while 221 is 0.105 and
    // fails. The guard avoids dividing by a baseline that was never taken.
    const double growth =
        afterMinute.residentMiB > 0 ? atEnd.residentMiB / afterMinute.residentMiB - 1 : 0;
    // One reload may still be under way when the frames run out, so activations may lag by one:
    // 720 reloads pass with 719 activations but not with 718. At least one reload is required, so
    // an interval longer than the run fails.
    const bool ok = afterMinute.residentMiB > 0 && growth <= 0.10 && exceptions == 0 &&
                    reloads > 0 && activated + 1 >= reloads;
    std::printf("soak: %.0f s of game time in %.1f s of wall time, %ld frames\n", gameSeconds,
                wallSeconds, frames);
    std::printf(
        "soak: %lld scene reloads (%lld activated), %lld timer events raised from Lua, "
        "%ld seen natively, %zu objects at the end, %d uncaught errors\n",
        static_cast<long long>(reloads), static_cast<long long>(activated),
        static_cast<long long>(fired), clicks, world.objectCount(), exceptions);
    if (exceptions > 0) std::printf("soak: first uncaught error: %s\n", firstException.c_str());
    std::printf("soak: after the first minute: %s\n", describe(afterMinute).c_str());
    std::printf("soak: at the end:              %s\n", describe(atEnd).c_str());
    std::printf("soak: resident memory %+.1f %% (limit +10 %%): %s\n", growth * 100,
                ok ? "pass" : "FAIL");
    // Drops the pointers to the client, host and notifications before those locals are destroyed.
    Services::current() = {};
    return ok ? 0 : 1;
}
