// The player end to end: the tavrin binary publishes, serves and starts the example game.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <lua.hpp>

#include "engine/testing/harness.h"
#include "tests/tools/tavrin/CliSupport.h"

namespace {

using clitest::freePort;
using clitest::Result;
using clitest::runCli;

const std::string kExample = std::string(TAVRIN_SOURCE_DIR) + "/examples/guesthouse";

}  // namespace

TEST(Player, StartsTheExampleAndKeepsItsPackOnTheNextStart) {
    tavrin::test::TempDir data;
    const Result first = runCli("run --quiet --data " + data.str());
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_NE(first.output.find("reached the first playable frame"), std::string::npos);
    EXPECT_NE(first.output.find("(1 for Lua.pack)"), std::string::npos) << first.output;
    const Result second = runCli("run --quiet --data " + data.str());
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_NE(second.output.find("(0 for Lua.pack)"), std::string::npos) << second.output;
}

TEST(Player, EarlyEndsExitNonZeroWithTheReason) {
    tavrin::test::TempDir published;
    ASSERT_EQ(runCli("publish " + kExample + " -o " + published.str() + " --seed 3").exitCode, 0);
    // A newer published version: the update prompt ends start-up.
    std::ofstream(published.file("tavrin/HaoYou/Release/Version.txt")) << "1.0.1";
    struct Case {
        std::string arguments, reason;
    };
    const Case cases[] = {
        {"run --quiet --host-refuses", "the host refused entry"},
        {"run --quiet --content " + published.str(), "a newer app version is required"},
        {"run --quiet --content http://127.0.0.1:" + std::to_string(freePort()),
         "script sync failed"},
    };
    for (const Case& c : cases) {
        const Result r = runCli(c.arguments);
        EXPECT_EQ(r.exitCode, 1) << c.arguments;
        EXPECT_NE(r.output.find(c.reason), std::string::npos) << r.output;
    }
    EXPECT_NE(runCli("run --fps 0").exitCode, 0);
    EXPECT_NE(runCli("publish /no/such/project -o " + published.str()).exitCode, 0);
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
    const Result r = runCli("run --quiet --content http://127.0.0.1:" + std::to_string(port));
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
