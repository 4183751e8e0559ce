#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/net/net.h"
#include "engine/storage/digest.h"
#include "engine/testing/harness.h"
#include "engine/testing/http_server.h"
#include "tests/engine/net/raw_http_server.h"

namespace tavrin::net {
namespace {

using namespace std::chrono_literals;
using test::HttpTestServer;
using test::Reply;

// Polls the way the frame loop does, with a short pause standing in for the rest of a frame.
bool finish(HttpClient& client, const HttpRequest& request) {
    for (int frame = 0; frame < 10000 && !request.isDone(); ++frame) {
        client.poll();
        std::this_thread::sleep_for(1ms);
    }
    return request.isDone();
}

// A port on which nothing listens: the one a stopped server used.
int closedPort() {
    HttpTestServer server;
    return server.port();
}

using test::readFile;

using test::TempDir;

TEST(HttpClient, GetDeliversBodyAsTextAndBytes) {
    HttpTestServer server;
    server.onGet("/Version.txt", Reply{200, "1.2.3\n"});
    HttpClient client;

    auto request = client.get(server.baseUrl() + "/Version.txt");
    EXPECT_FALSE(request->isDone());
    EXPECT_EQ(request->result(), Result::InProgress);
    ASSERT_TRUE(finish(client, *request));

    EXPECT_EQ(request->result(), Result::Success);
    EXPECT_EQ(request->responseCode(), 200);
    EXPECT_EQ(request->error(), "");
    EXPECT_EQ(request->text(), "1.2.3\n");
    ASSERT_EQ(request->bytes().size(), 6u);
    EXPECT_EQ(request->bytes()[4], std::byte{'3'});
    EXPECT_EQ(request->downloadedBytes(), 6u);
    EXPECT_EQ(request->downloadProgress(), 1.0f);
    EXPECT_EQ(client.inFlight(), 0u);
}

TEST(HttpClient, BinaryBodyArrivesIntact) {
    std::string body;
    for (int i = 0; i < 70000; ++i) body += static_cast<char>(i * 7 % 256);
    HttpTestServer server;
    server.onGet("/Lua.pack", Reply{200, body, "application/octet-stream"});
    HttpClient client;

    auto request = client.get(server.baseUrl() + "/Lua.pack");
    ASSERT_TRUE(finish(client, *request));
    ASSERT_EQ(request->result(), Result::Success);
    EXPECT_EQ(request->text(), body);
}

TEST(HttpClient, ProgressClimbsMonotonicallyToOne) {
    TempDir dir;
    const std::string content(8 * 1024 * 1024, 'x');
    std::ofstream(dir.path() / "big.bin", std::ios::binary) << content;
    HttpTestServer server;
    server.serveFolder("/files", dir.path());
    HttpClient client;

    auto request = client.get(server.baseUrl() + "/files/big.bin");
    std::vector<float> seen;
    for (int frame = 0; frame < 10000 && !request->isDone(); ++frame) {
        client.poll();
        seen.push_back(request->downloadProgress());
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(request->result(), Result::Success);
    EXPECT_EQ(request->downloadedBytes(), content.size());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 1.0f);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](float p) { return p > 0 && p < 1; }))
        << "no intermediate progress was reported";
}

TEST(HttpClient, ErrorStatusIsAProtocolErrorWithItsCode) {
    HttpTestServer server;
    server.onGet("/broken", Reply{500, "{\"error\":1}"});
    server.onPost("/leaderboard.php", Reply{503, "busy"});
    HttpClient client;

    struct Case {
        std::shared_ptr<HttpRequest> request;
        long code;
        std::string body;
    };
    const std::vector<Case> cases = {
        {client.get(server.baseUrl() + "/missing"), 404, "not found"},
        {client.get(server.baseUrl() + "/broken"), 500, "{\"error\":1}"},
        {client.postForm(server.baseUrl() + "/leaderboard.php", {{"cmd", "fetch"}}), 503, "busy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(finish(client, *c.request));
        EXPECT_EQ(c.request->result(), Result::ProtocolError);
        EXPECT_EQ(c.request->responseCode(), c.code);
        EXPECT_NE(c.request->error().find(std::to_string(c.code)), std::string::npos)
            << c.request->error();
        EXPECT_EQ(c.request->text(), c.body);
    }
}

TEST(HttpClient, RefusedConnectionIsAConnectionError) {
    HttpClient client;
    auto request = client.get("http://127.0.0.1:" + std::to_string(closedPort()) + "/Lua.meta");
    ASSERT_TRUE(finish(client, *request));
    EXPECT_EQ(request->result(), Result::ConnectionError);
    EXPECT_EQ(request->responseCode(), 0);
    EXPECT_NE(request->error().find("/Lua.meta"), std::string::npos) << request->error();
}

TEST(HttpClient, BodyCutShortIsNotASuccess) {
    HttpTestServer server;
    server.truncate("/Lua.pack", std::string(10000, 'p'), 1000);
    HttpClient client;

    auto request = client.get(server.baseUrl() + "/Lua.pack");
    ASSERT_TRUE(finish(client, *request));
    EXPECT_EQ(request->result(), Result::ConnectionError);
    EXPECT_FALSE(request->error().empty());
    EXPECT_EQ(request->downloadedBytes(), 1000u);
    EXPECT_LT(request->downloadProgress(), 1.0f);
}

TEST(HttpClient, FormPostSendsOrderedEncodedFields) {
    HttpTestServer server;
    server.onPost("/leaderboard.php", Reply{200, "{\"code\":0}"});
    HttpClient client;

    const FormFields fields = {
        {"cmd", "inituser"},     {"uid", "u 1&2=3"}, {"name", "小明+"},
        {"avatar", "[1,-2,17]"}, {"empty", ""},      {"safe", "aZ09-._~"},
    };
    auto request = client.postForm(server.baseUrl() + "/leaderboard.php", fields);
    ASSERT_TRUE(finish(client, *request));
    ASSERT_EQ(request->result(), Result::Success);
    EXPECT_EQ(request->text(), "{\"code\":0}");

    const auto received = server.requestsTo("/leaderboard.php");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].body,
              "cmd=inituser&uid=u+1%262%3D3&name=%E5%B0%8F%E6%98%8E%2B"
              "&avatar=%5B1%2C-2%2C17%5D&empty=&safe=aZ09-._~");
    EXPECT_EQ(received[0].header("Content-Type"), "application/x-www-form-urlencoded");
    // A standard form decoder gets every value back unchanged.
    for (const auto& [name, value] : fields) {
        const auto found = std::find_if(received[0].params.begin(), received[0].params.end(),
                                        [&](const auto& p) { return p.first == name; });
        ASSERT_NE(found, received[0].params.end()) << name;
        EXPECT_EQ(found->second, value) << name;
    }
}

TEST(HttpClient, FormEncoding) {
    const std::vector<std::pair<FormFields, std::string>> cases = {
        {{}, ""},
        {{{"uid", "7"}, {"code", "AB CD"}}, "uid=7&code=AB+CD"},
        {{{"a b", "%20"}}, "a+b=%2520"},
        {{{"k", "\n\t\"'<>"}}, "k=%0A%09%22%27%3C%3E"},
    };
    for (const auto& [fields, expected] : cases) EXPECT_EQ(encodeForm(fields), expected);
}

TEST(HttpClient, GetSendsTheQueryToTheServerButNeverIntoErrors) {
    const std::string query = "sign=0123456789abcdef0123456789abcdef&app_id=abcdefgh12345678";
    HttpTestServer server;
    server.onGet("/Server/time", Reply{500, "down"});
    server.truncate("/cut", std::string(1000, 'x'), 10);
    HttpClient client;

    const std::vector<std::string> urls = {
        server.baseUrl() + "/Server/time?" + query,
        server.baseUrl() + "/cut?" + query,
        "http://127.0.0.1:" + std::to_string(closedPort()) + "/Server/time?" + query,
        "http://user:password@127.0.0.1:" + std::to_string(closedPort()) + "/x?" + query,
    };
    for (const auto& url : urls) {
        SCOPED_TRACE(redactUrl(url));
        auto request = client.get(url);
        ASSERT_TRUE(finish(client, *request));
        EXPECT_NE(request->result(), Result::Success);
        EXPECT_FALSE(request->error().empty());
        for (const char* secret : {"0123456789abcdef", "abcdefgh12345678", "sign", "password"})
            EXPECT_EQ(request->error().find(secret), std::string::npos) << request->error();
    }
    const auto received = server.requestsTo("/Server/time");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].query, query);
}

TEST(HttpClient, RedactUrlDropsCredentialsQueryAndFragment) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://time.example.com/Server/time?sign=abc&app_id=def",
         "https://time.example.com/Server/time"},
        {"http://h:8080/a/b#frag?x", "http://h:8080/a/b"},
        {"http://user:pw@h/p?q=1", "http://h/p"},
        {"http://h/mail@box/x", "http://h/mail@box/x"},
        {"http://h/p", "http://h/p"},
        {"?only=query", ""},
        {"", ""},
    };
    for (const auto& [url, expected] : cases) EXPECT_EQ(redactUrl(url), expected) << url;
}

TEST(HttpClient, UnusableUrlsFailWithoutFetchingAnything) {
    HttpClient client;
    const std::vector<std::string> urls = {
        "file:///etc/hostname",
        "ftp://127.0.0.1/x",
        "not a url",
        "",
        std::string("http://127.0.0.1/a\0b", 19),
    };
    for (const auto& url : urls) {
        SCOPED_TRACE(url);
        auto request = client.get(url);
        ASSERT_TRUE(finish(client, *request));
        EXPECT_EQ(request->result(), Result::ConnectionError);
        EXPECT_TRUE(request->bytes().empty());
        EXPECT_FALSE(request->error().empty());
    }
}

TEST(HttpClient, DownloadToFileReplacesTheFileOnlyOnSuccess) {
    TempDir dir;
    const auto target = dir.path() / "game.dat";
    auto part = target;
    part += ".part";
    HttpTestServer server;
    server.onGet("/new", Reply{200, "new pack"});
    server.onGet("/error", Reply{500, "error page"});
    server.truncate("/cut", std::string(5000, 'n'), 100);
    HttpClient client;

    for (const char* failing : {"/error", "/cut"}) {
        SCOPED_TRACE(failing);
        std::ofstream(target, std::ios::binary) << "old pack";
        auto request = client.get(server.baseUrl() + failing, {.toFile = target});
        ASSERT_TRUE(finish(client, *request));
        EXPECT_NE(request->result(), Result::Success);
        EXPECT_EQ(readFile(target), "old pack");
        EXPECT_FALSE(std::filesystem::exists(part));
    }

    auto request = client.get(server.baseUrl() + "/new", {.toFile = target});
    ASSERT_TRUE(finish(client, *request));
    ASSERT_EQ(request->result(), Result::Success);
    EXPECT_EQ(readFile(target), "new pack");
    EXPECT_FALSE(std::filesystem::exists(part));
    EXPECT_TRUE(request->bytes().empty());
    EXPECT_EQ(request->downloadedBytes(), 8u);
}

TEST(HttpClient, DownloadIntoMissingFolderIsADataProcessingError) {
    TempDir dir;
    HttpTestServer server;
    server.onGet("/x", Reply{200, "x"});
    HttpClient client;

    auto request = client.get(server.baseUrl() + "/x", {.toFile = dir.path() / "no" / "file"});
    EXPECT_TRUE(request->isDone());
    EXPECT_EQ(request->result(), Result::DataProcessingError);
    EXPECT_NE(request->error().find("no/file.part"), std::string::npos) << request->error();
    EXPECT_TRUE(server.requests().empty());
}

TEST(HttpClient, AbortEndsTheRequestAndDropsThePartialFile) {
    TempDir dir;
    const auto target = dir.path() / "bundle";
    HttpTestServer server;
    server.stall("/slow", std::string(100000, 's'), 500);
    HttpClient client;

    auto request = client.get(server.baseUrl() + "/slow", {.toFile = target});
    for (int frame = 0; frame < 10000 && request->downloadedBytes() < 500; ++frame) {
        client.poll();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(request->downloadedBytes(), 500u);
    EXPECT_FALSE(request->isDone());

    request->abort();
    EXPECT_TRUE(request->isDone());
    EXPECT_EQ(request->result(), Result::ConnectionError);
    EXPECT_EQ(client.inFlight(), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    request->abort();  // a second abort changes nothing
    client.poll();
    EXPECT_EQ(request->result(), Result::ConnectionError);
}

TEST(HttpClient, ServerThatStopsSendingEndsTheRequest) {
    HttpTestServer server;
    server.stall("/dead", std::string(100000, 'd'), 10);
    HttpClient client({.lowSpeedBytesPerSecond = 1000, .lowSpeedWindow = 1s});

    auto request = client.get(server.baseUrl() + "/dead");
    ASSERT_TRUE(finish(client, *request));
    EXPECT_EQ(request->result(), Result::ConnectionError);
}

std::filesystem::path partOf(const std::filesystem::path& target) {
    auto part = target;
    part += ".part";
    return part;
}

// Sends `chunk` until the client hangs up (bounded, so a client that never does still ends).
void sendEndlessly(test::RawConnection& connection) {
    const std::string chunk(64 * 1024, 'x');
    for (int i = 0; i < 4096 && connection.send(chunk); ++i) {
    }
}

TEST(HttpClient, AnswersLargerThanAllowedAreRefused) {
    test::RawHttpServer server([](const std::string& head, test::RawConnection& connection) {
        if (head.find(" /announced ") != std::string::npos) {
            connection.send("HTTP/1.1 200 OK\r\nContent-Length: 1000000000000\r\n\r\n");
            sendEndlessly(connection);
        } else if (head.find(" /exact ") != std::string::npos) {
            connection.send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" +
                            std::string(1000, 'e'));
        } else {  // a body without a length that never ends
            connection.send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
            sendEndlessly(connection);
        }
    });
    TempDir dir;
    const auto target = dir.path() / "download";
    HttpClient client;

    struct Case {
        const char* name;
        std::function<std::shared_ptr<HttpRequest>()> start;
        const char* reason;  // empty: the answer fits
    };
    const std::vector<Case> cases = {
        {"announced by default", [&] { return client.get(server.url("/announced")); },
         "announces 1000000000000 bytes, more than the 67108864 bytes allowed"},
        {"endless in memory",
         [&] { return client.get(server.url("/endless"), {.maxBytes = 4096}); },
         "larger than the 4096 bytes allowed"},
        {"endless to a file",
         [&] { return client.get(server.url("/endless"), {.toFile = target, .maxBytes = 4096}); },
         "larger than the 4096 bytes allowed"},
        {"announced to a resumable file",
         [&] {
             return client.get(server.url("/announced"),
                               {.toFile = target, .resume = true, .maxBytes = 4096});
         },
         "announces 1000000000000 bytes"},
        {"endless post answer",
         [&] {
             return client.postForm(server.url("/endless"), {{"a", "b"}}, {.maxBytes = 4096});
         },
         "larger than the 4096 bytes allowed"},
        {"exactly the bound", [&] { return client.get(server.url("/exact"), {.maxBytes = 1000}); },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto request = c.start();
        ASSERT_TRUE(finish(client, *request));
        if (std::string_view(c.reason).empty()) {
            EXPECT_EQ(request->result(), Result::Success) << request->error();
            EXPECT_EQ(request->text(), std::string(1000, 'e'));
            continue;
        }
        EXPECT_EQ(request->result(), Result::DataProcessingError);
        EXPECT_NE(request->error().find(c.reason), std::string::npos) << request->error();
        EXPECT_LE(request->downloadedBytes(), 4096u);
        EXPECT_LE(request->text().size(), 4096u);
        // A refused download leaves nothing behind, not even a part to resume.
        EXPECT_FALSE(std::filesystem::exists(target));
        EXPECT_FALSE(std::filesystem::exists(partOf(target)));
    }
}

TEST(HttpClient, InterruptedDownloadResumesWhereItStopped) {
    TempDir dir;
    std::string body;
    for (int i = 0; i < 300000; ++i) body += static_cast<char>(i * 31 % 253);
    test::writeFile(dir.path() / "files" / "Lua.pack", body);
    const auto target = dir.path() / "Lua.pack";
    HttpTestServer server;
    server.serveFolder("/files", dir.path() / "files");
    HttpClient client;

    for (std::size_t cut :
         {std::size_t(0), std::size_t(1), std::size_t(4096), body.size() / 2, body.size() - 1}) {
        SCOPED_TRACE(cut);
        const std::string cutPath = "/cut" + std::to_string(cut);
        server.truncate(cutPath, body, cut);
        auto first = client.get(server.baseUrl() + cutPath, {.toFile = target, .resume = true});
        ASSERT_TRUE(finish(client, *first));
        EXPECT_EQ(first->result(), Result::ConnectionError);
        EXPECT_FALSE(std::filesystem::exists(target));
        ASSERT_EQ(readFile(partOf(target)), body.substr(0, cut)) << "the part is kept";

        const std::size_t before = server.requestsTo("/files/Lua.pack").size();
        auto second =
            client.get(server.baseUrl() + "/files/Lua.pack", {.toFile = target, .resume = true});
        ASSERT_TRUE(finish(client, *second));
        ASSERT_EQ(second->result(), Result::Success) << second->error();
        EXPECT_EQ(storage::fileDigestHex(storage::Digest::Md5, target), storage::md5Hex(body));
        EXPECT_FALSE(std::filesystem::exists(partOf(target)));
        EXPECT_EQ(second->resumedBytes(), cut);
        EXPECT_EQ(second->downloadedBytes(), body.size());
        EXPECT_EQ(second->downloadProgress(), 1.0f);
        const auto requests = server.requestsTo("/files/Lua.pack");
        ASSERT_EQ(requests.size(), before + 1) << "one request for the rest";
        EXPECT_EQ(requests.back().header("Range"),
                  cut == 0 ? "" : "bytes=" + std::to_string(cut) + "-");
        std::filesystem::remove(target);
    }
}

TEST(HttpClient, RangeAnswersThatDoNotContinueThePartStartAgainFromZero) {
    std::string body;
    for (int i = 0; i < 1000; ++i) body += static_cast<char>('a' + i % 26);
    const std::string kept = body.substr(0, 400);
    struct Case {
        const char* name;
        std::string rangeAnswer;  // the answer to "Range: bytes=400-"
        Result result;
        std::size_t requests;
        std::string contents;  // of the file on success, of the part otherwise
    };
    const std::string whole =
        "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n" + body;
    const std::vector<Case> cases = {
        {"206 from the part's end",
         "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 400-999/1000\r\n"
         "Content-Length: 600\r\n\r\n" +
             body.substr(400),
         Result::Success, 1, body},
        {"200 with the whole file", whole, Result::Success, 1, body},
        {"206 from another offset",
         "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-999/1000\r\n"
         "Content-Length: 1000\r\n\r\n" +
             body,
         Result::Success, 2, body},
        {"416",
         "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */1000\r\n"
         "Content-Length: 0\r\n\r\n",
         Result::Success, 2, body},
        {"500 keeps the part",
         "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 10\r\n\r\nerror page",
         Result::ProtocolError, 1, kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::RawHttpServer server([&](const std::string& head, test::RawConnection& connection) {
            const bool ranged = head.find("\r\nRange: bytes=400-\r\n") != std::string::npos;
            connection.send(ranged ? c.rangeAnswer : whole);
        });
        TempDir dir;
        const auto target = dir.path() / "Lua.pack";
        test::writeFile(partOf(target), kept);
        HttpClient client;
        auto request = client.get(server.url("/Lua.pack"), {.toFile = target, .resume = true});
        ASSERT_TRUE(finish(client, *request));
        EXPECT_EQ(request->result(), c.result) << request->error();
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), c.requests);
        if (c.requests == 2)
            EXPECT_EQ(requests[1].find("Range:"), std::string::npos) << requests[1];
        if (c.result == Result::Success) {
            EXPECT_EQ(readFile(target), c.contents);
            EXPECT_FALSE(std::filesystem::exists(partOf(target)));
        } else {
            EXPECT_EQ(readFile(partOf(target)), c.contents);
            EXPECT_FALSE(std::filesystem::exists(target));
        }
    }
}

TEST(HttpClient, TrickleEndsAtTheDeadlineOrBelowTheLowestRate) {
    test::RawHttpServer server([](const std::string&, test::RawConnection& connection) {
        connection.send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
        while (connection.send("t") && connection.pause(50ms)) {
        }
    });
    struct Case {
        const char* name;
        ClientOptions client;
        GetOptions get;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"deadline", {.lowSpeedBytesPerSecond = 1}, {.timeout = 1000ms}, "timed out"},
        {"rate", {.lowSpeedBytesPerSecond = 1000, .lowSpeedWindow = 1s}, {}, "too slow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpClient client(c.client);
        const auto started = std::chrono::steady_clock::now();
        auto request = client.get(server.url("/Version.txt"), c.get);
        ASSERT_TRUE(finish(client, *request));
        EXPECT_LT(std::chrono::steady_clock::now() - started, 4s);
        EXPECT_EQ(request->result(), Result::ConnectionError);
        EXPECT_NE(request->error().find(c.reason), std::string::npos) << request->error();
        EXPECT_GT(request->downloadedBytes(), 0u);
    }
}

TEST(HttpClient, DestroyingTheClientAbortsWhatIsInFlight) {
    HttpTestServer server;
    server.stall("/slow", std::string(1000, 's'), 0);
    std::shared_ptr<HttpRequest> request;
    {
        HttpClient client;
        request = client.get(server.baseUrl() + "/slow");
        client.poll();
    }
    EXPECT_TRUE(request->isDone());
    EXPECT_EQ(request->result(), Result::ConnectionError);
    request->abort();
}

TEST(HttpClient, TlsPeersAreVerified) {
    HttpTestServer server({.tls = true});
    server.onGet("/Server/time", Reply{200, "{\"data\":{\"now_time\":1}}"});
    const std::string url = server.baseUrl() + "/Server/time";

    HttpClient systemTrust;
    auto refused = systemTrust.get(url);
    ASSERT_TRUE(finish(systemTrust, *refused));
    EXPECT_EQ(refused->result(), Result::ConnectionError);
    EXPECT_TRUE(server.requests().empty());

    HttpClient trusting({.caBundle = server.certificate()});
    auto accepted = trusting.get(url);
    ASSERT_TRUE(finish(trusting, *accepted));
    EXPECT_EQ(accepted->result(), Result::Success) << accepted->error();
    EXPECT_EQ(accepted->text(), "{\"data\":{\"now_time\":1}}");

    // The certificate names 127.0.0.1, so the same server under another name is refused.
    auto wrongName = trusting.get("https://localhost:" + std::to_string(server.port()) + "/");
    ASSERT_TRUE(finish(trusting, *wrongName));
    EXPECT_EQ(wrongName->result(), Result::ConnectionError);
}

TEST(HttpClient, SlowRequestDoesNotHoldUpOthers) {
    HttpTestServer server;
    for (int i = 0; i < 4; ++i)
        server.onGet("/r" + std::to_string(i), Reply{200, std::to_string(i)});
    server.delay("/r0", 1000ms);
    HttpClient client;

    std::vector<std::shared_ptr<HttpRequest>> requests;
    for (int i = 0; i < 4; ++i)
        requests.push_back(client.get(server.baseUrl() + "/r" + std::to_string(i)));
    EXPECT_EQ(client.inFlight(), 4u);
    for (int i = 1; i < 4; ++i) {
        ASSERT_TRUE(finish(client, *requests[i]));
        EXPECT_EQ(requests[i]->text(), std::to_string(i));
    }
    EXPECT_FALSE(requests[0]->isDone());
    ASSERT_TRUE(finish(client, *requests[0]));
    EXPECT_EQ(requests[0]->text(), "0");
    EXPECT_EQ(client.inFlight(), 0u);
}

}  // namespace
}  // namespace tavrin::net
