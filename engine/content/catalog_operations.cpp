// The catalog operations: initialize, check for updates, update, and the download of the
// bundles a set of addresses needs.
#include <algorithm>
#include <functional>
#include <set>

#include "engine/content/hash.h"
#include "engine/content/internal/core.h"
#include "engine/log/log.h"
#include "engine/net/net.h"

namespace tavrin::content::detail {

namespace {

// Runs the catalog and bundle transfers as operations that are polled through advance, which
// returns false while requests are still under way. Initialize fills the core's catalogs, the
// check compares their hashes with the published ones, and the update fetches new catalogs and
// hands them to the core. A download then brings the bundles and has the core settle the updates
// that waited for them. Problems found in a constructor are kept in error_ and reported by the
// first advance.
std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// Fraction of a set of requests that have finished.
float doneFraction(const std::vector<std::shared_ptr<net::HttpRequest>>& requests) {
    // Nothing to wait for counts as finished, which also avoids dividing zero by zero.
    if (requests.empty()) return 1;
    const auto done =
        std::count_if(requests.begin(), requests.end(), [](const auto& r) { return r->isDone(); });
    return static_cast<float>(done) / static_cast<float>(requests.size());
}

// Does all its work in a single advance, without any requests. One catalog that fails to load
// fails the operation, but the others are still tried and put in force.
class InitializeOperation final : public LocatorsOperation {
public:
    explicit InitializeOperation(std::shared_ptr<Core> core) : LocatorsOperation(core) {}

    bool advance() override {
        auto core = core_.lock();
        if (isDone() || !core) return false;
        // Comes first because the steps below work with the folders it sets.
        core->resolvePlaces();
        core->pending.clear();
        core->removeStaleDownloads();
        std::vector<std::shared_ptr<const Catalog>> loaded;
        std::string errors;
        for (const std::string& id : core->catalogIdsToLoad()) {
            std::string error;
            if (auto catalog = core->loadCatalog(id, error))
                loaded.push_back(std::move(catalog));
            else
                errors += (errors.empty() ? "" : "; ") + error;
        }
        // Set even when some catalogs failed. The result, in contrast, reads as empty after a
        // failure, because result() requires success.
        core->catalogs = loaded;
        result_ = locatorsOf(loaded);
        if (errors.empty())
            succeed();
        else
            fail(errors);
        return true;
    }
};

class CatalogCheckOperation final : public CatalogCheck {
public:
    explicit CatalogCheckOperation(std::shared_ptr<Core> core) : CatalogCheck(core) {
        // Without requests the first advance succeeds with an empty list, which callers can tell
        // from the missing value of a failed check.
        if (core->remoteUrl.empty()) return;
        for (const auto& catalog : core->catalogs) {
            // The hash is copied now, so the comparison is with the catalog loaded when the check
            // began. Entry i here belongs to request i.
            checked_.emplace_back(catalog->id, catalog->hash);
            requests_.push_back(core->http.get(core->remoteUrl + catalogHashFileName(catalog->id)));
        }
    }

    bool advance() override {
        if (isDone()) return false;
        setPercent(doneFraction(requests_));
        for (const auto& request : requests_)
            if (!request->isDone()) return false;
        std::vector<std::string> changed;
        for (std::size_t i = 0; i < requests_.size(); ++i) {
            const auto& [id, hash] = checked_[i];
            // One failed request fails the whole check, and the changes found so far are not
            // reported.
            if (requests_[i]->result() != net::Result::Success) {
                fail("cannot check catalog " + id + ": " + requests_[i]->error());
                return true;
            }
            const std::string published = trimmed(requests_[i]->text());
            if (!isSha256Hex(published)) {
                fail("the published hash of catalog " + id + " is not a SHA-256 hash");
                return true;
            }
            // Relies on both hashes being written in the same letter case, since this is a plain
            // text comparison.
            if (published != hash) changed.push_back(id);
        }
        result_ = std::move(changed);
        succeed();
        return true;
    }

private:
    std::vector<std::pair<std::string, std::string>> checked_;  // id, loaded hash
    std::vector<std::shared_ptr<net::HttpRequest>> requests_;
};

// Takes all the ids or none: the core sees no new catalog until each one has been downloaded,
// matched to its hash and parsed.
class CatalogUpdateOperation final : public LocatorsOperation {
public:
    CatalogUpdateOperation(std::shared_ptr<Core> core, std::vector<std::string> ids)
        : LocatorsOperation(core), ids_(std::move(ids)) {
        for (const std::string& id : ids_) {
            const bool loaded = std::any_of(core->catalogs.begin(), core->catalogs.end(),
                                            [&](const auto& c) { return c->id == id; });
            if (!loaded) {
                // Later ids are still looped over, but with error_ set advance fails before it
                // reads any request. A further bad id overwrites this message.
                error_ = "catalog " + id + " is not loaded";
            } else if (core->remoteUrl.empty()) {
                error_ = "there is no remote content to update catalog " + id + " from";
            } else {
                // Two requests per id, hash first; advance finds them by position. The id at index
                // 1 has requests 2 and 3.
                requests_.push_back(core->http.get(core->remoteUrl + catalogHashFileName(id)));
                requests_.push_back(core->http.get(core->remoteUrl + catalogFileName(id)));
            }
        }
    }

    bool advance() override {
        auto core = core_.lock();
        if (isDone() || !core) return false;
        // Must precede any use of requests_, which holds fewer than two entries per id when an id
        // was refused.
        if (!error_.empty()) {
            core->updateFailure = error_;
            fail(error_);
            return true;
        }
        setPercent(doneFraction(requests_));
        for (const auto& request : requests_)
            if (!request->isDone()) return false;
        std::vector<PendingCatalog> updated;
        try {
            for (std::size_t i = 0; i < ids_.size(); ++i) {
                const std::string& id = ids_[i];
                const auto& hashRequest = requests_[2 * i];
                const auto& catalogRequest = requests_[2 * i + 1];
                for (const auto* request : {&hashRequest, &catalogRequest})
                    if ((*request)->result() != net::Result::Success)
                        throw CatalogError("cannot download catalog " + id + ": " +
                                           (*request)->error());
                const std::string published = trimmed(hashRequest->text());
                // Hashes the bytes as received, before parsing. Only the published text is
                // trimmed, so a newline at the end of the hash file does no harm.
                if (sha256Hex(catalogRequest->text()) != published)
                    throw CatalogError("catalog " + id + " does not match its published hash");
                updated.push_back(
                    {std::make_shared<const Catalog>(parseCatalog(catalogRequest->text(), id)),
                     catalogRequest->text()});
            }
            // The locators are taken first because the next call moves the catalogs away.
            for (const PendingCatalog& update : updated)
                result_.push_back(update.catalog->locator());
            core->takeUpdatedCatalogs(std::move(updated));
        } catch (const std::exception& e) {
            log::message(log::Kind::Error, std::string("content: ") + e.what());
            core->updateFailure = e.what();
            // Drops locators gathered before the failure, which may have come from
            // takeUpdatedCatalogs after the list was filled.
            result_.clear();
            fail(e.what());
            return true;
        }
        succeed();
        return true;
    }

private:
    std::vector<std::string> ids_;
    std::vector<std::shared_ptr<net::HttpRequest>> requests_;  // hash, catalog per id
    std::string error_;
};

// Collects the bundles behind all keys, starts their fetches together and ends when none is still
// downloading. A failed bundle does not cut the others short.
class DownloadOperation final : public Operation {
public:
    DownloadOperation(std::shared_ptr<Core> core, const std::vector<std::string>& keys)
        : Operation(core) {
        // Keyed by catalog as well as name, since two catalogs may each list a bundle called "ui"
        // with different contents.
        std::set<std::pair<const Catalog*, std::string>> needed;
        std::function<void(const Catalog&, const std::string&)> addBundle =
            [&](const Catalog& catalog, const std::string& name) {
                // Stops at a bundle already collected, so shared dependencies are fetched once and
                // cycles end.
                if (!needed.emplace(&catalog, name).second) return;
                for (const std::string& dependency : catalog.bundles.at(name).dependencies)
                    addBundle(catalog, dependency);
            };
        for (const std::string& key : keys) {
            const Catalog* catalog = nullptr;
            // Searches waiting updates first, so the bundles fetched are those the new catalog
            // needs to take effect.
            const AssetInfo* info = core->findAsset(key, &catalog, true);
            if (!info) {
                error_ = "no asset has the address " + key;
                // Fetches start only after this loop, so an unknown address means nothing is
                // downloaded at all.
                return;
            }
            addBundle(*catalog, info->bundle);
            for (const std::string& dependency : info->dependencies)
                addBundle(*catalog, catalog->assets.at(dependency).bundle);
        }
        for (const auto& [catalog, name] : needed) {
            auto f = core->fetch(catalog->bundles.at(name));
            // Only bundles still to be downloaded count towards progress; those already here would
            // make it jump ahead. With 300 of 1200 bytes done it reads 0.25.
            if (f->state == BundleFetch::State::Downloading) {
                total_ += f->info.size;
                downloads_.push_back(f);
            }
            fetches_.push_back(std::move(f));
        }
    }

    bool advance() override {
        if (isDone()) return false;
        if (!error_.empty()) {
            fail(error_);
            return true;
        }
        std::uint64_t done = 0;
        for (const auto& f : downloads_) done += f->bytesDone();
        // A total of zero means there is nothing to measure, and the division is skipped.
        if (total_ > 0) setPercent(static_cast<float>(done) / static_cast<float>(total_));
        for (const auto& f : fetches_)
            if (f->state == BundleFetch::State::Downloading) return false;
        std::string errors;
        std::set<std::string> failed;
        for (const auto& f : fetches_)
            if (f->state == BundleFetch::State::Failed) {
                errors += (errors.empty() ? "" : "; ") + f->error;
                // Recorded by hash, which is what settlePending compares with the bundles of each
                // waiting catalog.
                failed.insert(f->info.hash);
            }
        // Runs before the outcome is set, so whoever sees this operation done also sees the
        // updates settled. It runs after failures too, because a waiting catalog that needed none
        // of the failed bundles can still be applied.
        if (auto core = core_.lock()) core->settlePending(failed, errors);
        if (errors.empty())
            succeed();
        else
            fail(errors);
        return true;
    }

private:
    std::vector<std::shared_ptr<BundleFetch>> fetches_;
    std::vector<std::shared_ptr<BundleFetch>> downloads_;  // those not present at start
    std::uint64_t total_ = 0;
    std::string error_;
};

}  // namespace

std::shared_ptr<LocatorsOperation> startInitialize(Core& core) {
    return core.start<InitializeOperation>();
}

std::shared_ptr<CatalogCheck> startCatalogCheck(Core& core) {
    return core.start<CatalogCheckOperation>();
}

std::shared_ptr<LocatorsOperation> startCatalogUpdate(Core& core, std::vector<std::string> ids) {
    return core.start<CatalogUpdateOperation>(std::move(ids));
}

std::shared_ptr<Operation> startDownload(Core& core, const std::vector<std::string>& keys) {
    return core.start<DownloadOperation>(keys);
}

}  // namespace tavrin::content::detail
