// Making a bundle's file present on this device: found in the cache or the app's folder, or
// downloaded into the cache and checked against its hash before it takes its final name.
#include <algorithm>

#include "engine/content/hash.h"
#include "engine/content/internal/core.h"
#include "engine/log/log.h"
#include "engine/net/net.h"

namespace tavrin::content::detail {

namespace {

bool hasFile(const fs::path& path, std::uint64_t size) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) && fs::file_size(path, ec) == size && !ec;
}

}  // namespace

std::uint64_t BundleFetch::bytesDone() const {
    if (state == State::Ready) return info.size;
    return request ? std::min<std::uint64_t>(request->downloadedBytes(), info.size) : 0;
}

std::shared_ptr<BundleFetch> Core::fetch(const BundleInfo& info) {
    if (auto it = fetches.find(info.hash); it != fetches.end()) return it->second;
    auto f = std::make_shared<BundleFetch>();
    f->info = info;
    const fs::path cached = cachedBundlePath(info);
    const fs::path shipped = settings.appFolder / info.fileName();
    if (hasFile(cached, info.size)) {
        f->state = BundleFetch::State::Ready;
        f->path = cached;
    } else if (!settings.appFolder.empty() && hasFile(shipped, info.size)) {
        f->state = BundleFetch::State::Ready;
        f->path = shipped;
    } else if (remoteUrl.empty()) {
        f->error = "bundle " + info.name +
                   " is neither in the app nor in the cache, and there is no remote content";
    } else {
        std::error_code ec;
        fs::create_directories(cached.parent_path(), ec);
        f->path = cached;
        f->downloadPath = cached;
        f->downloadPath += ".download";
        f->request = http.get(remoteUrl + info.fileName(), {.toFile = f->downloadPath});
        f->state = BundleFetch::State::Downloading;
        fetches[info.hash] = f;
    }
    return f;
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
    if (f.state != BundleFetch::State::Downloading) return false;
    if (!f.request->isDone() && f.request->downloadedBytes() > f.info.size) {
        f.oversized = true;
        f.request->abort();
    }
    if (!f.request->isDone()) return false;
    if (f.request->result() != net::Result::Success)
        return failFetch(
            f, "cannot download bundle " + f.info.name + ": " +
                   (f.oversized ? "the server sent more than the " + std::to_string(f.info.size) +
                                      " bytes the catalog lists"
                                : f.request->error()));
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(f.downloadPath, ec);
    if (ec || size != f.info.size)
        return failFetch(f, "bundle " + f.info.name + " arrived with " +
                                (ec ? "no file" : std::to_string(size) + " bytes") + ", not the " +
                                std::to_string(f.info.size) + " bytes the catalog lists");
    std::string actual;
    try {
        actual = sha256HexOfFile(f.downloadPath);
    } catch (const std::exception& e) {
        return failFetch(f, "cannot check bundle " + f.info.name + ": " + e.what());
    }
    if (actual != f.info.hash)
        return failFetch(f, "bundle " + f.info.name + " failed its hash check: expected " +
                                f.info.hash + ", got " + actual);
    fs::rename(f.downloadPath, f.path, ec);
    if (ec) return failFetch(f, "cannot store bundle " + f.info.name + ": " + ec.message());
    removeOtherVersions(f.info);
    f.state = BundleFetch::State::Ready;
    f.request.reset();
    return true;
}

}  // namespace tavrin::content::detail
