#pragma once
// A real HTTP(S) server on 127.0.0.1 and a free port, for tests of everything that talks to a
// server. It answers from its own thread; routes, failure modes and the record of received
// requests are guarded by a lock, so tests may change routes while clients are connected.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrin::test {

struct RecordedRequest {
    std::string method;
    std::string path;   // decoded, without the query
    std::string query;  // raw, as sent, without "?"
    std::string body;   // raw, as sent
    std::vector<std::pair<std::string, std::string>> headers;
    // Decoded query and form fields as the server's parser saw them (sorted by name).
    std::vector<std::pair<std::string, std::string>> params;

    // The value of a header (name compared case-insensitively), empty when absent.
    std::string header(std::string_view name) const;
};

struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain";
};

using Handler = std::function<Reply(const RecordedRequest&)>;

struct HttpServerOptions {
    // Serve HTTPS with a freshly made self-signed certificate for 127.0.0.1.
    bool tls = false;
};

class HttpTestServer {
public:
    explicit HttpTestServer(HttpServerOptions options = {});
    // Ends stalled and delayed answers, stops the server and joins its thread.
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" ("https://" with tls), without a trailing slash.
    std::string baseUrl() const;
    // PEM file of the self-signed certificate (tls only): a client trusts the server with it.
    const std::filesystem::path& certificate() const { return certificate_; }

    // Files under `folder` answer GET `urlPrefix` + relative path, with byte ranges.
    void serveFolder(std::string urlPrefix, std::filesystem::path folder);
    void onGet(std::string path, Reply reply);
    void onGet(std::string path, Handler handler);
    void onPost(std::string path, Reply reply);
    void onPost(std::string path, Handler handler);

    // Failure modes for any method on `path`, checked before the routes:
    // announce `body`'s full length, send its first `sentBytes` and close the connection;
    void truncate(std::string path, std::string body, std::size_t sentBytes);
    // send the first `sentBytes` of `body` and then nothing until the server stops;
    void stall(std::string path, std::string body, std::size_t sentBytes);
    // hold every answer back by `delay` (cut short when the server stops).
    void delay(std::string path, std::chrono::milliseconds delay);

    // The next `times` answers on `path` (a file or a route, after any byte range) announce
    // their full length, send only the first `bytes` of their body and close the connection.
    void cutAfter(std::string path, std::size_t bytes, int times = 1);
    // While set, Range headers are ignored: files and routes answer 200 with the whole body,
    // as a server without byte ranges does.
    void ignoreRanges(bool ignore = true);

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requestsTo(std::string_view path) const;

private:
    struct State;
    std::unique_ptr<State> state_;
    int port_ = -1;
    std::filesystem::path certificate_;
};

}  // namespace tavrin::test
