#pragma once
// HTTP client over libcurl's multi interface, driven from the main thread.
//
// `HttpClient::poll()` advances every transfer without blocking and is called once per
// frame; requests are shared handles that frame tasks wait on (`isDone()`). Peers and host
// names are verified against the system CA bundle. A request URL's query string may carry
// credentials, so no text this module produces (error texts) ever contains it.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrin::net {

enum class Result {
    InProgress,
    Success,
    ConnectionError,      // no answer: refused, unresolved, TLS failure, timeout, cut off, aborted
    ProtocolError,        // the server answered with HTTP status >= 400
    DataProcessingError,  // the answer could not be taken: larger than allowed, or not stored
};

// Ordered (name, value) pairs of a URL-encoded form.
using FormFields = std::vector<std::pair<std::string, std::string>>;

// application/x-www-form-urlencoded body: "name=value&..." in the given order; bytes other
// than ALPHA / DIGIT / "-._~" are percent-encoded (upper-case hex), a space becomes "+".
std::string encodeForm(const FormFields& fields);

// The URL without its user information, query and fragment: safe to log.
std::string redactUrl(std::string_view url);

struct ClientOptions {
    // Giving up on a server that does not accept the connection.
    std::chrono::milliseconds connectTimeout{15000};
    // A transfer slower than `lowSpeedBytesPerSecond` for `lowSpeedWindow` is aborted, so a
    // server that stops sending, or sends a trickle, ends the request. The window has
    // whole-second resolution.
    long lowSpeedBytesPerSecond = 1024;
    std::chrono::seconds lowSpeedWindow{15};
    // Bound and overall deadline of a GET that sets none of its own.
    std::uint64_t maxBodyBytes = 64ull << 20;
    std::chrono::milliseconds requestTimeout{std::chrono::minutes(10)};
    // PEM file of trusted certificate authorities; empty uses the system bundle.
    std::filesystem::path caBundle;
};

struct GetOptions {
    // When set, the body is streamed to "<toFile>.part" and renamed to `toFile` only when the
    // request succeeds; `toFile` is never touched otherwise. The body is not kept in memory.
    std::filesystem::path toFile;
    // With `toFile`: a failed or interrupted request keeps "<toFile>.part", and a request
    // that finds one asks only for the rest ("Range: bytes=N-"). The rest is appended when
    // the server answers 206 from exactly that offset; a 200 (the whole file) replaces the
    // partial file, and any other range answer makes the request start again from zero.
    // Without `resume` a partial file is removed whenever the request fails.
    bool resume = false;
    // The largest body accepted, in bytes (for a resumed download, the whole file). A longer
    // answer, or one whose Content-Length announces more, ends as a DataProcessingError.
    // Unset: the client's `maxBodyBytes`.
    std::optional<std::uint64_t> maxBytes;
    // Overall deadline from the start of the transfer. Unset: the client's `requestTimeout`.
    std::optional<std::chrono::milliseconds> timeout;
};

// A form post is a call to a service whose answer is short.
struct PostOptions {
    std::uint64_t maxBytes = 64 << 10;
    std::chrono::milliseconds timeout{30000};
};

class HttpClient;

class HttpRequest {
public:
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    bool isDone() const { return result_ != Result::InProgress; }
    Result result() const { return result_; }
    // HTTP status of the answer, 0 when none arrived.
    long responseCode() const { return responseCode_; }
    // Empty on success; otherwise a readable reason naming the redacted URL.
    const std::string& error() const { return error_; }
    // The body received so far (empty when streamed to a file).
    const std::string& text() const { return body_; }
    std::span<const std::byte> bytes() const { return std::as_bytes(std::span(body_)); }
    // 0..1, never decreasing; 1 once the request succeeded. Stays 0 while the size is unknown.
    float downloadProgress() const { return progress_; }
    // Bytes of the body so far; for a resumed download, the kept part included.
    std::uint64_t downloadedBytes() const { return downloaded_; }
    // Bytes that a resumed download kept from an earlier attempt (0 when it started afresh).
    std::uint64_t resumedBytes() const { return resumed_; }

    // Stops the transfer; the request ends as a ConnectionError. No effect once done.
    void abort();

private:
    friend class HttpClient;
    struct Transfer;  // the libcurl side, alive while the request is in flight
    HttpRequest();

    Result result_ = Result::InProgress;
    long responseCode_ = 0;
    std::string error_;
    std::string body_;
    float progress_ = 0.0f;
    std::uint64_t downloaded_ = 0;
    std::uint64_t resumed_ = 0;
    std::unique_ptr<Transfer> transfer_;
};

class HttpClient {
public:
    explicit HttpClient(ClientOptions options = {});
    // Aborts whatever is still in flight.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Requests start on the next poll(). A request that cannot even be set up (bad file path)
    // is returned already done with its error.
    std::shared_ptr<HttpRequest> get(std::string_view url, GetOptions options = {});
    std::shared_ptr<HttpRequest> postForm(std::string_view url, const FormFields& fields,
                                          PostOptions options = {});

    // Advances all transfers without waiting and completes the finished ones.
    void poll();
    std::size_t inFlight() const;

private:
    friend class HttpRequest;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tavrin::net
