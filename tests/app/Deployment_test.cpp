/*
 * Loads deployment settings from a temporary JSON file and the environment, then checks how they
 * are merged, which values are refused, and that the transfer limits govern a real HTTP client
 * talking to a raw local server. The settings are process-wide, so the fixture clears them and its
 * two environment variables after each test. A client takes its limits from the options it is
 * built with, so each test loads first and builds afterwards.
 */
#include "app/Deployment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/testing/harness.h"
#include "tests/engine/net/raw_http_server.h"
#include "tests/engine/storage/TestKeys.h"

using namespace tavrin;
using namespace std::chrono_literals;

namespace {

// Requests advance only while the client is polled. The loop polls up to 10000 times with a sleep
// of at least 1 ms between, so a stuck request makes this return false after ten seconds or more
// instead of hanging the test.
bool finish(net::HttpClient& client, const net::HttpRequest& request) {
    for (int frame = 0; frame < 10000 && !request.isDone(); ++frame) {
        client.poll();
        std::this_thread::sleep_for(1ms);
    }
    return request.isDone();
}

class DeploymentTest : public ::testing::Test {
protected:
    // Runs even when an assertion ended the test early, so neither the variables nor the loaded
    // settings leak into the next test.
    ~DeploymentTest() override {
        for (const char* name : {"TAVRIN_MAX_DOWNLOAD_BYTES", "TAVRIN_MIN_DOWNLOAD_RATE"})
            unsetenv(name);
        Deployment::set({});
    }
    void load(const std::string& json) {
        test::writeFile(file, json);
        Deployment::load(file);
    }
    test::TempDir dir;
    // Declared after dir because its initializer asks dir for the path.
    const std::string file = dir.file("deploy.json");
};

}  // namespace

TEST_F(DeploymentTest, TransferLimitsReachTheHttpClient) {
    // A trickle of 20 bytes a second under a 3000-byte announcement.
    test::RawHttpServer server([](const std::string& head, test::RawConnection& connection) {
        connection.send("HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n");
        // The spaces match the path as a whole word in the request line. Other paths get the
        // headers and no body, so a size failure there can only come from the announced length.
        if (head.find(" /trickle ") == std::string::npos) return;
        while (connection.send("t") && connection.pause(50ms)) {
        }
    });
    // Set before load, which reads the environment as well as the file; 2048 must then replace the
    // 100000 given in the JSON.
    setenv("TAVRIN_MAX_DOWNLOAD_BYTES", "2048", 1);
    load(R"({"min_download_rate": 1000, "min_download_rate_seconds": 1,
             "max_download_bytes": 100000})");
    EXPECT_EQ(Deployment::current().maxDownloadBytes, 2048u) << "the environment wins";
    net::HttpClient client(Deployment::current().httpOptions());

    auto large = client.get(server.url("/large"));
    ASSERT_TRUE(finish(client, *large));
    EXPECT_EQ(large->result(), net::Result::DataProcessingError);
    EXPECT_NE(large->error().find("2048 bytes allowed"), std::string::npos) << large->error();

    // The per-request cap of 10000 lifts the 2048 limit, which the announced 3000 bytes would
    // otherwise exceed, leaving only the rate rule to end this transfer. About 20 bytes a second
    // is far below 1000, so it must fail within 4 s, while the full body would take about 150 s.
    auto trickle = client.get(server.url("/trickle"), {.maxBytes = 10000});
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(finish(client, *trickle));
    EXPECT_EQ(trickle->result(), net::Result::ConnectionError);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 4s);
}

TEST_F(DeploymentTest, PublicKeyIsKeptAndBadSettingsAreRefused) {
    const auto keys = test::makeKeyPair(dir / "key.pem");
    std::string escaped;
    // A JSON string cannot hold a raw line break, so each one in the PEM text becomes a backslash
    // and an n; parsing must restore the exact key.
    for (char c : keys.publicKeyPem) escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    load(R"({"pack_public_key": ")" + escaped + R"("})");
    EXPECT_EQ(Deployment::current().packPublicKey, keys.publicKeyPem);

    // Zero, negative, quoted, fractional and out-of-range numbers, then two texts that are not
    // accepted as a public key. Each document holds a single setting, so a throw points at that
    // value.
    const std::string bad[] = {
        R"({"min_download_rate": 0})",        R"({"min_download_rate": -5})",
        R"({"min_download_rate": "1024"})",   R"({"min_download_rate_seconds": 1.5})",
        R"({"max_download_bytes": 1e30})",    R"({"pack_public_key": "not a key"})",
        R"({"pack_public_key": "QUJDRA=="})",
    };
    for (const std::string& json : bad) {
        SCOPED_TRACE(json);
        EXPECT_THROW(load(json), std::runtime_error);
    }
    // Digits followed by letters must be refused as a whole, not read as 12. The file is an empty
    // object, so the error can only come from the variable.
    setenv("TAVRIN_MIN_DOWNLOAD_RATE", "12abc", 1);
    EXPECT_THROW(load("{}"), std::runtime_error);
}
