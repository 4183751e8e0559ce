// `tavrin serve`: the content server the player and developers use on loopback.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "engine/testing/harness.h"
#include "tests/tools/tavrin/CliSupport.h"

namespace {

TEST(ServeCommand, ServesAFolderWithByteRangesUntilStopped) {
    tavrin::test::TempDir site;
    std::filesystem::create_directories(site.path() / "tavrin");
    std::ofstream(site.file("tavrin/Version.txt")) << "1.2.3";
    clitest::Served server({site.str()});
    const int port = server.port();
    ASSERT_TRUE(server.started() && port > 0) << "the server printed its port";
    httplib::Client client("127.0.0.1", port);
    const auto whole = client.Get("/tavrin/Version.txt");
    const auto part = client.Get("/tavrin/Version.txt", {{"Range", "bytes=2-4"}});
    const auto missing = client.Get("/tavrin/../../etc/passwd");
    const int status = server.stop();
    ASSERT_TRUE(whole && part && missing);
    EXPECT_EQ(whole->body, "1.2.3");
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->body, "2.3");
    EXPECT_NE(missing->status, 200);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Clients that keep their connections open (a content download keeps one per bundle) are
// each served at once, however many there are; none waits for another's idle connection.
TEST(ServeCommand, ServesManyKeptAliveConnectionsAtOnce) {
    constexpr int kFiles = 40;
    tavrin::test::TempDir site;
    for (int i = 0; i < kFiles; ++i)
        std::ofstream(site.file("bundle" + std::to_string(i) + ".bin"), std::ios::binary)
            << std::string(20000, static_cast<char>('a' + i % 26));
    clitest::Served server({site.str()});
    const int port = server.port();
    ASSERT_TRUE(server.started() && port > 0) << "the server printed its port";
    for (const int connections : {8, 40}) {
        SCOPED_TRACE(std::to_string(connections) + " connections");
        std::vector<int> fetched(connections, 0);
        std::latch allFetched(connections), released(1);
        const auto started = std::chrono::steady_clock::now();
        std::vector<std::thread> clients;
        for (int c = 0; c < connections; ++c) {
            clients.emplace_back([&, c] {
                httplib::Client client("127.0.0.1", port);
                client.set_keep_alive(true);
                for (int i = c; i < kFiles; i += connections) {
                    const auto res = client.Get("/bundle" + std::to_string(i) + ".bin");
                    if (res && res->status == 200 && res->body.size() == 20000) ++fetched[c];
                }
                allFetched.count_down();
                released.wait();  // the connection stays open until every client is done
            });
        }
        allFetched.wait();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        released.count_down();
        for (std::thread& client : clients) client.join();
        int total = 0;
        for (const int n : fetched) total += n;
        EXPECT_EQ(total, kFiles);
        // An idle kept-alive connection that blocks the others costs a whole keep-alive
        // timeout (5 s); without one, this takes milliseconds.
        EXPECT_LT(seconds, 3.0);
    }
}

// `tavrin serve` answers as the example's game server beside the files.
TEST(ServeCommand, AnswersAsTheExamplesGameServer) {
    tavrin::test::TempDir site;
    clitest::Served server({site.str()});
    const int port = server.port();
    ASSERT_TRUE(server.started() && port > 0) << "the server printed its port";
    httplib::Client client("127.0.0.1", port);
    const auto fetched = client.Post("/leaderboard.php", "cmd=fetch&uid=me&today=1",
                                     "application/x-www-form-urlencoded");
    const auto missing = client.Post("/nothing.php", "uid=me", "application/x-www-form-urlencoded");
    server.stop();
    ASSERT_TRUE(fetched && missing);
    EXPECT_EQ(fetched->status, 200);
    const nlohmann::json rows = nlohmann::json::parse(fetched->body).at("data");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].at("name"), "山茶客栈");
    EXPECT_EQ(missing->status, 404);
}

}  // namespace
