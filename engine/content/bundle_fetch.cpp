// Making a bundle's file present on this device: found in the cache or the app's folder, or
// downloaded into the cache and checked against its hash before it takes its final name.
#include <algorithm>

#include "engine/content/hash.h"
#include "engine/content/internal/core.h"
#include "engine/log/log.h"
#include "engine/net/net.h"

namespace tavrin::content::detail {

std::uint64_t BundleFetch::bytesDone() const {
    if (state == State::Ready) return info.size;
    return request ? std::min<std::uint64_t>(request->downloadedBytes(), info.size) : 0;
}

std::shared_ptr<BundleFetch> Core::fetch(const BundleInfo& info) {
    if (auto it = fetches.find(info.hash); it != fetches.end()) return it->second;
    auto f = std::make_shared<BundleFetch>();
    f->info = info;
    if (fs::path local = localBundle(info); !local.empty()) {
        f->state = BundleFetch::State::Ready;
        f->path = std::move(local);
    } else if (remoteUrl.empty()) {
        f->error = "bundle " + info.name +
                   " is neither in the app nor in the cache, and there is no remote content";
    } else {
        f->path = cachedBundlePath(info);
        std::error_code ec;
        fs::create_directories(f->path.parent_path(), ec);
        f->downloadPath = f->path;
        f->downloadPath += ".download";
        requestBundle(*f);
        fetches[info.hash] = f;
    }
    return f;
}

// Continues the partial file an earlier attempt left, if any; never takes more than the
// catalog lists.
void Core::requestBundle(BundleFetch& f) {
    f.request = http.get(remoteUrl + f.info.fileName(),
                         {.toFile = f.downloadPath, .resume = true, .maxBytes = f.info.size});
    f.state = BundleFetch::State::Downloading;
}

bool Core::failFetch(BundleFetch& f, std::string error) {
    f.state = BundleFetch::State::Failed;
    f.error = std::move(error);
    f.request.reset();
    std::error_code ignored;
    fs::remove(f.downloadPath, ignored);
    log::message(log::Kind::Error, "content: " + f.error);
    return true;
}

bool Core::advanceFetch(BundleFetch& f) {
    if (f.state != BundleFetch::State::Downloading || !f.request->isDone()) return false;
    if (f.request->result() != net::Result::Success)
        return failFetch(f, "cannot download bundle " + f.info.name + ": " + f.request->error());
    std::string fault;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(f.downloadPath, ec);
    if (ec || size != f.info.size) {
        fault = "bundle " + f.info.name + " arrived with " +
                (ec ? "no file" : std::to_string(size) + " bytes") + ", not the " +
                std::to_string(f.info.size) + " bytes the catalog lists";
    } else {
        try {
            const std::string actual = sha256HexOfFile(f.downloadPath);
            if (actual != f.info.hash)
                fault = "bundle " + f.info.name + " failed its hash check: expected " +
                        f.info.hash + ", got " + actual;
        } catch (const std::exception& e) {
            return failFetch(f, "cannot check bundle " + f.info.name + ": " + e.what());
        }
    }
    if (!fault.empty()) {
        // A continued download may have been built on a stale or damaged partial file: it
        // is thrown away and the bundle downloaded once more from its first byte.
        fs::remove(f.downloadPath, ec);
        if (f.request->resumedBytes() == 0 || f.restarted) return failFetch(f, std::move(fault));
        f.restarted = true;
        requestBundle(f);
        return true;
    }
    fs::rename(f.downloadPath, f.path, ec);
    if (ec) return failFetch(f, "cannot store bundle " + f.info.name + ": " + ec.message());
    f.state = BundleFetch::State::Ready;
    f.request.reset();
    return true;
}

}  // namespace tavrin::content::detail
