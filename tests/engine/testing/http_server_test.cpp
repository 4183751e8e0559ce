#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>

#include "engine/testing/harness.h"
#include "engine/testing/http_server.h"

namespace tavrin::test {
namespace {

class HttpTestServerFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(root_ / "public" / "sub");
        std::ofstream(root_ / "public" / "sub" / "bundle.bin", std::ios::binary) << "0123456789";
        std::ofstream(root_ / "secret.txt") << "secret";
        server_.serveFolder("/content", root_ / "public");
    }

    TempDir root_;
    HttpTestServer server_;
};

TEST_F(HttpTestServerFolder, ServesFilesWithByteRanges) {
    httplib::Client client("127.0.0.1", server_.port());

    auto whole = client.Get("/content/sub/bundle.bin");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->body, "0123456789");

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
    for (const char* path : {"/content/../secret.txt", "/content/sub/../../secret.txt",
                             "/content/%2E%2E/secret.txt", "/content/missing", "/content/sub"}) {
        auto res = client.Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 404) << path;
        EXPECT_EQ(res->body.find("secret"), std::string::npos) << path;
    }
    EXPECT_EQ(server_.requests().size(), 5u);
}

}  // namespace
}  // namespace tavrin::test
