/*
 * Runs HTTP GET and form POST requests side by side on one libcurl multi handle, storing each
 * answer in memory or in a file. start() sets up an easy handle and puts the request in the active
 * list; poll() then drives libcurl, whose callbacks judge the headers, store the body and update
 * progress. The callbacks merely record state and return, and complete() turns that state into an
 * outcome or a second attempt. A file download grows under a ".part" name and takes its final name
 * once it has succeeded. Progress depends on the caller invoking poll() repeatedly.
 */
#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <system_error>

#include "engine/net/net.h"

namespace tavrin::net {

namespace {

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not replaced again. An empty search text would match everywhere and loop forever, hence the
// early return.
void replaceAll(std::string& text, std::string_view what, std::string_view with) {
    if (what.empty()) return;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// Removes every trace of the URL's secret parts from a text that libcurl produced.
std::string scrub(std::string text, std::string_view url) {
    // The whole URL has to go first: once its query was replaced, the full URL would no longer
    // match and its user info would stay in the text.
    replaceAll(text, url, redactUrl(url));
    if (auto query = url.find_first_of("?#"); query != std::string_view::npos)
        replaceAll(text, url.substr(query + 1), "<redacted>");
    return text;
}

// The static local makes the global setup run once per process, and later calls get the same
// outcome, including a failure.
bool globalInit() {
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

}  // namespace

// Joins the fields in their given order, so {"q", "a b&c"} becomes "q=a+b%26c". Duplicate names
// are kept, and an empty value still gets its "=".
std::string encodeForm(const FormFields& fields) {
    // libcurl escapes every byte outside ALPHA / DIGIT / "-._~"; the form encoding then wants
    // "+" for a space. "%20" can only come from a space, since "%" itself becomes "%25".
    auto escape = [](const std::string& s) {
        std::string out;
        if (s.empty()) return out;
        char* escaped = curl_easy_escape(nullptr, s.data(), static_cast<int>(s.size()));
        if (!escaped) throw std::bad_alloc();
        out = escaped;
        // The escaped text belongs to libcurl's allocator, so it is copied into a string first and
        // then released with curl_free().
        curl_free(escaped);
        replaceAll(out, "%20", "+");
        return out;
    };
    std::string body;
    for (const auto& [name, value] : fields) {
        if (!body.empty()) body += '&';
        body += escape(name);
        body += '=';
        body += escape(value);
    }
    return body;
}

std::string redactUrl(std::string_view url) {
    url = url.substr(0, url.find_first_of("?#"));
    std::string out(url);
    const auto scheme = out.find("://");
    const auto authority = scheme == std::string::npos ? 0 : scheme + 3;
    const auto pathStart = out.find('/', authority);
    const auto at = out.rfind('@', pathStart == std::string::npos ? out.size() : pathStart);
    if (at != std::string::npos && at >= authority) out.erase(authority, at + 1 - authority);
    return out;
}

// The state a request needs only while it runs. HttpRequest::transfer_ owns it, and a null
// transfer_ means the request is over. libcurl holds pointers into this object, so it must stay at
// one address until the easy handle is cleaned up.
struct HttpRequest::Transfer {
    HttpClient::Impl* owner = nullptr;
    CURL* easy = nullptr;
    std::string method;
    std::string url;
    std::string postBody;
    std::uint64_t maxBytes = 0;
    bool resume = false;
    std::filesystem::path finalPath;
    std::filesystem::path partPath;
    std::FILE* file = nullptr;
    std::string fileError;
    // The offset asked for with a Range header; 0 asks for the whole body.
    std::uint64_t rangeFrom = 0;
    // The answer whose headers are arriving (a redirect or an interim answer comes first).
    long status = 0;
    std::optional<std::uint64_t> announcedLength;
    std::optional<std::uint64_t> rangeStart;
    // Whether the body of the current answer is the one to keep.
    bool keepBody = false;
    // The range answer does not continue the partial file: ask again for the whole body.
    bool restart = false;
    // Why the answer was refused (larger than allowed); empty otherwise.
    std::string refusal;
    char curlError[CURL_ERROR_SIZE] = {};

    std::string describe(std::string_view reason) const {
        return method + " " + redactUrl(url) + ": " + std::string(reason);
    }
    bool emptyPartFile() {
        // The flush comes first, or bytes still in the stdio buffer would land in the file after
        // it was cut. The stream was opened for appending whenever this is called, so the next
        // write starts at offset 0.
        if (std::fflush(file) == 0 && ::ftruncate(fileno(file), 0) == 0) return true;
        fileError = std::strerror(errno);
        return false;
    }
    // Closes the partial file, and removes it unless it is kept for a later resume; the
    // final path is never touched here.
    void closeFile(bool keepPart) {
        // Can be called again after the file is closed. commitFile() clears partPath on success,
        // which leaves nothing to remove here.
        if (file) std::fclose(file);
        file = nullptr;
        if (!partPath.empty() && !keepPart) {
            std::error_code ignored;
            std::filesystem::remove(partPath, ignored);
        }
    }
    // Flushes the partial file to disk and moves it over the final name.
    bool commitFile() {
        // The data must reach the disk before the rename; otherwise a crash could leave the final
        // name on an incomplete file.
        bool ok = std::fflush(file) == 0 && ::fsync(fileno(file)) == 0;
        if (!ok) fileError = std::strerror(errno);
        // fclose() stands first in the condition so that the stream is closed even after a failed
        // flush, while the first error message is kept.
        if (std::fclose(file) != 0 && ok) {
            ok = false;
            fileError = std::strerror(errno);
        }
        file = nullptr;
        if (!ok) {
            closeFile(false);
            return false;
        }
        std::error_code ec;
        // The partial file sits in the same directory as the final one, so this is a plain rename
        // that replaces an existing file in one step.
        std::filesystem::rename(partPath, finalPath, ec);
        if (ec) {
            fileError = ec.message();
            closeFile(false);
            return false;
        }
        partPath.clear();
        return true;
    }
};

namespace {

// Header names are case-insensitive, so onHeader() compares them in lower case.
std::string lowerCase(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char is required: std::tolower is undefined for negative values other
    // than EOF.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::optional<std::uint64_t> parseCount(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end == text.data()) return std::nullopt;
    return value;
}

// Also strips the line ending from a header line, which turns the blank line that closes the
// headers into an empty view.
std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// What get() and postForm() hand to start(). An empty toFile keeps the body in memory. The callers
// use designated initializers, so the order of the fields matters.
struct RequestSetup {
    std::string method;
    std::string postBody;
    std::filesystem::path toFile;
    bool resume = false;
    std::uint64_t maxBytes = 0;
    std::chrono::milliseconds timeout{0};
};

}  // namespace

// The shared pointers in active keep each running request alive for libcurl's raw pointers, even
// when the caller has dropped its own.
struct HttpClient::Impl {
    ClientOptions options;
    CURLM* multi = nullptr;
    std::vector<std::shared_ptr<HttpRequest>> active;

    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
        auto* request = static_cast<HttpRequest*>(user);
        auto& transfer = *request->transfer_;
        const std::size_t n = size * count;
        const std::string_view line = trim(std::string_view(data, n));
        // Each status line starts a new answer, so what the previous one announced is cleared.
        // With "HTTP/1.1 206 Partial Content" the three characters after the first space give 206.
        if (line.starts_with("HTTP/")) {
            const auto space = line.find(' ');
            const auto code = parseCount(
                space == std::string_view::npos ? std::string_view() : line.substr(space + 1, 3));
            transfer.status = code ? static_cast<long>(*code) : 0;
            transfer.announcedLength.reset();
            transfer.rangeStart.reset();
            transfer.keepBody = false;
            return n;
        }
        // Returning a count other than n makes libcurl end the transfer with a write error;
        // complete() then finds the reason in the transfer's fields.
        if (line.empty()) return headersEnded(*request) ? n : 0;
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) return n;
        const std::string name = lowerCase(trim(line.substr(0, colon)));
        const std::string_view value = trim(line.substr(colon + 1));
        if (name == "content-length") {
            // An unreadable length counts as unknown, which leaves the limit to the running check
            // in onWrite().
            transfer.announcedLength = parseCount(value);
        } else if (name == "content-range" && value.starts_with("bytes ")) {
            // The text after "bytes " begins with the first offset, so "bytes 500-999/1000" yields
            // 500.
            transfer.rangeStart = parseCount(value.substr(6));
        }
        return n;
    }

    // Decides what becomes of the answer's body once its headers are in; false stops the
    // transfer (a refused size, or a range answer that calls for a fresh request).
    static bool headersEnded(HttpRequest& request) {
        // Both restart cases need a rangeFrom above 0, and restartFromZero() sets it to 0, so a
        // request is restarted once at most.
        auto& transfer = *request.transfer_;
        const long status = transfer.status;
        if (status < 200) return true;  // an interim answer; the real one follows
        if (status >= 300) {
            // A redirect's or an error's body is never part of a downloaded file.
            transfer.keepBody = !transfer.file;
            // Status 416 means the server cannot serve the range, for example because the partial
            // file is already as long as the resource.
            if (transfer.rangeFrom > 0 && status == 416) {
                transfer.restart = true;
                return false;
            }
            return true;
        }
        std::uint64_t kept = 0;
        if (transfer.rangeFrom > 0) {
            if (status == 206) {
                // The bytes are appended blindly, so the answer has to begin exactly where the
                // partial file ends. A missing or unreadable Content-Range compares unequal as
                // well.
                if (transfer.rangeStart != transfer.rangeFrom) {
                    transfer.restart = true;
                    return false;
                }
                kept = transfer.rangeFrom;
            } else if (!transfer.emptyPartFile()) {
                return false;  // the whole body follows and replaces the partial file
            }
        }
        // For a 206 the announced length covers just the remaining part. With 600 bytes kept, 500
        // announced and 1000 allowed, the total of 1100 is refused before any body byte is stored.
        const std::uint64_t total = kept + transfer.announcedLength.value_or(0);
        if (transfer.announcedLength && total > transfer.maxBytes) {
            transfer.refusal = "the answer announces " + std::to_string(total) +
                               " bytes, more than the " + std::to_string(transfer.maxBytes) +
                               " bytes allowed";
            return false;
        }
        request.downloaded_ = kept;
        request.resumed_ = kept;
        transfer.keepBody = true;
        return true;
    }

    static std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* user) {
        auto* request = static_cast<HttpRequest*>(user);
        auto& transfer = *request->transfer_;
        const std::size_t n = size * count;
        // Reporting the bytes as taken lets the transfer go on while the unwanted body is dropped.
        if (!transfer.keepBody) return n;
        // Needed even after the header check, since the length may be unannounced. A chunk is
        // refused whole: with 1000 allowed and 900 stored, a chunk of 200 is not written, while
        // one of 100 still fits.
        if (request->downloaded_ + n > transfer.maxBytes) {
            transfer.refusal = "the answer is larger than the " +
                               std::to_string(transfer.maxBytes) + " bytes allowed";
            return 0;  // makes libcurl stop with a write error
        }
        if (transfer.file) {
            if (std::fwrite(data, 1, n, transfer.file) != n) {
                transfer.fileError = std::strerror(errno);
                return 0;
            }
        } else {
            request->body_.append(data, n);
        }
        request->downloaded_ += n;
        return n;
    }

    static int onProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
        auto* request = static_cast<HttpRequest*>(user);
        // The total is 0 while the length is unknown, and progress then stays as it is. With 300
        // bytes kept, 200 of 700 received gives 500 / 1000 = 0.5.
        if (total > 0) {
            // A resumed download counts the part it kept.
            const auto kept = static_cast<double>(request->resumed_);
            const float fraction = static_cast<float>(std::min(
                1.0, (kept + static_cast<double>(now)) / (kept + static_cast<double>(total))));
            // Taking the maximum keeps the value from falling back when a redirect or a restart
            // begins a new answer.
            request->progress_ = std::max(request->progress_, fraction);
        }
        return 0;
    }

    // Hands back a request even when it cannot start; such a request already carries its result
    // and error and does not enter the active list.
    std::shared_ptr<HttpRequest> start(std::string_view url, RequestSetup setup) {
        std::shared_ptr<HttpRequest> request(new HttpRequest());
        auto transfer = std::make_unique<HttpRequest::Transfer>();
        transfer->owner = this;
        transfer->method = std::move(setup.method);
        transfer->url = std::string(url);
        transfer->postBody = std::move(setup.postBody);
        transfer->maxBytes = setup.maxBytes;

        // Usable only until transfer is moved into the request, because describe() reads from it.
        auto failNow = [&](Result result, std::string_view reason) {
            request->result_ = result;
            request->error_ = transfer->describe(reason);
            return request;
        };
        if (!multi) return failNow(Result::ConnectionError, "HTTP client could not start");
        // libcurl takes the URL as a C string and would silently stop at the NUL.
        if (url.find('\0') != std::string_view::npos)
            return failNow(Result::ConnectionError, "URL contains a NUL byte");

        if (!setup.toFile.empty()) {
            transfer->finalPath = setup.toFile;
            transfer->partPath = setup.toFile;
            transfer->partPath += ".part";
            transfer->resume = setup.resume;
            if (setup.resume) {
                std::error_code ec;
                const std::uintmax_t kept = std::filesystem::file_size(transfer->partPath, ec);
                // With 1000 bytes allowed, a partial file of 400 is continued from offset 400,
                // while one of 1000 leaves no room for more and is started afresh.
                if (!ec && kept > 0 && kept < setup.maxBytes) transfer->rangeFrom = kept;
            }
            // Appending keeps what an earlier attempt received; a fresh start empties it.
            transfer->file =
                std::fopen(transfer->partPath.c_str(), transfer->rangeFrom > 0 ? "ab" : "wb");
            if (!transfer->file) {
                const std::string reason =
                    "cannot write " + transfer->partPath.string() + ": " + std::strerror(errno);
                transfer->partPath.clear();
                return failNow(Result::DataProcessingError, reason);
            }
        }

        CURL* easy = curl_easy_init();
        if (!easy) {
            transfer->closeFile(transfer->resume);
            return failNow(Result::ConnectionError, "HTTP client could not start");
        }
        transfer->easy = easy;
        curl_easy_setopt(easy, CURLOPT_URL, transfer->url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // Keeps a redirect from leading to another scheme, such as file.
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
        // Stops libcurl from using signals for its timeouts, which would affect the whole process.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options.caBundle.empty())
            curl_easy_setopt(easy, CURLOPT_CAINFO, options.caBundle.c_str());
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(options.connectTimeout.count()));
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(setup.timeout.count()));
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedBytesPerSecond);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                         static_cast<long>(options.lowSpeedWindow.count()));
        if (transfer->rangeFrom > 0)
            curl_easy_setopt(easy, CURLOPT_RANGE,
                             (std::to_string(transfer->rangeFrom) + "-").c_str());
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->curlError);
        // A proxy's answer to CONNECT is not the server's answer: keep it from onHeader.
        curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, request.get());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::onWrite);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, request.get());
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Impl::onProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, request.get());
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, request.get());
        if (transfer->method == "POST") {
            // libcurl does not copy this buffer, so postBody must stay unchanged until the handle
            // is cleaned up. The explicit size also covers an empty form.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->postBody.c_str());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(transfer->postBody.size()));
        }

        // The callbacks and finish() reach the state through the request, so it has to be in place
        // before the handle is added. Moving the unique_ptr leaves the Transfer at the same
        // address.
        request->transfer_ = std::move(transfer);
        if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
            finish(*request, Result::ConnectionError, "HTTP client could not start");
            return request;
        }
        active.push_back(request);
        return request;
    }

    // Ends a request: releases its libcurl handle and partial file and sets the outcome. A
    // resumable download keeps its partial file when the answer was merely cut short or
    // refused by the server, not when it was too large or could not be stored.
    void finish(HttpRequest& request, Result result, std::string_view reason) {
        // Needs a live transfer_, and leaves the active list to the caller. The handle goes first,
        // so libcurl no longer refers to the file or the buffers when they are released.
        auto& transfer = *request.transfer_;
        curl_multi_remove_handle(multi, transfer.easy);
        curl_easy_cleanup(transfer.easy);
        transfer.closeFile(transfer.resume &&
                           (result == Result::ConnectionError || result == Result::ProtocolError));
        request.result_ = result;
        if (result == Result::Success) {
            request.progress_ = 1.0f;
        } else {
            request.error_ = transfer.describe(reason);
        }
        // Must come last, since reason may be a view into the transfer itself, as with its refusal
        // text.
        request.transfer_.reset();
    }

    // Asks again for the whole body, into the emptied partial file. False when that fails.
    bool restartFromZero(HttpRequest& request) {
        auto& transfer = *request.transfer_;
        // A handle has to leave the multi handle before it can be added for another run; its other
        // options, including the callbacks, stay set.
        curl_multi_remove_handle(multi, transfer.easy);
        if (!transfer.emptyPartFile()) return false;
        transfer.restart = false;
        transfer.rangeFrom = 0;
        transfer.status = 0;
        transfer.keepBody = false;
        transfer.curlError[0] = '\0';
        request.downloaded_ = 0;
        request.resumed_ = 0;
        // A null range removes the header, so the server sends the whole body.
        curl_easy_setopt(transfer.easy, CURLOPT_RANGE, nullptr);
        return curl_multi_add_handle(multi, transfer.easy) == CURLM_OK;
    }

    // Handles a finished transfer; false when the request goes on (started again).
    bool complete(HttpRequest& request, CURLcode code) {
        auto& transfer = *request.transfer_;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &request.responseCode_);
        const long status = request.responseCode_;
        // The flags are checked before the libcurl code because a stop requested by a callback
        // also arrives as an error, and its real cause would be lost. A restart is not an outcome,
        // so it comes first.
        if (transfer.restart) {
            if (restartFromZero(request)) return false;
            finish(request, Result::DataProcessingError,
                   "cannot start the download again: " + transfer.fileError);
        } else if (!transfer.refusal.empty()) {
            finish(request, Result::DataProcessingError, transfer.refusal);
        } else if (code == CURLE_WRITE_ERROR && !transfer.fileError.empty()) {
            finish(request, Result::DataProcessingError,
                   "cannot write file: " + transfer.fileError);
        } else if (code != CURLE_OK) {
            const std::string reason =
                transfer.curlError[0] ? std::string(transfer.curlError) : curl_easy_strerror(code);
            // libcurl's message may quote the URL, so it is scrubbed before it reaches the caller.
            finish(request, Result::ConnectionError, scrub(reason, transfer.url));
        } else if (status >= 400 || (transfer.file && (status < 200 || status >= 300))) {
            finish(request, Result::ProtocolError, "HTTP status " + std::to_string(status));
        } else if (transfer.file && !transfer.commitFile()) {
            finish(request, Result::DataProcessingError,
                   "cannot store " + transfer.finalPath.string() + ": " + transfer.fileError);
        } else {
            finish(request, Result::Success, {});
        }
        return true;
    }

    // May destroy the request by dropping the last reference to it, so callers must not use it
    // afterwards.
    void forget(const HttpRequest& request) {
        std::erase_if(active, [&](const auto& r) { return r.get() == &request; });
    }
};

HttpRequest::HttpRequest() = default;
// Defined here because destroying the owned Transfer needs its complete type.
HttpRequest::~HttpRequest() = default;

// Does nothing on a finished request, whose result stays as it was. forget() comes last because it
// may release this very object.
void HttpRequest::abort() {
    if (!transfer_) return;
    auto* owner = transfer_->owner;
    owner->finish(*this, Result::ConnectionError, "aborted");
    owner->forget(*this);
}

HttpClient::HttpClient(ClientOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    // If either step fails, multi stays null: start() then fails each request and poll() returns
    // at once.
    if (globalInit()) impl_->multi = curl_multi_init();
}

HttpClient::~HttpClient() {
    // finish() is used rather than abort(), which would erase from the list during the loop. It
    // also resets transfer_, so a request that outlives the client keeps no pointer to it.
    for (auto& request : impl_->active) impl_->finish(*request, Result::ConnectionError, "aborted");
    impl_->active.clear();
    if (impl_->multi) curl_multi_cleanup(impl_->multi);
}

// A limit or timeout missing from the options falls back to the client's own setting.
std::shared_ptr<HttpRequest> HttpClient::get(std::string_view url, GetOptions options) {
    return impl_->start(url, {.method = "GET",
                              .toFile = std::move(options.toFile),
                              .resume = options.resume,
                              .maxBytes = options.maxBytes.value_or(impl_->options.maxBodyBytes),
                              .timeout = options.timeout.value_or(impl_->options.requestTimeout)});
}

// No toFile is given, so the answer goes to memory.
std::shared_ptr<HttpRequest> HttpClient::postForm(std::string_view url, const FormFields& fields,
                                                  PostOptions options) {
    return impl_->start(url, {.method = "POST",
                              .postBody = encodeForm(fields),
                              .maxBytes = options.maxBytes,
                              .timeout = options.timeout});
}

// Does not wait for the network: it handles what is ready and returns. The callbacks run inside
// curl_multi_perform(), on the calling thread.
void HttpClient::poll() {
    if (!impl_->multi || impl_->active.empty()) return;
    int running = 0;
    curl_multi_perform(impl_->multi, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(impl_->multi, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        HttpRequest* request = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &request);
        // Copied before complete() runs, because removing the handle invalidates the message.
        const CURLcode code = message->data.result;
        // A restarted request stays in the list, and the next poll() carries it on.
        if (impl_->complete(*request, code)) impl_->forget(*request);
    }
}

std::size_t HttpClient::inFlight() const {
    return impl_->active.size();
}

}  // namespace tavrin::net
