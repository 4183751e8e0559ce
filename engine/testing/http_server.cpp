/*
 * Runs an httplib server on a background thread and sends GET and POST requests through
 * State::answer, which looks up what the test configured for the path. The configuring methods,
 * the request log and the answers share one mutex; an answer copies its settings under the lock
 * and works from the copies afterwards. A delay is applied first, then a scripted failure, a
 * route, a folder file and at last 404. Destruction wakes waiting answers before it stops the
 * server and joins the thread.
 */
#include "engine/testing/http_server.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tavrin::test {

namespace {

// A scripted broken answer. Both kinds announce the whole body and send at most `sentBytes` of it;
// Truncate then closes the connection, while Stall holds it open first.
struct Failure {
    enum Kind { Truncate, Stall } kind;
    std::string body;
    std::size_t sentBytes;
};

// A self-signed certificate for 127.0.0.1 (as subject alternative name, which is what a
// verifying client checks) with a fresh P-256 key.
struct SelfSigned {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;

    SelfSigned() {
        key = EVP_EC_gen("P-256");
        cert = X509_new();
        if (!key || !cert) throw std::runtime_error("test server: cannot make a certificate");
        // X.509 versions count from zero, so 2 means version 3, the one that may carry extensions.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Valid from an hour ago until a day ahead, so a client whose clock runs slightly behind
        // still accepts it.
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer and subject are the same name, and the key signs its own certificate, which makes
        // it self-signed.
        X509_set_issuer_name(cert, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
        // The address entry is what a client compares with the host it connected to; CA:TRUE lets
        // the same certificate act as the trust root that vouches for it.
        for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                  std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
            if (!ext) throw std::runtime_error("test server: cannot make a certificate");
            // X509_add_ext stores a copy, so the extension made here still has to be freed.
            X509_add_ext(cert, ext, -1);
            X509_EXTENSION_free(ext);
        }
        // Signing comes last because the signature covers the fields and extensions set above.
        if (X509_sign(cert, key, EVP_sha256()) == 0)
            throw std::runtime_error("test server: cannot sign the certificate");
    }
    ~SelfSigned() {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
    // Writes the certificate without its private key. The file is closed before a failure is
    // thrown.
    void writePem(const std::filesystem::path& path) const {
        std::FILE* file = std::fopen(path.c_str(), "w");
        const bool ok = file && PEM_write_X509(file, cert) == 1;
        if (file) std::fclose(file);
        if (!ok) throw std::runtime_error("test server: cannot write " + path.string());
    }
};

// A body whose answer stops after `limit` bytes, counted from the first byte it sends (the
// start of the byte range when one was asked for); returning false closes the connection.
httplib::ContentProvider cutBody(std::string body, std::size_t limit) {
    // The lambda's captures are const when it runs, so the first offset is kept behind a pointer,
    // which copies of the provider share.
    auto start = std::make_shared<std::optional<std::size_t>>();
    return [body = std::move(body), limit, start](std::size_t offset, std::size_t length,
                                                  httplib::DataSink& sink) {
        // With limit 10 and a range starting at 100, the first call has sent 0 and writes up to 10
        // bytes; the next comes with offset 110, has sent 10 and ends the answer. A limit of 0
        // ends it before any byte, and a body no longer than the limit goes out whole.
        if (!*start) *start = offset;
        const std::size_t sent = offset - **start;
        if (sent >= limit) return false;
        sink.write(body.data() + offset, std::min(length, limit - sent));
        return true;
    };
}

// Looks for a path segment that is exactly "..": "/a/../b" and "/a/.." match, "/a..b" does not.
// Without a further slash `end` becomes the path's size, so the last segment is checked too and
// the loop then ends.
bool hasParentSegment(std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto end = std::min(path.find('/', start), path.size());
        if (path.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::string RecordedRequest::header(std::string_view name) const {
    auto lower = [](std::string_view s) {
        std::string out(s);
        // The lambda takes unsigned char because tolower is undefined for negative char values.
        std::transform(out.begin(), out.end(), out.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return out;
    };
    // With a repeated header the first one in recorded order wins.
    for (const auto& [key, value] : headers)
        if (lower(key) == lower(name)) return value;
    return {};
}

// What the test and the answering threads share. The mutex guards the fields from `stopping` down;
// `server` and `thread` are set up by the constructor and used without it.
struct HttpTestServer::State {
    std::unique_ptr<httplib::Server> server;
    std::thread thread;

    mutable std::mutex mutex;
    std::condition_variable stopped;
    bool stopping = false;
    std::map<std::pair<std::string, std::string>, Handler> routes;  // (method, path)
    // Failures, delays and cuts are keyed by path alone, so they apply whatever the method, unlike
    // routes.
    std::map<std::string, Failure> failures;
    std::map<std::string, std::chrono::milliseconds> delays;
    std::map<std::string, std::pair<std::size_t, int>> cuts;  // path -> (bytes, answers left)
    bool ignoreRanges = false;
    std::vector<std::pair<std::string, std::filesystem::path>> folders;
    std::vector<RecordedRequest> recorded;

    // Waits until `delay` passed or the server stops; true when stopping.
    bool waitFor(std::chrono::milliseconds delay) {
        std::unique_lock lock(mutex);
        // The wait releases the mutex, so other requests and the test carry on meanwhile. The
        // predicate covers spurious wake-ups and returns at once when stopping was set beforehand.
        return stopped.wait_for(lock, delay, [&] { return stopping; });
    }

    // Records the request, copies the settings for its path under the lock, then answers from
    // those copies. A setting changed in the meantime affects later requests, not this one.
    void answer(const httplib::Request& req, httplib::Response& res) {
        RecordedRequest record;
        record.method = req.method;
        record.path = req.path;
        // `path` comes without the query, so the raw query is cut from the target: "/a?x=1" gives
        // "x=1".
        if (auto q = req.target.find('?'); q != std::string::npos)
            record.query = req.target.substr(q + 1);
        record.body = req.body;
        record.headers.assign(req.headers.begin(), req.headers.end());
        record.params.assign(req.params.begin(), req.params.end());

        std::optional<Failure> failure;
        std::optional<std::chrono::milliseconds> delay;
        std::optional<std::size_t> cut;
        Handler handler;
        std::optional<std::filesystem::path> file;
        {
            std::lock_guard lock(mutex);
            // Recorded before any delay or failure, so a test can see a request whose answer is
            // still being held back.
            recorded.push_back(record);
            // The server applies the parsed ranges to whatever the answer holds, so ignoring
            // them means dropping them from its own (non-const) request object.
            if (ignoreRanges) const_cast<httplib::Request&>(req).ranges.clear();
            if (auto it = failures.find(req.path); it != failures.end()) failure = it->second;
            if (auto it = delays.find(req.path); it != delays.end()) delay = it->second;
            if (auto it = cuts.find(req.path); it != cuts.end()) {
                cut = it->second.first;
                // With two cuts left, the first request lowers the count to 1 and the second to 0,
                // which removes the entry; a third is answered in full.
                if (--it->second.second <= 0) cuts.erase(it);
            }
            if (auto it = routes.find({req.method, req.path}); it != routes.end())
                handler = it->second;
            if (req.method == "GET" && !hasParentSegment(req.path)) {
                for (const auto& [prefix, folder] : folders) {
                    // The longer-than test leaves out the bare prefix, which names the folder
                    // itself. With prefix "/files/", the path "/files/a/b.txt" maps to "a/b.txt"
                    // in the folder. The first matching folder in order of registration is taken,
                    // even if the file is missing there.
                    if (req.path.starts_with(prefix) && req.path.size() > prefix.size()) {
                        file = folder / req.path.substr(prefix.size());
                        break;
                    }
                }
            }
        }

        // Waits outside the lock. A delay that runs its course falls through to the normal answer,
        // so it can be combined with a failure, a route or a file.
        if (delay && waitFor(*delay)) {
            res.status = 503;
            return;
        }
        if (failure) {
            // The provider runs after this method has returned, so it holds its own copy of the
            // failure. `this` remains valid because the destructor joins the server thread before
            // the state goes.
            res.set_content_provider(
                failure->body.size(), "application/octet-stream",
                [this, failure = *failure](std::size_t offset, std::size_t,
                                           httplib::DataSink& sink) {
                    // A 100-byte body with sentBytes 30 announces 100 and sends 30. A byte range
                    // may start at a later offset: from 20 it sends 10 bytes, from 30 on none.
                    const auto sent = std::min(failure.sentBytes, failure.body.size());
                    if (offset < sent) sink.write(failure.body.data() + offset, sent - offset);
                    if (failure.kind == Failure::Stall) waitFor(std::chrono::hours(1));
                    return false;  // closes the connection before the announced length
                });
            return;
        }
        auto send = [&](std::string body, const std::string& contentType) {
            if (cut) {
                // The size is read in a statement of its own because the move in the call below
                // could otherwise empty the body first.
                const std::size_t length = body.size();
                res.set_content_provider(length, contentType, cutBody(std::move(body), *cut));
            } else {
                res.set_content(std::move(body), contentType);
            }
        };
        if (handler) {
            // Runs on a server thread without the lock, so a handler may call this object's
            // methods, but one used by parallel requests must guard its own data.
            Reply reply = handler(record);
            res.status = reply.status;
            send(std::move(reply.body), reply.contentType);
            return;
        }
        // Missing files and folders are not regular files and fall through to 404.
        if (file && std::filesystem::is_regular_file(*file)) {
            std::ifstream in(*file, std::ios::binary);
            std::ostringstream content;
            content << in.rdbuf();
            // The status is left for the server to choose: 200, or 206 for a byte range.
            send(content.str(), "application/octet-stream");
            return;
        }
        res.status = 404;
        res.set_content("not found", "text/plain");
    }
};

HttpTestServer::HttpTestServer(HttpServerOptions options) : state_(std::make_unique<State>()) {
    if (options.tls) {
        SelfSigned identity;
        std::random_device random;
        // The random number keeps test processes that run at the same time from sharing a
        // certificate file.
        certificate_ = std::filesystem::temp_directory_path() /
                       ("tavrin-test-server-" + std::to_string(random()) + ".pem");
        identity.writePem(certificate_);
        // The TLS context takes its own references to certificate and key, so `identity` may end
        // with this block.
        state_->server = std::make_unique<httplib::SSLServer>(identity.cert, identity.key);
    } else {
        state_->server = std::make_unique<httplib::Server>();
    }
    auto& server = *state_->server;
    if (!server.is_valid()) throw std::runtime_error("test server: cannot set up the server");
    // One request per connection, so stopping never waits for an idle keep-alive connection.
    server.set_keep_alive_max_count(1);
    auto answer = [state = state_.get()](const httplib::Request& req, httplib::Response& res) {
        state->answer(req, res);
    };
    // The pattern matches any path, which leaves the routing to State::answer.
    server.Get(".*", answer);
    server.Post(".*", answer);
    // Binding here rather than on the thread means the port is known on return and a failure
    // reaches the caller as an exception.
    port_ = server.bind_to_any_port("127.0.0.1");
    if (port_ < 0) throw std::runtime_error("test server: cannot bind to 127.0.0.1");
    state_->thread = std::thread([&server] { server.listen_after_bind(); });
    // stop() only takes effect once the accept loop runs, so do not return before it does.
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HttpTestServer::~HttpTestServer() {
    {
        // The flag is set under the lock; otherwise an answer that had just checked it could go to
        // sleep after the notification and miss it.
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    // Waiting answers are woken before the join, which would otherwise last as long as the longest
    // delay or stall.
    state_->stopped.notify_all();
    state_->server->stop();
    state_->thread.join();
    if (!certificate_.empty()) {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove(certificate_, ignored);
    }
}

std::string HttpTestServer::baseUrl() const {
    // The certificate path is set with tls alone, so it also decides the scheme.
    return (certificate_.empty() ? "http://127.0.0.1:" : "https://127.0.0.1:") +
           std::to_string(port_);
}

void HttpTestServer::serveFolder(std::string urlPrefix, std::filesystem::path folder) {
    // The closing slash makes the prefix end at a segment: "/files" does not match "/files2/a".
    if (!urlPrefix.ends_with('/')) urlPrefix += '/';
    std::lock_guard lock(state_->mutex);
    state_->folders.emplace_back(std::move(urlPrefix), std::move(folder));
}

void HttpTestServer::onGet(std::string path, Reply reply) {
    onGet(std::move(path), [reply](const RecordedRequest&) { return reply; });
}

void HttpTestServer::onGet(std::string path, Handler handler) {
    std::lock_guard lock(state_->mutex);
    // A second handler for the same method and path replaces the first.
    state_->routes[{"GET", std::move(path)}] = std::move(handler);
}

void HttpTestServer::onPost(std::string path, Reply reply) {
    onPost(std::move(path), [reply](const RecordedRequest&) { return reply; });
}

void HttpTestServer::onPost(std::string path, Handler handler) {
    std::lock_guard lock(state_->mutex);
    state_->routes[{"POST", std::move(path)}] = std::move(handler);
}

void HttpTestServer::truncate(std::string path, std::string body, std::size_t sentBytes) {
    std::lock_guard lock(state_->mutex);
    // Truncate and stall share one map, so the later call for a path replaces the earlier one.
    state_->failures[std::move(path)] = {Failure::Truncate, std::move(body), sentBytes};
}

void HttpTestServer::stall(std::string path, std::string body, std::size_t sentBytes) {
    std::lock_guard lock(state_->mutex);
    state_->failures[std::move(path)] = {Failure::Stall, std::move(body), sentBytes};
}

void HttpTestServer::delay(std::string path, std::chrono::milliseconds delay) {
    std::lock_guard lock(state_->mutex);
    state_->delays[std::move(path)] = delay;
}

void HttpTestServer::cutAfter(std::string path, std::size_t bytes, int times) {
    std::lock_guard lock(state_->mutex);
    state_->cuts[std::move(path)] = {bytes, times};
}

void HttpTestServer::ignoreRanges(bool ignore) {
    std::lock_guard lock(state_->mutex);
    state_->ignoreRanges = ignore;
}

// Returns a copy, as server threads may append to the log while the test reads it.
std::vector<RecordedRequest> HttpTestServer::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->recorded;
}

std::vector<RecordedRequest> HttpTestServer::requestsTo(std::string_view path) const {
    std::vector<RecordedRequest> matching;
    std::lock_guard lock(state_->mutex);
    // Compares the whole decoded path, so requests that differ only in their query all match.
    for (const auto& request : state_->recorded)
        if (request.path == path) matching.push_back(request);
    return matching;
}

}  // namespace tavrin::test
