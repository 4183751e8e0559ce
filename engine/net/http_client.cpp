#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>

#include "engine/net/net.h"

namespace tavrin::net {

namespace {

void replaceAll(std::string& text, std::string_view what, std::string_view with) {
    if (what.empty()) return;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// Removes every trace of the URL's secret parts from a text that libcurl produced.
std::string scrub(std::string text, std::string_view url) {
    replaceAll(text, url, redactUrl(url));
    if (auto query = url.find_first_of("?#"); query != std::string_view::npos)
        replaceAll(text, url.substr(query + 1), "<redacted>");
    return text;
}

bool globalInit() {
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

}  // namespace

std::string encodeForm(const FormFields& fields) {
    // libcurl escapes every byte outside ALPHA / DIGIT / "-._~"; the form encoding then wants
    // "+" for a space. "%20" can only come from a space, since "%" itself becomes "%25".
    auto escape = [](const std::string& s) {
        std::string out;
        if (s.empty()) return out;
        char* escaped = curl_easy_escape(nullptr, s.data(), static_cast<int>(s.size()));
        if (!escaped) throw std::bad_alloc();
        out = escaped;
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

struct HttpRequest::Transfer {
    HttpClient::Impl* owner = nullptr;
    CURL* easy = nullptr;
    std::string method;
    std::string url;
    std::string postBody;
    std::filesystem::path finalPath;
    std::filesystem::path partPath;
    std::FILE* file = nullptr;
    std::string fileError;
    char curlError[CURL_ERROR_SIZE] = {};

    std::string describe(std::string_view reason) const {
        return method + " " + redactUrl(url) + ": " + std::string(reason);
    }
    // Closes and removes the partial file; the final path is never touched here.
    void discardFile() {
        if (file) std::fclose(file);
        file = nullptr;
        if (!partPath.empty()) {
            std::error_code ignored;
            std::filesystem::remove(partPath, ignored);
        }
    }
    // Flushes the partial file to disk and moves it over the final name.
    bool commitFile() {
        bool ok = std::fflush(file) == 0 && ::fsync(fileno(file)) == 0;
        if (!ok) fileError = std::strerror(errno);
        if (std::fclose(file) != 0 && ok) {
            ok = false;
            fileError = std::strerror(errno);
        }
        file = nullptr;
        if (!ok) {
            discardFile();
            return false;
        }
        std::error_code ec;
        std::filesystem::rename(partPath, finalPath, ec);
        if (ec) {
            fileError = ec.message();
            discardFile();
            return false;
        }
        partPath.clear();
        return true;
    }
};

struct HttpClient::Impl {
    ClientOptions options;
    CURLM* multi = nullptr;
    std::vector<std::shared_ptr<HttpRequest>> active;

    static std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* user) {
        auto* request = static_cast<HttpRequest*>(user);
        auto& transfer = *request->transfer_;
        const std::size_t n = size * count;
        if (transfer.file) {
            if (std::fwrite(data, 1, n, transfer.file) != n) {
                transfer.fileError = std::strerror(errno);
                return 0;  // makes libcurl stop with a write error
            }
        } else {
            request->body_.append(data, n);
        }
        request->downloaded_ += n;
        return n;
    }

    static int onProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
        auto* request = static_cast<HttpRequest*>(user);
        if (total > 0) {
            const float fraction = std::min(1.0f, static_cast<float>(now) / total);
            request->progress_ = std::max(request->progress_, fraction);
        }
        return 0;
    }

    std::shared_ptr<HttpRequest> start(std::string method, std::string_view url,
                                       std::string postBody, const std::filesystem::path& toFile) {
        std::shared_ptr<HttpRequest> request(new HttpRequest());
        auto transfer = std::make_unique<HttpRequest::Transfer>();
        transfer->owner = this;
        transfer->method = std::move(method);
        transfer->url = std::string(url);
        transfer->postBody = std::move(postBody);

        auto failNow = [&](Result result, std::string_view reason) {
            request->result_ = result;
            request->error_ = transfer->describe(reason);
            return request;
        };
        if (!multi) return failNow(Result::ConnectionError, "HTTP client could not start");
        if (url.find('\0') != std::string_view::npos)
            return failNow(Result::ConnectionError, "URL contains a NUL byte");

        if (!toFile.empty()) {
            transfer->finalPath = toFile;
            transfer->partPath = toFile;
            transfer->partPath += ".part";
            transfer->file = std::fopen(transfer->partPath.c_str(), "wb");
            if (!transfer->file) {
                const std::string reason =
                    "cannot write " + transfer->partPath.string() + ": " + std::strerror(errno);
                transfer->partPath.clear();
                return failNow(Result::DataProcessingError, reason);
            }
        }

        CURL* easy = curl_easy_init();
        if (!easy) {
            transfer->discardFile();
            return failNow(Result::ConnectionError, "HTTP client could not start");
        }
        transfer->easy = easy;
        curl_easy_setopt(easy, CURLOPT_URL, transfer->url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options.caBundle.empty())
            curl_easy_setopt(easy, CURLOPT_CAINFO, options.caBundle.c_str());
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(options.connectTimeout.count()));
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedBytesPerSecond);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                         static_cast<long>(options.lowSpeedWindow.count()));
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->curlError);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::onWrite);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, request.get());
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Impl::onProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, request.get());
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, request.get());
        if (transfer->method == "POST") {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->postBody.c_str());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(transfer->postBody.size()));
        }

        request->transfer_ = std::move(transfer);
        if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
            finish(*request, Result::ConnectionError, "HTTP client could not start");
            return request;
        }
        active.push_back(request);
        return request;
    }

    // Ends a request: releases its libcurl handle and partial file and sets the outcome.
    void finish(HttpRequest& request, Result result, std::string_view reason) {
        auto& transfer = *request.transfer_;
        curl_multi_remove_handle(multi, transfer.easy);
        curl_easy_cleanup(transfer.easy);
        transfer.discardFile();
        request.result_ = result;
        if (result == Result::Success) {
            request.progress_ = 1.0f;
        } else {
            request.error_ = transfer.describe(reason);
        }
        request.transfer_.reset();
    }

    void complete(HttpRequest& request, CURLcode code) {
        auto& transfer = *request.transfer_;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &request.responseCode_);
        if (code == CURLE_WRITE_ERROR && !transfer.fileError.empty()) {
            finish(request, Result::DataProcessingError,
                   "cannot write file: " + transfer.fileError);
        } else if (code != CURLE_OK) {
            const std::string reason =
                transfer.curlError[0] ? std::string(transfer.curlError) : curl_easy_strerror(code);
            finish(request, Result::ConnectionError, scrub(reason, transfer.url));
        } else if (request.responseCode_ >= 400) {
            finish(request, Result::ProtocolError,
                   "HTTP status " + std::to_string(request.responseCode_));
        } else if (transfer.file && !transfer.commitFile()) {
            finish(request, Result::DataProcessingError,
                   "cannot store " + transfer.finalPath.string() + ": " + transfer.fileError);
        } else {
            finish(request, Result::Success, {});
        }
    }

    void forget(const HttpRequest& request) {
        std::erase_if(active, [&](const auto& r) { return r.get() == &request; });
    }
};

HttpRequest::HttpRequest() = default;
HttpRequest::~HttpRequest() = default;

void HttpRequest::abort() {
    if (!transfer_) return;
    auto* owner = transfer_->owner;
    owner->finish(*this, Result::ConnectionError, "aborted");
    owner->forget(*this);
}

HttpClient::HttpClient(ClientOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    if (globalInit()) impl_->multi = curl_multi_init();
}

HttpClient::~HttpClient() {
    for (auto& request : impl_->active) impl_->finish(*request, Result::ConnectionError, "aborted");
    impl_->active.clear();
    if (impl_->multi) curl_multi_cleanup(impl_->multi);
}

std::shared_ptr<HttpRequest> HttpClient::get(std::string_view url, GetOptions options) {
    return impl_->start("GET", url, {}, options.toFile);
}

std::shared_ptr<HttpRequest> HttpClient::postForm(std::string_view url, const FormFields& fields) {
    return impl_->start("POST", url, encodeForm(fields), {});
}

void HttpClient::poll() {
    if (!impl_->multi || impl_->active.empty()) return;
    int running = 0;
    curl_multi_perform(impl_->multi, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(impl_->multi, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        HttpRequest* request = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &request);
        const CURLcode code = message->data.result;
        impl_->complete(*request, code);
        impl_->forget(*request);
    }
}

std::size_t HttpClient::inFlight() const {
    return impl_->active.size();
}

}  // namespace tavrin::net
