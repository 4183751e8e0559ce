// Which catalogs the content system loads, and from where: the cache or the app's own folder.
#include <algorithm>

#include "engine/content/internal/core.h"
#include "engine/log/log.h"
#include "engine/storage/storage.h"

namespace tavrin::content::detail {

std::vector<ResourceLocator> locatorsOf(const std::vector<std::shared_ptr<const Catalog>>& list) {
    std::vector<ResourceLocator> out;
    for (const auto& catalog : list) out.push_back(catalog->locator());
    return out;
}

void Core::resolvePlaces() {
    cacheFolder = settings.cacheFolder.empty() ? fs::path(storage::dataRoot()) / "content-cache"
                                               : settings.cacheFolder;
    remoteUrl = settings.remoteUrl ? settings.remoteUrl() : std::string();
    if (!remoteUrl.empty() && remoteUrl.back() != '/') remoteUrl += '/';
}

std::vector<std::string> Core::catalogIdsToLoad() const {
    if (!settings.catalogIds.empty()) return settings.catalogIds;
    std::vector<std::string> ids;
    std::error_code ec;
    for (fs::directory_iterator it(settings.appFolder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string file = it->path().filename().string();
        constexpr std::string_view prefix = "catalog_", suffix = ".json";
        if (file.size() > prefix.size() + suffix.size() && file.starts_with(prefix) &&
            file.ends_with(suffix))
            ids.push_back(file.substr(prefix.size(), file.size() - prefix.size() - suffix.size()));
    }
    std::sort(ids.begin(), ids.end());
    if (ids.empty())
        log::message(log::Kind::Warning,
                     "content: no catalog in the app folder " + settings.appFolder.string());
    return ids;
}

std::shared_ptr<const Catalog> Core::loadCatalog(const std::string& id, std::string& error) {
    if (!isSafeName(id)) {
        error = "bad catalog id \"" + id + "\"";
        return nullptr;
    }
    const fs::path cached = cachedCatalogPath(id);
    if (std::error_code ec; fs::exists(cached, ec)) {
        try {
            return std::make_shared<const Catalog>(parseCatalog(storage::readAll(cached), id));
        } catch (const std::exception& e) {
            log::message(log::Kind::Warning, "content: the cached catalog " + id +
                                                 " is unusable and was removed: " + e.what());
            fs::remove(cached, ec);
        }
    }
    const fs::path shipped = settings.appFolder / catalogFileName(id);
    if (std::error_code ec; fs::exists(shipped, ec)) {
        try {
            return std::make_shared<const Catalog>(parseCatalog(storage::readAll(shipped), id));
        } catch (const std::exception& e) {
            error = "the app's catalog " + id + " is unusable: " + e.what();
            log::message(log::Kind::Error, "content: " + error);
            return nullptr;
        }
    }
    auto empty = std::make_shared<Catalog>();
    empty->id = id;
    return empty;
}

const AssetInfo* Core::findAsset(std::string_view address, const Catalog** owner) const {
    for (const auto& catalog : catalogs)
        if (auto it = catalog->assets.find(std::string(address)); it != catalog->assets.end()) {
            *owner = catalog.get();
            return &it->second;
        }
    return nullptr;
}

}  // namespace tavrin::content::detail
