// The player end to end: the tavrin binary publishes, serves and starts the example game.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <lua.hpp>

#include "engine/render/render.h"
#include "engine/testing/harness.h"
#include "engine/testing/virtual_display.h"
#include "tests/engine/render/render_fixture.h"
#include "tests/tools/tavrin/CliSupport.h"
#include "tests/tools/tavrin/Screenshots.h"

namespace {

using clitest::freePort;
using clitest::look;
using clitest::Look;
using clitest::Result;
using clitest::runCli;
using clitest::screenshot;
namespace fs = std::filesystem;

const std::string kExample = std::string(TAVRIN_SOURCE_DIR) + "/examples/guesthouse";

// The output's last line: the run's verdict.
std::string lastLine(const std::string& output) {
    std::string text = output;
    while (text.ends_with('\n')) text.pop_back();
    return text.substr(text.rfind('\n') + 1);
}

// Replaces the first `from` in the example file `relative` under `project` by `to`.
void edit(const fs::path& project, const std::string& relative, const std::string& from,
          const std::string& to) {
    const fs::path file = project / relative;
    std::string text = tavrin::test::readFile(file);
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << relative << " no longer has " << from;
    tavrin::test::writeFile(file, text.replace(at, from.size(), to));
}

}  // namespace

TEST(Player, StartsTheExampleAndKeepsItsPackOnTheNextStart) {
    tavrin::test::TempDir data;
    const Result first = runCli("run --quiet --skip-prelude --data " + data.str());
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_EQ(lastLine(first.output), "tavrin run: reached the first playable frame");
    EXPECT_TRUE(std::regex_search(first.output,
                                  std::regex("screens loading [0-9.]+ s → prelude [0-9.]+ s → "
                                             "start [0-9.]+ s → GameBeginShow [0-9.]+ s\n")))
        << first.output;
    EXPECT_NE(first.output.find("(1 for Lua.pack)"), std::string::npos) << first.output;
    // The example's scripts run clean: no uncaught error and no error line in the log.
    EXPECT_NE(first.output.find("; 0 uncaught errors, 0 error lines in the log"), std::string::npos)
        << first.output;
    // The scripts' account, in order: the first customer's whole visit, the round the house
    // then plays by itself and its result, and what was asked of the game server.
    std::size_t from = 0;
    for (const char* line :
         {"  request checkuser\n", "  screen Hud\n",
          "  小林 served (desk, room, restaurant), paid 30 coins; 30 coins in all\n",
          "  request report (30 coins)\n", "  round 过桥 (autoplay)\n", "  result 过桥：5 分\n"}) {
        const auto at = first.output.find(line, from);
        EXPECT_NE(at, std::string::npos) << line << first.output;
        if (at != std::string::npos) from = at;
    }
    const Result second = runCli("run --quiet --data " + data.str());
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_NE(second.output.find("(0 for Lua.pack)"), std::string::npos) << second.output;
    EXPECT_TRUE(std::regex_search(
        second.output,
        std::regex("screens loading [0-9.]+ s → start [0-9.]+ s → GameBeginShow [0-9.]+ s\n")))
        << "the prelude is seen once: " << second.output;
}

// A first start plays the prelude story: a player taps through it, by the run's default taps
// (one a second in the middle of the screen) or by a --taps line, through the UI event system
// to the story's click mask; the start screen then leads to GameBeginShow. The next start on
// the same data goes straight to the start screen. Taps that never reach a finished frame
// leave the story waiting.
TEST(Player, AFirstStartIsTappedThroughThePreludeAndTheNextStartSkipsIt) {
    std::string everySecondAndAHalf;
    for (int i = 0; i < 40; ++i) everySecondAndAHalf += std::to_string(2 + i * 1.5) + ":540,1200 ";
    const std::regex wholeStory(
        "screens loading [0-9.]+ s → prelude [0-9.]+ s → start [0-9.]+ s → GameBeginShow "
        "[0-9.]+ s\n");
    const struct {
        const char* name;
        std::string taps;
        const char* tapsLine;  // the report's line on the default taps, if any
    } cases[] = {
        {"the default taps", "",
         "tavrin run: [0-9]+ taps through the prelude story, one a second\n"},
        {"a --taps line", " --taps \"" + everySecondAndAHalf + "\"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tavrin::test::TempDir data;
        const Result first = runCli("run --quiet --data " + data.str() + c.taps);
        ASSERT_EQ(first.exitCode, 0) << first.output;
        EXPECT_EQ(lastLine(first.output), "tavrin run: reached the first playable frame");
        EXPECT_TRUE(std::regex_search(first.output, wholeStory)) << first.output;
        EXPECT_EQ(c.tapsLine && std::regex_search(first.output, std::regex(c.tapsLine)),
                  c.tapsLine != nullptr)
            << first.output;
        const Result second = runCli("run --quiet --data " + data.str());
        ASSERT_EQ(second.exitCode, 0) << second.output;
        EXPECT_TRUE(std::regex_search(
            second.output,
            std::regex("screens loading [0-9.]+ s → start [0-9.]+ s → GameBeginShow [0-9.]+ s\n")))
            << "the prelude is seen once: " << second.output;
        EXPECT_EQ(second.output.find("taps through the prelude"), std::string::npos);
    }
    const Result early = runCli("run --quiet --taps \"1:540,1200\"");
    EXPECT_EQ(early.exitCode, 1);
    EXPECT_EQ(lastLine(early.output),
              "tavrin run: the prelude story waits for taps (--skip-prelude skips it)")
        << early.output;
}

// Every way start-up can end early ends the run at once, with the reason as its last line.
TEST(Player, EarlyEndsExitAtOnceWithTheReason) {
    using Edit = std::function<void(const fs::path& folder)>;
    struct Case {
        const char* name;
        Edit change;           // made to a copy of the example, which is then published
        Edit changePublished;  // made to what was published
        std::string arguments;
        std::string reason;
    };
    const clitest::RefusingPort noServer;
    const Case cases[] = {
        {"host refuses", {}, {}, "--host-refuses", "the host refused entry"},
        {"no content server",
         {},
         {},
         "--content http://127.0.0.1:" + std::to_string(noServer.port()),
         "script sync failed"},
        {"newer version",
         {},
         [](const fs::path& site) {
             tavrin::test::writeFile(site / "tavrin/HaoYou/Release/Version.txt", "1.0.1");
         },
         "--content",
         "a newer app version is required"},
        {"preload raises",
         [](const fs::path& p) {
             edit(p, "Assets/Scripts/Lua/Preload.lua", "Guesthouse =", "error('no preload')\n");
         },
         {},
         "--content",
         "preload module failed: tavrin::script::ScriptError: Preload:"},
        {"index raises",
         [](const fs::path& p) {
             edit(p, "Assets/Scripts/Lua/index.lua", "EventManager = Events", "error('no index')");
         },
         {},
         "--content",
         "index module failed: tavrin::script::ScriptError: index:"},
        {"main scene cannot activate",
         [](const fs::path& p) {
             // Publishing refuses unknown types and fields; a value of the wrong kind gets by.
             edit(p, "Assets/Content/house/scenes/Main.lumo.json", "\"sceneName\": \"Main.lumo\"",
                  "\"sceneName\": 7");
         },
         {},
         "--content",
         "the main scene failed to load: loadMain.lumofail"},
        {"no GameInit",
         [](const fs::path& p) {
             edit(p, "Assets/Scripts/Lua/index.lua",
                  "tavrin.EventManager.luaEvent(GameEvent.GameInit)", "");
         },
         {},
         "--content",
         "the scripts did not raise GameInit, and nothing is left to wait for"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tavrin::test::TempDir project, site;
        std::string arguments = c.arguments;
        if (c.change || c.changePublished) {
            fs::copy(kExample, project.path(), fs::copy_options::recursive);
            if (c.change) c.change(project.path());
            ASSERT_EQ(runCli("publish " + project.str() + " -o " + site.str()).exitCode, 0);
            if (c.changePublished) c.changePublished(site.path());
            arguments += " " + site.str();
        }
        const auto started = std::chrono::steady_clock::now();
        const Result r = runCli("run --quiet " + arguments);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(lastLine(r.output).starts_with("tavrin run: " + c.reason)) << r.output;
        // Ending takes a few frames; the start-up limit (a minute) must play no part.
        EXPECT_LT(seconds, 10.0);
    }
    EXPECT_NE(runCli("run --fps 0").exitCode, 0);
    EXPECT_NE(runCli("publish /no/such/project -o /tmp").exitCode, 0);
}

namespace {

bool glesAvailable() {
    std::string why;
    return tavrin::test::openDevice(why) != nullptr;
}

}  // namespace

// The loading screen while start-up runs, and the house once the main scene is up.
TEST(Player, ScreenshotsShowTheFirstSceneAndTheMainScene) {
    if (!glesAvailable()) GTEST_SKIP() << "no GL ES device";
    tavrin::test::TempDir dir;
    const struct {
        const char* name;
        std::string arguments;
        int width, height;
        tavrin::Color32 topLeft;  // the sky of the loading screen, the wall of the house
    } cases[] = {
        {"loading", "--at 0 --screen 360x780", 360, 780, {104, 168, 232, 255}},
        {"house", "--screen 540x1170", 540, 1170, {246, 232, 204, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.file(std::string(c.name) + ".png");
        const Result r =
            runCli("run --quiet --skip-prelude --screenshot " + file + " " + c.arguments);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("tavrin run: screenshot " + file), std::string::npos) << r.output;
        auto image = screenshot(file);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width(), c.width);
        EXPECT_EQ(image->height(), c.height);
        EXPECT_EQ(look(*image).opaque, 32 * 32);
        EXPECT_GT(look(*image).colours, 8u);
        EXPECT_TRUE(tavrin::test::near(tavrin::test::pixelAt(*image, 2, 2), c.topLeft, 12))
            << tavrin::test::describe(tavrin::test::pixelAt(*image, 2, 2));
    }
    for (const char* bad : {"--screen 0x10", "--screen wide", "--screen 100x200x3"}) {
        SCOPED_TRACE(bad);
        const Result r = runCli(std::string("run --quiet ") + bad);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.output.find("--screen is WxH in pixels"), std::string::npos) << r.output;
    }
}

TEST(Player, RunsInAWindowUnderAVirtualDisplay) {
    if (::access("/usr/bin/xvfb-run", X_OK) != 0) GTEST_SKIP() << "xvfb-run is not installed";
    tavrin::test::TempDir dir;
    const std::string file = dir.file("window.png");
    // SDL's X11 and D-Bus libraries are unloaded before a sanitizer build's leak check runs,
    // so what they keep cannot be told from ours: the window child runs without that check.
    const std::string command =
        "ASAN_OPTIONS=detect_leaks=0 " + tavrin::test::virtualDisplayPrefix() + TAVRIN_CLI +
        " run --quiet --skip-prelude --window --seconds 3 --screenshot " + file + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    const int status = ::pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("tavrin run: reached the first playable frame"), std::string::npos)
        << output;
    auto image = screenshot(file);
    ASSERT_TRUE(image) << output;
    EXPECT_EQ(image->width(), 540) << "half the phone's screen";
    const Look seen = look(*image);
    EXPECT_EQ(seen.opaque, 32 * 32);
    EXPECT_GT(seen.colours, 8u) << "not blank";
}

// Scripted touches at game times reach the game's touch input, and a tap the scripts.
TEST(Player, ScriptedTapsReachTheScriptsAsStageClicks) {
    struct Case {
        const char* taps;
        std::string line;  // the report's line about them
    };
    const Case cases[] = {
        // The game begins (GameBeginShow) at about 2.4 s: the house hears taps from then on.
        {"2.6:540,1200",
         "tavrin run: 1 scripted touches, 1 stage clicks (the first at 540,1200); the scripts "
         "answered: stage click at 540,1200: nobody is there"},
        // The first customer at the front desk.
        {"3.0:540,880",
         "tavrin run: 1 scripted touches, 1 stage clicks (the first at 540,880); the scripts "
         "answered: stage click at 540,880: 小林's popup"},
        // A drag is no click; the second tap is.
        {"1:100,100>700,900 2.5:300,400",
         "tavrin run: 2 scripted touches, 1 stage clicks (the first at 300,400); the scripts "
         "answered: stage click at 300,400: nobody is there"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taps);
        const Result r =
            runCli(std::string("run --quiet --skip-prelude --taps \"") + c.taps + "\"");
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find(c.line + "\n"), std::string::npos) << r.output;
        EXPECT_EQ(lastLine(r.output), "tavrin run: reached the first playable frame");
    }
    const Result bad = runCli("run --quiet --taps \"soon:1,2\"");
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_NE(bad.output.find("tavrin: "), std::string::npos) << bad.output;
    EXPECT_EQ(bad.output.find("tavrin run:"), std::string::npos) << "nothing started";
}

// Scripted taps reach the UI event system: the display's "小铺" (at 930,2241 on the 1080 x 2340
// screen) opens the shop screen, which hears its room list (the first room at 540,1642) and
// its buy button (540,479); taps on buttons are not the stage's.
TEST(Player, ScriptedTapsPressTheShopScreensButtons) {
    struct Case {
        const char* taps;
        std::string logged;  // the report's line of what the log gained from the first touch
    };
    const Case cases[] = {
        {"3:930,2241 3.6:540,1642 4.2:540,479",
         "tavrin run: logged from the first touch on: account: screen Shop | shop: picked 海景房 | "
         "shop: bought 海景房"},
        {"3:930,2241 3.6:540,479",
         "tavrin run: logged from the first touch on: account: screen Shop | shop: buy pressed "
         "with no room picked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taps);
        const Result r =
            runCli(std::string("run --quiet --skip-prelude --seconds 3 --taps \"") + c.taps + "\"");
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find(c.logged + "\n"), std::string::npos) << r.output;
    }
}

TEST(Player, StartsAgainstNginx) {
    const char* nginx = "/usr/sbin/nginx";
    if (::access(nginx, X_OK) != 0) GTEST_SKIP() << "nginx is not installed";
    tavrin::test::TempDir site, prefix;
    ASSERT_EQ(runCli("publish " + kExample + " -o " + site.str() + " --seed 5").exitCode, 0);
    const int port = freePort();
    const std::string conf = prefix.file("nginx.conf");
    std::ofstream(conf) << "daemon off;\nmaster_process off;\npid " << prefix.file("nginx.pid")
                        << ";\nerror_log " << prefix.file("error.log")
                        << ";\nevents { worker_connections 64; }\nhttp {\n"
                        << "  access_log " << prefix.file("access.log") << ";\n"
                        << "  client_body_temp_path " << prefix.file("body") << ";\n"
                        << "  proxy_temp_path " << prefix.file("proxy") << ";\n"
                        << "  fastcgi_temp_path " << prefix.file("fastcgi") << ";\n"
                        << "  uwsgi_temp_path " << prefix.file("uwsgi") << ";\n"
                        << "  scgi_temp_path " << prefix.file("scgi") << ";\n"
                        << "  server { listen 127.0.0.1:" << port << "; root " << site.str()
                        << "; }\n}\n";
    clitest::Background server(nginx, {"-p", prefix.str() + "/", "-c", conf, "-e", "stderr"}, port);
    ASSERT_TRUE(server.started());
    const Result r =
        runCli("run --quiet --skip-prelude --content http://127.0.0.1:" + std::to_string(port));
    server.stop();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("reached the first playable frame"), std::string::npos) << r.output;
    std::ifstream log(prefix.file("access.log"));
    const std::string access((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(access.find("/tavrin/HaoYou/1.0.0/Release/Lua.pack"), std::string::npos);
}

TEST(ApiCommand, LuaAnnotationsLoadAsLua) {
    tavrin::test::TempDir dir;
    const std::string file = dir.file("tavrin.lua");
    ASSERT_EQ(runCli("api --lua -o " + file).exitCode, 0);
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    for (const char* line :
         {"---@class tavrin.EventManager", "---@class tavrin.Timer", "---@class tavrin.AppManager",
          "---@class tavrin.ResourceManager", "---@enum tavrin.GameEvent"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // The file is plain Lua: a syntax check runs it through the compiler.
    const Result check = runCli("api");  // the flag is required
    EXPECT_NE(check.exitCode, 0);
    lua_State* L = luaL_newstate();
    EXPECT_EQ(luaL_loadbufferx(L, text.data(), text.size(), "tavrin.lua", "t"), LUA_OK)
        << lua_tostring(L, -1);
    lua_close(L);
}

namespace {

// The log lines "probe <version> <ticks>" a probe module writes, in order.
std::vector<std::pair<std::string, int>> probeLines(const fs::path& log) {
    std::vector<std::pair<std::string, int>> lines;
    if (!fs::exists(log)) return lines;
    static const std::regex kProbe("probe (v[0-9]) ([0-9]+)");
    const std::string text = tavrin::test::readFile(log);
    for (std::sregex_iterator it(text.begin(), text.end(), kProbe), end; it != end; ++it)
        lines.emplace_back((*it)[1], std::stoi((*it)[2]));
    return lines;
}

std::string probeModule(const char* version) {
    return std::string(
               "local M = { ticks = 0 }\n"
               "function M.tick()\n"
               "    M.ticks = M.ticks + 1\n"
               "    if M.ticks % 20 == 0 then tavrin.LogManager.LuaLog('probe ") +
           version + " ' .. M.ticks) end\nend\nreturn M\n";
}

}  // namespace

// Editing a module while the game shows in a window: the window keeps running, the next
// ticks use the new function, and what the module held is kept.
TEST(Player, ReloadsAnEditedModuleWhileTheWindowRuns) {
    if (::access("/usr/bin/xvfb-run", X_OK) != 0) GTEST_SKIP() << "xvfb-run is not installed";
    tavrin::test::TempDir work, data;
    const fs::path project = work.path() / "examples/guesthouse";
    fs::create_directories(project.parent_path());
    fs::copy(kExample, project, fs::copy_options::recursive);
    const fs::path probe = project / "Assets/Scripts/Lua/probe.lua";
    tavrin::test::writeFile(probe, probeModule("v1"));
    edit(project, "Assets/Scripts/Lua/index.lua", "function tick(dt)\n",
         "local probe = require(\"probe\")\nfunction tick(dt)\n    probe.tick()\n");

    const std::string command = "cd " + work.str() + " && ASAN_OPTIONS=detect_leaks=0 " +
                                tavrin::test::virtualDisplayPrefix() + TAVRIN_CLI +
                                " run --quiet --skip-prelude --window --watch " +
                                "--seconds 6 --data " + data.str() + " 2>&1";
    Result run{-1, {}};
    std::thread player([&] {
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return;
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            run.output.append(buffer, n);
        const int status = ::pclose(pipe);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    });
    // Once the first version has run a while, the module changes on disk.
    const fs::path log = data.path() / "log.txt";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (probeLines(log).size() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    tavrin::test::writeFile(probe, "-- edited while running\n" + probeModule("v2"));
    player.join();

    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("tavrin run: reloaded probe\n"), std::string::npos) << run.output;
    const auto lines = probeLines(log);
    const auto firstNew = std::find_if(lines.begin(), lines.end(),
                                       [](const auto& line) { return line.first == "v2"; });
    ASSERT_NE(firstNew, lines.begin()) << "the first version ran first";
    ASSERT_NE(firstNew, lines.end()) << "the edited function ran: " << run.output;
    // The count went on from where the first version left it.
    EXPECT_EQ(firstNew->second, std::prev(firstNew)->second + 20);
    EXPECT_TRUE(std::all_of(firstNew, lines.end(), [](const auto& l) { return l.first == "v2"; }));
}
