// The player end to end: the tavrin binary publishes, serves and starts the example game.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include <httplib.h>
#include <lua.hpp>

#include "engine/testing/harness.h"

extern char** environ;

namespace {

struct Result {
    int exitCode;
    std::string output;
};

Result runCli(const std::string& arguments) {
    const std::string command = std::string(TAVRIN_CLI) + " " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    Result r{-1, {}};
    if (!pipe) return r;
    std::array<char, 4096> buffer;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        r.output.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t size = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
    ::close(fd);
    return ntohs(addr.sin_port);
}

bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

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
    const std::string prefixArg = prefix.str() + "/";
    const char* argv[] = {nginx,        "-p", prefixArg.c_str(), "-c",
                          conf.c_str(), "-e", "stderr",          nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, nginx, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    for (int i = 0; i < 200 && !accepts(port); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const Result r = runCli("run --quiet --content http://127.0.0.1:" + std::to_string(port));
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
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

TEST(ServeCommand, ServesAFolderWithByteRangesUntilStopped) {
    tavrin::test::TempDir site;
    std::filesystem::create_directories(site.path() / "tavrin");
    std::ofstream(site.file("tavrin/Version.txt")) << "1.2.3";
    const int port = freePort();
    const std::string portText = std::to_string(port), folder = site.str();
    const char* argv[] = {TAVRIN_CLI, "serve", folder.c_str(), "--port", portText.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, TAVRIN_CLI, nullptr, nullptr, const_cast<char**>(argv), environ),
              0);
    for (int i = 0; i < 200 && !accepts(port); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    httplib::Client client("127.0.0.1", port);
    const auto whole = client.Get("/tavrin/Version.txt");
    const auto part = client.Get("/tavrin/Version.txt", {{"Range", "bytes=2-4"}});
    const auto missing = client.Get("/tavrin/../../etc/passwd");
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(whole && part && missing);
    EXPECT_EQ(whole->body, "1.2.3");
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->body, "2.3");
    EXPECT_NE(missing->status, 200);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
