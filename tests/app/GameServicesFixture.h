#pragma once
// A test harness with the game's platform services installed: a recording host, recording
// notifications and a real HTTP client, with the game server pointed at a loopback server.
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "app/Deployment.h"
#include "app/GameConst.h"
#include "app/SingleTon.h"
#include "engine/net/net.h"
#include "engine/services/services.h"
#include "engine/testing/harness.h"
#include "engine/testing/http_server.h"
#include "engine/testing/recording_host.h"
#include "engine/testing/recording_notifications.h"
#include "lua/LuaManager.h"
#include "tests/app/assembly/GameRegistry.h"

namespace tavrin::test {

class GameServices {
public:
    // `server` (optional) becomes the game server; `timeServer` (optional, TLS) the time
    // service, which the HTTP client then trusts.
    explicit GameServices(const HttpTestServer* server = nullptr,
                          const HttpTestServer* timeServer = nullptr)
        : harness(&gameRegistry()),
          http(clientOptions(timeServer)),
          previousServices_(Services::current()),
          previousDeployment_(Deployment::current()) {
        Deployment d = previousDeployment_;
        if (server) d.gameServer = server->baseUrl();
        if (timeServer) d.timeServer = timeServer->baseUrl();
        d.timeSign = "0123456789abcdef0123456789abcdef";
        d.timeAppId = "abcdefgh12345678";
        Deployment::set(d);
        Services::current() = {&http, &host, &notifications};
        Services::attach(harness.loop());
        GameConst::Reset();
    }
    ~GameServices() {
        Services::current() = previousServices_;
        Deployment::set(previousDeployment_);
        GameConst::Reset();
    }

    // Keeps the update pipeline from running: Async then only stores its callback.
    static void holdPipeline() {
        SingleTon<LuaManager>::Instance()->luaEnv->run(
            "tavrin.hotfix('EntryManager', 'StartLoad', function(self) end)");
    }

    // Steps frames, a millisecond of real time apart so the loopback server can answer,
    // until `done` holds; false when it still does not after about ten seconds.
    bool stepUntil(const std::function<bool()>& done) {
        for (int frame = 0; frame < 10000; ++frame) {
            if (done()) return true;
            harness.step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // Steps until no request is in flight, then a few more frames for the answers' effects.
    bool settle() {
        const bool idle = stepUntil([this] { return http.inFlight() == 0; });
        harness.step(3);
        return idle;
    }

    Harness harness;
    host::RecordingHost host;
    notify::RecordingNotifications notifications;
    net::HttpClient http;

private:
    static net::ClientOptions clientOptions(const HttpTestServer* timeServer) {
        net::ClientOptions options;
        if (timeServer) options.caBundle = timeServer->certificate();
        return options;
    }
    Services previousServices_;
    Deployment previousDeployment_;
};

}  // namespace tavrin::test
