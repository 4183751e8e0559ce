// Which catalogs the content system loads, and from where: the cache or the app's own folder.
#include <algorithm>
#include <set>

#include "engine/content/internal/core.h"
#include "engine/log/log.h"
#include "engine/storage/storage.h"

namespace tavrin::content::detail {

// Finds and parses the catalogs that addresses are looked up in, and swaps updates in. At startup,
// loadCatalog prefers the cached copy of a catalog over the app's own. A fetched update goes to
// takeUpdatedCatalogs, which puts it in force at once if its bundles are local and otherwise parks
// it in pending. When a download ends, settlePending applies, drops or keeps each parked update.
// Both swap through applyCatalog and clean the cache once after the last swap.
std::vector<ResourceLocator> locatorsOf(const std::vector<std::shared_ptr<const Catalog>>& list) {
    std::vector<ResourceLocator> out;
    for (const auto& catalog : list) out.push_back(catalog->locator());
    return out;
}

void Core::resolvePlaces() {
    cacheFolder = settings.cacheFolder.empty() ? fs::path(storage::dataRoot()) / "content-cache"
                                               : settings.cacheFolder;
    remoteUrl = settings.remoteUrl ? settings.remoteUrl() : std::string();
    // Catalog file names are appended directly, so "host/content" must become "host/content/". An
    // empty address stays empty, which the operations read as having no remote content.
    if (!remoteUrl.empty() && remoteUrl.back() != '/') remoteUrl += '/';
}

std::vector<std::string> Core::catalogIdsToLoad() const {
    if (!settings.catalogIds.empty()) return settings.catalogIds;
    std::vector<std::string> ids;
    std::error_code ec;
    // With the error_code overloads a missing or unreadable folder ends the loop instead of
    // throwing, and the warning below then covers it.
    for (fs::directory_iterator it(settings.appFolder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string file = it->path().filename().string();
        constexpr std::string_view prefix = "catalog_", suffix = ".json";
        // For "catalog_main.json", 17 characters less 8 and 5 leave the 4 of "main". The strict
        // comparison rejects "catalog_.json", whose id would be empty.
        if (file.size() > prefix.size() + suffix.size() && file.starts_with(prefix) &&
            file.ends_with(suffix))
            ids.push_back(file.substr(prefix.size(), file.size() - prefix.size() - suffix.size()));
    }
    // Directory order is unspecified. Sorting fixes the load order, and with it which catalog wins
    // in findAsset when two list the same address.
    std::sort(ids.begin(), ids.end());
    if (ids.empty())
        log::message(log::Kind::Warning,
                     "content: no catalog in the app folder " + settings.appFolder.string());
    return ids;
}

// A null return comes with error set. A catalog that is found nowhere is not an error and yields
// an empty one.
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
            // Control falls through to the app's copy. Passing ec keeps a failed removal from
            // throwing out of the handler.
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
    // The hash stays empty, so it differs from whatever hash is published and an update check
    // reports this catalog as changed.
    auto empty = std::make_shared<Catalog>();
    empty->id = id;
    return empty;
}

// Sets owner only on a hit. The returned pointers point into a catalog held by pending or
// catalogs, so they last only as long as that catalog does.
const AssetInfo* Core::findAsset(std::string_view address, const Catalog** owner,
                                 bool pendingFirst) const {
    auto lookIn = [&](const Catalog& catalog) -> const AssetInfo* {
        auto it = catalog.assets.find(std::string(address));
        if (it == catalog.assets.end()) return nullptr;
        *owner = &catalog;
        return &it->second;
    };
    if (pendingFirst)
        for (const PendingCatalog& update : pending)
            if (const AssetInfo* info = lookIn(*update.catalog)) return info;
    for (const auto& catalog : catalogs)
        if (const AssetInfo* info = lookIn(*catalog)) return info;
    return nullptr;
}

namespace {

// The bundles that the catalog's assets lie in, with the bundles those depend on.
std::vector<const BundleInfo*> neededBundles(const Catalog& catalog) {
    std::set<std::string> names;
    std::vector<std::string> stack;
    for (const auto& [address, asset] : catalog.assets) stack.push_back(asset.bundle);
    std::vector<const BundleInfo*> out;
    while (!stack.empty()) {
        const std::string name = std::move(stack.back());
        stack.pop_back();
        // A bundle reached twice is expanded once, which also ends the walk when dependencies form
        // a cycle.
        if (!names.insert(name).second) continue;
        const BundleInfo& info = catalog.bundles.at(name);
        out.push_back(&info);
        stack.insert(stack.end(), info.dependencies.begin(), info.dependencies.end());
    }
    return out;
}

}  // namespace

void Core::applyCatalog(const PendingCatalog& update) {
    // Written before the swap, so if storing throws, the loaded catalog stays in force.
    storage::writeAtomic(cachedCatalogPath(update.catalog->id).string(), update.bytes);
    for (auto& loaded : catalogs)
        if (loaded->id == update.catalog->id) loaded = update.catalog;
}

void Core::takeUpdatedCatalogs(std::vector<PendingCatalog> updated) {
    updateFailure.clear();
    bool applied = false;
    for (PendingCatalog& update : updated) {
        // A newer fetch supersedes one with the same id that is still waiting, so pending holds at
        // most one update per id.
        std::erase_if(pending,
                      [&](const PendingCatalog& p) { return p.catalog->id == update.catalog->id; });
        const auto needed = neededBundles(*update.catalog);
        // A catalog without assets needs no bundles, so this holds and it is applied at once.
        if (std::all_of(needed.begin(), needed.end(),
                        [&](const BundleInfo* info) { return !localBundle(*info).empty(); })) {
            applyCatalog(update);
            applied = true;
        } else {
            pending.push_back(std::move(update));
        }
    }
    if (applied) cleanCache();
}

void Core::settlePending(const std::set<std::string>& failed, const std::string& errors) {
    bool applied = false;
    for (auto it = pending.begin(); it != pending.end();) {
        const std::string& id = it->catalog->id;
        const auto needed = neededBundles(*it->catalog);
        const bool anyFailed = std::any_of(needed.begin(), needed.end(), [&](const auto* info) {
            return failed.count(info->hash) > 0;
        });
        const bool allHere = std::all_of(needed.begin(), needed.end(), [&](const auto* info) {
            return !localBundle(*info).empty();
        });
        // Neither failed nor complete: this download did not cover all its bundles, so the update
        // waits for a later one.
        if (!anyFailed && !allHere) {
            ++it;
            continue;
        }
        std::string failure;
        if (anyFailed) {
            failure = errors;
        } else {
            // Caught per catalog, so that one that cannot be stored does not keep the rest from
            // being settled.
            try {
                applyCatalog(*it);
                applied = true;
            } catch (const std::exception& e) {
                failure = std::string("cannot store it: ") + e.what();
            }
        }
        if (!failure.empty())
            updateFailure += (updateFailure.empty() ? "" : "; ") +
                             ("catalog " + id + " keeps its previous version: " + failure);
        // The reference id points into this element and dangles from here on.
        it = pending.erase(it);
    }
    if (applied) cleanCache();
}

}  // namespace tavrin::content::detail
