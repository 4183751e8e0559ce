/*
 * Drives the test HTTP server with a real client over the loopback address. The fixture serves a
 * small folder, and the tests check byte ranges, refusal of paths that leave the folder, and the
 * faults a test can order: ignored ranges and bodies cut short. Those faults are settings on the
 * server, made before the request they are to affect, and the server's request log shows what the
 * client really asked for.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/testing/harness.h"
#include "engine/testing/http_server.h"

namespace tavrin::test {
namespace {

// GoogleTest builds a new fixture for each test, so folder, server settings and request log start
// afresh every time.
class HttpTestServerFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(root_ / "public" / "sub");
        std::ofstream(root_ / "public" / "sub" / "bundle.bin", std::ios::binary) << "0123456789";
        // Lies beside the served folder, not in it, so that a path climbing out with .. has
        // something to find.
        std::ofstream(root_ / "secret.txt") << "secret";
        server_.serveFolder("/content", root_ / "public");
    }

    // Declared before the server so that it is destroyed after it, and the folder outlives the
    // server that reads from it.
    TempDir root_;
    HttpTestServer server_;
};

TEST_F(HttpTestServerFolder, ServesFilesWithByteRanges) {
    httplib::Client client("127.0.0.1", server_.port());

    auto whole = client.Get("/content/sub/bundle.bin");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->body, "0123456789");

    // Both ends of a range are inclusive, so 3-5 asks for three bytes.
    auto part = client.Get("/content/sub/bundle.bin", {{"Range", "bytes=3-5"}});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->body, "345");

    auto tail = client.Get("/content/sub/bundle.bin", {{"Range", "bytes=7-"}});
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->status, 206);
    EXPECT_EQ(tail->body, "789");
}

TEST_F(HttpTestServerFolder, NeverServesOutsideTheFolder) {
    httplib::Client client("127.0.0.1", server_.port());
    // %2E%2E is the percent-encoded form of .., which must be refused like the plain one. A
    // missing file and a folder get the same answer.
    for (const char* path : {"/content/../secret.txt", "/content/sub/../../secret.txt",
                             "/content/%2E%2E/secret.txt", "/content/missing", "/content/sub"}) {
        auto res = client.Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 404) << path;
        // Catches a leak in the body whatever the status, and would also fail if the error page
        // echoed the requested path.
        EXPECT_EQ(res->body.find("secret"), std::string::npos) << path;
    }
    // Refused requests are logged too, one for each path above.
    EXPECT_EQ(server_.requests().size(), 5u);
}

// What a client received: the status, the body bytes that arrived, and whether the answer
// arrived whole.
struct Received {
    int status = 0;
    std::string body;
    bool complete = false;
};

// Receives through callbacks so that the status and the bytes which arrived before a cut are kept.
// A plain Get yields no response at all when the connection breaks off.
Received fetch(int port, const std::string& path, const std::string& range = {}) {
    httplib::Client client("127.0.0.1", port);
    httplib::Headers headers;
    if (!range.empty()) headers.emplace("Range", range);
    Received got;
    const auto result = client.Get(
        path, headers,
        [&](const httplib::Response& response) {
            got.status = response.status;
            return true;
        },
        [&](const char* data, std::size_t length) {
            got.body.append(data, length);
            return true;
        });
    // The result is empty when the transfer failed, which is how a cut shows itself to the client.
    got.complete = static_cast<bool>(result);
    return got;
}

TEST_F(HttpTestServerFolder, CutsBodiesAndIgnoresRangesOnRequest) {
    server_.onGet("/route", Reply{200, "abcdef"});
    struct Case {
        const char* name;
        std::string path, range;
        bool ignoreRanges;
        std::optional<std::size_t> cut;
        Received expected;
    };
    const std::string file = "/content/sub/bundle.bin";
    // A cut counts body bytes sent, not file offsets: bytes=3- selects 3456789, and a cut at 4
    // leaves 3456. From bytes=8- only two bytes remain, so a cut at 5 is never reached and the
    // answer is complete.
    const Case cases[] = {
        {"whole file cut", file, "", false, 4, {200, "0123", false}},
        {"range cut from its own start", file, "bytes=3-", false, 4, {206, "3456", false}},
        {"cut beyond the range sends it all", file, "bytes=8-", false, 5, {206, "89", true}},
        {"range ignored", file, "bytes=3-", true, {}, {200, "0123456789", true}},
        {"range ignored, then cut", file, "bytes=3-", true, 4, {200, "0123", false}},
        {"route range ignored", "/route", "bytes=2-3", true, {}, {200, "abcdef", true}},
        {"route cut", "/route", "", false, 2, {200, "ab", false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set on every pass, so one case's choice does not carry over to the next.
        server_.ignoreRanges(c.ignoreRanges);
        // Each cut is used up by its own request, even one that was not reached: the case after
        // the cut at 5 gets all ten bytes.
        if (c.cut) server_.cutAfter(c.path, *c.cut);
        const Received got = fetch(server_.port(), c.path, c.range);
        EXPECT_EQ(got.status, c.expected.status);
        EXPECT_EQ(got.body, c.expected.body);
        EXPECT_EQ(got.complete, c.expected.complete);
        // The client's Range header is recorded even when the server ignores it.
        EXPECT_EQ(server_.requests().back().header("Range"), c.range);
    }
}

TEST_F(HttpTestServerFolder, CutsOnlyTheNextAnswers) {
    const std::string file = "/content/sub/bundle.bin";
    // The last argument is the number of answers to cut. Resuming from what arrived gives 012,
    // then 345, and the third answer runs to the end.
    server_.cutAfter(file, 3, 2);
    EXPECT_EQ(fetch(server_.port(), file).body, "012");
    EXPECT_EQ(fetch(server_.port(), file, "bytes=3-").body, "345");
    const Received whole = fetch(server_.port(), file, "bytes=6-");
    EXPECT_TRUE(whole.complete);
    EXPECT_EQ(whole.body, "6789");
}

}  // namespace
}  // namespace tavrin::test
