// The cache folder of downloaded catalogs and bundles, and the hash check every bundle passes
// before it is used.
#include <set>

#include "engine/content/hash.h"
#include "engine/content/internal/core.h"
#include "engine/log/log.h"
#include "engine/storage/storage.h"

namespace tavrin::content::detail {

fs::path Core::cachedCatalogPath(std::string_view id) const {
    return cacheFolder / "catalogs" / catalogFileName(id);
}

fs::path Core::cachedBundlePath(const BundleInfo& info) const {
    return cacheFolder / "bundles" / info.name / (info.hash + ".bundle");
}

void Core::removeStaleDownloads() const {
    if (!fetches.empty()) return;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(cacheFolder / "bundles", ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string file = it->path().filename().string();
        if (file.ends_with(".download") || file.ends_with(".part")) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

void Core::removeOtherVersions(const BundleInfo& info) const {
    std::set<std::string> listed;
    for (const auto& catalog : catalogs)
        if (auto it = catalog->bundles.find(info.name); it != catalog->bundles.end())
            listed.insert(it->second.hash);
    listed.insert(info.hash);
    std::error_code ec;
    for (fs::directory_iterator it(cacheFolder / "bundles" / info.name, ec), end; !ec && it != end;
         it.increment(ec)) {
        const fs::path& file = it->path();
        if (file.extension() == ".bundle" && !listed.count(file.stem().string())) {
            std::error_code ignored;
            fs::remove(file, ignored);
        }
    }
}

std::shared_ptr<const LoadedBundle> Core::openBundle(const BundleFetch& f, std::string& error) {
    const bool cached = f.path == cachedBundlePath(f.info);
    auto reject = [&](std::string reason) -> std::shared_ptr<const LoadedBundle> {
        error = "bundle " + f.info.name + " (" + f.path.string() + ") " + reason;
        log::message(log::Kind::Error, "content: " + error);
        std::error_code ignored;
        if (cached) fs::remove(f.path, ignored);  // the next load downloads it again
        return nullptr;
    };
    std::string bytes;
    try {
        bytes = storage::readAll(f.path.string());
    } catch (const std::exception& e) {
        return reject(std::string("cannot be read: ") + e.what());
    }
    if (bytes.size() != f.info.size || sha256Hex(bytes) != f.info.hash)
        return reject("failed its hash check");
    try {
        auto loaded = std::make_shared<const LoadedBundle>(f.info.hash, std::move(bytes));
        bundles[f.info.hash] = loaded;
        return loaded;
    } catch (const BundleError& e) {
        return reject(std::string("is damaged: ") + e.what());
    }
}

}  // namespace tavrin::content::detail
