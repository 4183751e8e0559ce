#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "engine/audio/audio.h"
#include "engine/content/assets.h"
#include "engine/content/bundle.h"
#include "engine/content/catalog.h"
#include "engine/content/content.h"
#include "engine/content/hash.h"
#include "engine/log/log.h"
#include "engine/loop/loop.h"
#include "engine/net/net.h"
#include "engine/render/render.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "engine/storage/storage.h"

namespace tavrin::content {

namespace fs = std::filesystem;
using nlohmann::json;

namespace detail {

std::string kindPhrase(AssetType type) {
    switch (type) {
        case AssetType::Template:
            return "a template";
        case AssetType::Scene:
            return "a scene";
        case AssetType::Atlas:
            return "an atlas";
        case AssetType::Audio:
            return "an audio clip";
        case AssetType::Skeleton:
            return "a skeleton";
    }
    return "unknown";
}

struct LoadedBundle {
    LoadedBundle(std::string bundleHash, std::string bytes)
        : hash(std::move(bundleHash)), archive(std::move(bytes)) {}
    std::string hash;
    BundleArchive archive;
};

// Makes one bundle's file present on this device: found in the cache or the app, or
// downloaded into the cache.
struct BundleFetch {
    enum class State { Ready, Downloading, Failed };
    BundleInfo info;
    State state = State::Failed;
    fs::path path;          // the bundle file once Ready (for a download: its final name)
    fs::path downloadPath;  // a download until it passed its hash check
    std::shared_ptr<net::HttpRequest> request;
    bool oversized = false;
    std::string error;

    std::uint64_t bytesDone() const {
        if (state == State::Ready) return info.size;
        return request ? std::min<std::uint64_t>(request->downloadedBytes(), info.size) : 0;
    }
};

struct SceneData {
    std::string name;
    std::shared_ptr<const json> data;
};

// One loaded (or loading) asset, shared by every handle to it.
struct AssetEntry {
    enum class State { Loading, Loaded, Failed };
    std::string key, address;
    AssetInfo info;
    BundleInfo bundle;
    State state = State::Loading;
    int handles = 0;
    std::vector<std::shared_ptr<AssetEntry>> dependencies;  // atlases, each held once
    std::shared_ptr<BundleFetch> fetch;
    std::shared_ptr<const LoadedBundle> bundleData;
    std::shared_ptr<void> asset;  // TemplateAsset, SpriteAtlas, AudioClip, SceneData or skeleton
    std::string error;

    float percent() const {
        if (!fetch || fetch->info.size == 0) return 0;
        return static_cast<float>(fetch->bytesDone()) / static_cast<float>(fetch->info.size);
    }
};

class Core : public std::enable_shared_from_this<Core> {
public:
    Core(Settings s, net::HttpClient& client) : settings(std::move(s)), http(client) {}

    Settings settings;
    net::HttpClient& http;
    fs::path cacheFolder;
    std::string remoteUrl;  // ends with "/", or empty for none
    std::vector<std::shared_ptr<const Catalog>> catalogs;
    std::map<std::string, std::shared_ptr<AssetEntry>> entries;        // by bundle hash + address
    std::map<std::string, std::weak_ptr<const LoadedBundle>> bundles;  // by hash
    std::map<std::string, std::shared_ptr<BundleFetch>> fetches;       // downloading, by hash
    std::vector<std::shared_ptr<Operation>> operations;                // under way
    std::vector<std::shared_ptr<Operation>> activations;               // scene activations
    std::vector<std::weak_ptr<Operation>> shownScenes;  // loads of the scenes now shown

    template <class Op, class... Args>
    std::shared_ptr<Op> start(Args&&... args) {
        auto op = std::make_shared<Op>(shared_from_this(), std::forward<Args>(args)...);
        operations.push_back(op);
        return op;
    }

    static bool step(Operation& op) { return op.advance(); }
    static void finishRelease(Operation& op) {
        if (!op.valid_) return;
        op.valid_ = false;
        op.onRelease();
    }

    // One round over downloads, loading assets and operations; true when anything changed.
    bool pump() {
        bool progressed = false;
        for (auto it = fetches.begin(); it != fetches.end();) {
            progressed |= advanceFetch(*it->second);
            it = it->second->state == BundleFetch::State::Downloading ? std::next(it)
                                                                      : fetches.erase(it);
        }
        std::vector<std::shared_ptr<AssetEntry>> loading;
        for (const auto& [key, entry] : entries)
            if (entry->state == AssetEntry::State::Loading) loading.push_back(entry);
        for (const auto& entry : loading) progressed |= advanceEntry(*entry);
        const auto running = operations;
        for (const auto& op : running) progressed |= op->advance();
        std::erase_if(operations, [](const auto& op) { return op->isDone(); });
        return progressed;
    }

    bool settle() {
        bool any = false;
        while (pump()) any = true;
        return any;
    }

    void frameUpdate() {
        settle();
        const auto pending = activations;
        for (const auto& activation : pending) activation->advance();
        std::erase_if(activations, [](const auto& op) { return op->isDone(); });
        settle();
    }

    void resolvePlaces() {
        cacheFolder = settings.cacheFolder.empty() ? fs::path(storage::dataRoot()) / "content-cache"
                                                   : settings.cacheFolder;
        remoteUrl = settings.remoteUrl ? settings.remoteUrl() : std::string();
        if (!remoteUrl.empty() && remoteUrl.back() != '/') remoteUrl += '/';
    }

    fs::path cachedCatalogPath(std::string_view id) const {
        return cacheFolder / "catalogs" / catalogFileName(id);
    }
    fs::path cachedBundlePath(const BundleInfo& info) const {
        return cacheFolder / "bundles" / info.name / (info.hash + ".bundle");
    }

    // ---- catalogs ----

    std::vector<std::string> catalogIdsToLoad() const {
        if (!settings.catalogIds.empty()) return settings.catalogIds;
        std::vector<std::string> ids;
        std::error_code ec;
        for (fs::directory_iterator it(settings.appFolder, ec), end; !ec && it != end;
             it.increment(ec)) {
            const std::string file = it->path().filename().string();
            constexpr std::string_view prefix = "catalog_", suffix = ".json";
            if (file.size() > prefix.size() + suffix.size() && file.starts_with(prefix) &&
                file.ends_with(suffix))
                ids.push_back(
                    file.substr(prefix.size(), file.size() - prefix.size() - suffix.size()));
        }
        std::sort(ids.begin(), ids.end());
        if (ids.empty())
            log::message(log::Kind::Warning,
                         "content: no catalog in the app folder " + settings.appFolder.string());
        return ids;
    }

    // The cached copy of a catalog if it is sound, else the app's own, else an empty one.
    std::shared_ptr<const Catalog> loadCatalog(const std::string& id, std::string& error) {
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

    // Leftovers of downloads cut short by an earlier run.
    void removeStaleDownloads() const {
        if (!fetches.empty()) return;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(cacheFolder / "bundles", ec), end;
             !ec && it != end; it.increment(ec)) {
            const std::string file = it->path().filename().string();
            if (file.ends_with(".download") || file.ends_with(".part")) {
                std::error_code ignored;
                fs::remove(it->path(), ignored);
            }
        }
    }

    const AssetInfo* findAsset(std::string_view address, const Catalog** owner) const {
        for (const auto& catalog : catalogs)
            if (auto it = catalog->assets.find(std::string(address)); it != catalog->assets.end()) {
                *owner = catalog.get();
                return &it->second;
            }
        return nullptr;
    }

    // ---- bundles ----

    static bool hasFile(const fs::path& path, std::uint64_t size) {
        std::error_code ec;
        return fs::is_regular_file(path, ec) && fs::file_size(path, ec) == size && !ec;
    }

    std::shared_ptr<BundleFetch> fetch(const BundleInfo& info) {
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

    bool failFetch(BundleFetch& f, std::string error) {
        f.state = BundleFetch::State::Failed;
        f.error = std::move(error);
        f.request.reset();
        std::error_code ignored;
        fs::remove(f.downloadPath, ignored);
        log::message(log::Kind::Error, "content: " + f.error);
        return true;
    }

    bool advanceFetch(BundleFetch& f) {
        if (f.state != BundleFetch::State::Downloading) return false;
        if (!f.request->isDone() && f.request->downloadedBytes() > f.info.size) {
            f.oversized = true;
            f.request->abort();
        }
        if (!f.request->isDone()) return false;
        if (f.request->result() != net::Result::Success)
            return failFetch(
                f, "cannot download bundle " + f.info.name + ": " +
                       (f.oversized ? "the server sent more than the " +
                                          std::to_string(f.info.size) + " bytes the catalog lists"
                                    : f.request->error()));
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(f.downloadPath, ec);
        if (ec || size != f.info.size)
            return failFetch(f, "bundle " + f.info.name + " arrived with " +
                                    (ec ? "no file" : std::to_string(size) + " bytes") +
                                    ", not the " + std::to_string(f.info.size) +
                                    " bytes the catalog lists");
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

    // Cached versions of a bundle that no loaded catalog lists any more.
    void removeOtherVersions(const BundleInfo& info) const {
        std::set<std::string> listed;
        for (const auto& catalog : catalogs)
            if (auto it = catalog->bundles.find(info.name); it != catalog->bundles.end())
                listed.insert(it->second.hash);
        listed.insert(info.hash);
        std::error_code ec;
        for (fs::directory_iterator it(cacheFolder / "bundles" / info.name, ec), end;
             !ec && it != end; it.increment(ec)) {
            const fs::path& file = it->path();
            if (file.extension() == ".bundle" && !listed.count(file.stem().string())) {
                std::error_code ignored;
                fs::remove(file, ignored);
            }
        }
    }

    std::shared_ptr<const LoadedBundle> openBundle(const BundleFetch& f, std::string& error) {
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

    // ---- assets ----

    std::shared_ptr<AssetEntry> acquire(const std::string& address, AssetType type,
                                        std::string& error) {
        const Catalog* catalog = nullptr;
        const AssetInfo* info = findAsset(address, &catalog);
        if (!info) {
            error = "no asset has the address " + address +
                    (catalogs.empty() ? " (no catalog is loaded)" : "");
            return nullptr;
        }
        if (info->type != type) {
            error = address + " is " + kindPhrase(info->type) + ", not " + kindPhrase(type);
            return nullptr;
        }
        const BundleInfo& bundle = catalog->bundles.at(info->bundle);
        const std::string key = bundle.hash + ":" + address;
        if (auto it = entries.find(key); it != entries.end()) {
            ++it->second->handles;
            return it->second;
        }
        auto entry = std::make_shared<AssetEntry>();
        entry->key = key;
        entry->address = address;
        entry->info = *info;
        entry->bundle = bundle;
        entry->handles = 1;
        for (const std::string& dependency : info->dependencies) {
            std::string dependencyError;
            auto atlas = acquire(dependency, AssetType::Atlas, dependencyError);
            if (!atlas) {
                failEntry(*entry, "its atlas " + dependency + " cannot load: " + dependencyError);
                return entry;
            }
            entry->dependencies.push_back(std::move(atlas));
        }
        entries[key] = entry;
        return entry;
    }

    void releaseEntry(AssetEntry& entry) {
        if (entry.handles > 0) --entry.handles;
    }

    bool failEntry(AssetEntry& entry, std::string error) {
        entry.state = AssetEntry::State::Failed;
        entry.error = std::move(error);
        entry.fetch.reset();
        for (const auto& dependency : entry.dependencies) releaseEntry(*dependency);
        entry.dependencies.clear();
        if (auto it = entries.find(entry.key); it != entries.end() && it->second.get() == &entry)
            entries.erase(it);
        return true;
    }

    bool advanceEntry(AssetEntry& entry) {
        if (entry.state != AssetEntry::State::Loading) return false;
        for (const auto& dependency : entry.dependencies) {
            if (dependency->state == AssetEntry::State::Failed)
                return failEntry(entry, "its atlas " + dependency->address +
                                            " did not load: " + dependency->error);
            if (dependency->state == AssetEntry::State::Loading) return false;
        }
        if (!entry.bundleData) {
            if (auto it = bundles.find(entry.bundle.hash); it != bundles.end())
                entry.bundleData = it->second.lock();
        }
        if (!entry.bundleData) {
            if (!entry.fetch) entry.fetch = fetch(entry.bundle);
            if (entry.fetch->state == BundleFetch::State::Downloading) return false;
            if (entry.fetch->state == BundleFetch::State::Failed)
                return failEntry(entry, entry.fetch->error);
            std::string error;
            entry.bundleData = openBundle(*entry.fetch, error);
            if (!entry.bundleData) return failEntry(entry, error);
        }
        try {
            entry.asset = buildAsset(entry);
        } catch (const std::exception& e) {
            const std::string error =
                std::string(typeName(entry.info.type)) + " " + entry.address + ": " + e.what();
            log::message(log::Kind::Error, "content: " + error);
            return failEntry(entry, error);
        }
        entry.state = AssetEntry::State::Loaded;
        entry.fetch.reset();
        return true;
    }

    static std::shared_ptr<SpriteAtlas> dependencyAtlas(const AssetEntry& entry,
                                                        const std::string& address) {
        for (const auto& dependency : entry.dependencies)
            if (dependency->address == address)
                return std::static_pointer_cast<SpriteAtlas>(dependency->asset);
        return nullptr;
    }

    // The sprites a template or scene names, all of which its dependencies must hold.
    static std::vector<SpriteUse> resolveSprites(const AssetEntry& entry, const json& data,
                                                 bool scene) {
        std::vector<SpriteUse> uses;
        for (const SpriteReference& reference : findSpriteReferences(data, scene)) {
            auto atlas = dependencyAtlas(entry, reference.atlas);
            if (!atlas)
                throw std::runtime_error("names atlas " + reference.atlas +
                                         ", which the catalog does not list as its dependency");
            auto sprite = atlas->getSprite(reference.sprite);
            if (!sprite)
                throw std::runtime_error("names sprite " + reference.sprite + ", which atlas " +
                                         reference.atlas + " lacks");
            uses.push_back({reference.componentType, std::move(sprite)});
        }
        return uses;
    }

    static std::shared_ptr<void> buildAsset(const AssetEntry& entry) {
        const BundleArchive& archive = entry.bundleData->archive;
        auto part = [&](EntryKind kind, const std::string& name) {
            auto bytes = archive.find(kind, name);
            if (!bytes) throw std::runtime_error("bundle " + entry.bundle.name + " lacks it");
            return *bytes;
        };
        auto parseObject = [&](EntryKind kind) {
            auto data =
                std::make_shared<json>(json::parse(part(kind, entry.address), nullptr, false));
            if (data->is_discarded() || !data->is_object())
                throw std::runtime_error("is not a JSON object");
            return data;
        };
        switch (entry.info.type) {
            case AssetType::Template: {
                auto asset = std::make_shared<TemplateAsset>();
                asset->address = entry.address;
                auto data = parseObject(EntryKind::Template);
                asset->sprites = resolveSprites(entry, *data, false);
                asset->data = std::move(data);
                return asset;
            }
            case AssetType::Scene: {
                auto scene = std::make_shared<SceneData>();
                auto data = parseObject(EntryKind::Scene);
                resolveSprites(entry, *data, true);
                auto name = data->find("name");
                scene->name = name != data->end() && name->is_string() ? name->get<std::string>()
                                                                       : entry.address;
                scene->data = std::move(data);
                return scene;
            }
            case AssetType::Atlas:
                return readAtlas(entry.address, part(EntryKind::Atlas, entry.address),
                                 [&](const std::string& file) -> std::optional<std::string> {
                                     auto bytes = archive.find(EntryKind::Texture,
                                                               entry.address + "/" + file);
                                     if (!bytes) return std::nullopt;
                                     return std::string(*bytes);
                                 });
            case AssetType::Audio:
                return audio::AudioClip::fromWav(entry.address,
                                                 part(EntryKind::Audio, entry.address));
            case AssetType::Skeleton:
                return std::const_pointer_cast<skeletal::SkeletonData>(skeletonReader().read(
                    entry.address, part(EntryKind::Skeleton, entry.address),
                    [&](const std::string& atlas) { return dependencyAtlas(entry, atlas); }));
        }
        throw std::runtime_error("has an unknown type");
    }

    // After a single-mode scene became active: the scenes it replaced let go of their assets.
    void sceneShown(const std::weak_ptr<Operation>& load) {
        for (const auto& shown : shownScenes)
            if (auto op = shown.lock()) finishRelease(*op);
        shownScenes = {load};
    }
};

}  // namespace detail

using detail::AssetEntry;
using detail::Core;

// ---- Operation ----

Operation::~Operation() = default;

void Operation::succeed(float percent) {
    status_ = Status::Succeeded;
    percent_ = std::max(percent_, percent);
}

void Operation::fail(std::string error) {
    status_ = Status::Failed;
    error_ = std::move(error);
}

void Operation::setPercent(float percent) {
    percent_ = std::clamp(percent, percent_, 1.0f);
}

void Operation::waitForCompletion() {
    while (!isDone() && !heldByCaller()) {
        auto core = core_.lock();
        if (!core) {
            fail("the content system has shut down");
            return;
        }
        core->http.poll();
        const bool progressed = core->settle() | advanceWhileWaited();
        if (!isDone() && !progressed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

namespace {

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

std::vector<ResourceLocator> locatorsOf(const std::vector<std::shared_ptr<const Catalog>>& list) {
    std::vector<ResourceLocator> out;
    for (const auto& catalog : list) out.push_back(catalog->locator());
    return out;
}

// Fraction of a set of requests that have finished.
float doneFraction(const std::vector<std::shared_ptr<net::HttpRequest>>& requests) {
    if (requests.empty()) return 1;
    const auto done =
        std::count_if(requests.begin(), requests.end(), [](const auto& r) { return r->isDone(); });
    return static_cast<float>(done) / static_cast<float>(requests.size());
}

class InitializeOperation final : public LocatorsOperation {
public:
    explicit InitializeOperation(std::shared_ptr<Core> core) : LocatorsOperation(core) {}

    bool advance() override {
        auto core = core_.lock();
        if (isDone() || !core) return false;
        core->resolvePlaces();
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
        if (core->remoteUrl.empty()) return;
        for (const auto& catalog : core->catalogs) {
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
            if (requests_[i]->result() != net::Result::Success) {
                fail("cannot check catalog " + id + ": " + requests_[i]->error());
                return true;
            }
            const std::string published = trimmed(requests_[i]->text());
            if (!isSha256Hex(published)) {
                fail("the published hash of catalog " + id + " is not a SHA-256 hash");
                return true;
            }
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

class CatalogUpdateOperation final : public LocatorsOperation {
public:
    CatalogUpdateOperation(std::shared_ptr<Core> core, std::vector<std::string> ids)
        : LocatorsOperation(core), ids_(std::move(ids)) {
        for (const std::string& id : ids_) {
            const bool loaded = std::any_of(core->catalogs.begin(), core->catalogs.end(),
                                            [&](const auto& c) { return c->id == id; });
            if (!loaded) {
                error_ = "catalog " + id + " is not loaded";
            } else if (core->remoteUrl.empty()) {
                error_ = "there is no remote content to update catalog " + id + " from";
            } else {
                requests_.push_back(core->http.get(core->remoteUrl + catalogHashFileName(id)));
                requests_.push_back(core->http.get(core->remoteUrl + catalogFileName(id)));
            }
        }
    }

    bool advance() override {
        auto core = core_.lock();
        if (isDone() || !core) return false;
        if (!error_.empty()) {
            fail(error_);
            return true;
        }
        setPercent(doneFraction(requests_));
        for (const auto& request : requests_)
            if (!request->isDone()) return false;
        std::vector<std::shared_ptr<const Catalog>> updated;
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
                if (sha256Hex(catalogRequest->text()) != published)
                    throw CatalogError("catalog " + id + " does not match its published hash");
                updated.push_back(
                    std::make_shared<const Catalog>(parseCatalog(catalogRequest->text(), id)));
            }
            for (std::size_t i = 0; i < ids_.size(); ++i)
                storage::writeAtomic(core->cachedCatalogPath(ids_[i]).string(),
                                     requests_[2 * i + 1]->text());
        } catch (const std::exception& e) {
            log::message(log::Kind::Error, std::string("content: ") + e.what());
            fail(e.what());
            return true;
        }
        for (const auto& catalog : updated)
            for (auto& loaded : core->catalogs)
                if (loaded->id == catalog->id) loaded = catalog;
        result_ = locatorsOf(updated);
        succeed();
        return true;
    }

private:
    std::vector<std::string> ids_;
    std::vector<std::shared_ptr<net::HttpRequest>> requests_;  // hash, catalog per id
    std::string error_;
};

class DownloadOperation final : public Operation {
public:
    DownloadOperation(std::shared_ptr<Core> core, const std::vector<std::string>& keys)
        : Operation(core) {
        std::set<std::pair<const Catalog*, std::string>> needed;
        std::function<void(const Catalog&, const std::string&)> addBundle =
            [&](const Catalog& catalog, const std::string& name) {
                if (!needed.emplace(&catalog, name).second) return;
                for (const std::string& dependency : catalog.bundles.at(name).dependencies)
                    addBundle(catalog, dependency);
            };
        for (const std::string& key : keys) {
            const Catalog* catalog = nullptr;
            const AssetInfo* info = core->findAsset(key, &catalog);
            if (!info) {
                error_ = "no asset has the address " + key;
                return;
            }
            addBundle(*catalog, info->bundle);
            for (const std::string& dependency : info->dependencies)
                addBundle(*catalog, catalog->assets.at(dependency).bundle);
        }
        for (const auto& [catalog, name] : needed) {
            auto f = core->fetch(catalog->bundles.at(name));
            if (f->state == detail::BundleFetch::State::Downloading) {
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
        if (total_ > 0) setPercent(static_cast<float>(done) / static_cast<float>(total_));
        std::string errors;
        for (const auto& f : fetches_) {
            if (f->state == detail::BundleFetch::State::Downloading) return false;
            if (f->state == detail::BundleFetch::State::Failed)
                errors += (errors.empty() ? "" : "; ") + f->error;
        }
        if (errors.empty())
            succeed();
        else
            fail(errors);
        return true;
    }

private:
    std::vector<std::shared_ptr<detail::BundleFetch>> fetches_;
    std::vector<std::shared_ptr<detail::BundleFetch>> downloads_;  // those not present at start
    std::uint64_t total_ = 0;
    std::string error_;
};

// A handle to one asset entry.
template <class Base>
class EntryOperation : public Base {
public:
    EntryOperation(std::shared_ptr<Core> core, std::string_view address, AssetType type)
        : Base(core) {
        entry_ = core->acquire(std::string(address), type, error_);
    }

protected:
    // Checks the entry; true once it has loaded (then `delivered` is called once).
    bool advanceEntry() {
        if (this->isDone()) return false;
        if (!entry_) {
            this->fail(error_);
            return true;
        }
        switch (entry_->state) {
            case AssetEntry::State::Loading:
                this->setPercent(entry_->percent());
                return false;
            case AssetEntry::State::Failed:
                this->fail(entry_->error);
                return true;
            case AssetEntry::State::Loaded:
                return delivered(entry_->asset);
        }
        return false;
    }
    virtual bool delivered(const std::shared_ptr<void>& asset) = 0;

    void onRelease() override {
        auto core = this->core_.lock();
        if (entry_ && core) core->releaseEntry(*entry_);
        entry_.reset();
        this->result_ = {};
        if (!this->isDone()) this->fail("released before it finished");
    }

    std::shared_ptr<AssetEntry> entry_;
    std::string error_;
};

template <class T>
class AssetOperation final : public EntryOperation<AsyncOperation<std::shared_ptr<T>>> {
public:
    using EntryOperation<AsyncOperation<std::shared_ptr<T>>>::EntryOperation;

    bool advance() override { return this->advanceEntry(); }

private:
    bool delivered(const std::shared_ptr<void>& asset) override {
        this->result_ = std::static_pointer_cast<T>(asset);
        this->succeed();
        return true;
    }
};

// Checks that every component type and field of a scene is known before the scene replaces
// the loaded ones, so that bad scene data fails the activation and leaves the world as it was.
void checkSceneTypes(const ComponentRegistry& registry, const json& scene) {
    std::function<void(const json&)> checkObject = [&](const json& object) {
        if (!object.is_object()) throw SceneError("a scene object must be a JSON object");
        if (auto components = object.find("components"); components != object.end()) {
            if (!components->is_array()) throw SceneError("\"components\" must be a list");
            for (const json& component : *components) {
                auto type = component.is_object() ? component.find("type") : component.end();
                const ComponentType* known = type != component.end() && type->is_string()
                                                 ? registry.find(type->get<std::string>())
                                                 : nullptr;
                if (!known) throw SceneError("unknown component type in " + component.dump());
                if (auto fields = component.find("fields");
                    fields != component.end() && fields->is_object())
                    for (const auto& [name, value] : fields->items())
                        if (!known->field(name))
                            throw SceneError("component " + known->name + " has no field \"" +
                                             name + "\"");
            }
        }
        if (auto children = object.find("children");
            children != object.end() && children->is_array())
            for (const json& child : *children) checkObject(child);
    };
    if (auto objects = scene.find("objects"); objects != scene.end()) {
        if (!objects->is_array()) throw SceneError("\"objects\" must be a list");
        for (const json& object : *objects) checkObject(object);
    }
}

class SceneActivationOperation final : public SceneActivation {
public:
    SceneActivationOperation(std::shared_ptr<Core> core,
                             std::shared_ptr<const detail::SceneData> scene,
                             std::weak_ptr<Operation> load)
        : SceneActivation(core), scene_(std::move(scene)), load_(std::move(load)) {
        setPercent(0.9f);
    }

    // Carried out by the frame update (or by waiting on this activation), never while some
    // other operation is waited for.
    bool advance() override {
        auto core = core_.lock();
        if (isDone() || !allow_ || !core) return false;
        World* world = World::currentOrNull();
        try {
            if (!world) throw SceneError("there is no world to show it in");
            checkSceneTypes(world->registry(), *scene_->data);
            result_ = &world->loadSceneSingle(scene_->name, *scene_->data);
        } catch (const std::exception& e) {
            const std::string error = "cannot activate scene " + scene_->name + ": " + e.what();
            log::message(log::Kind::Error, "content: " + error);
            fail(error);
            return true;
        }
        core->sceneShown(load_);
        succeed();
        return true;
    }

private:
    std::shared_ptr<const detail::SceneData> scene_;
    std::weak_ptr<Operation> load_;
};

class LoadedScene final : public SceneInstance {
public:
    LoadedScene(std::weak_ptr<Core> core, std::string address,
                std::shared_ptr<const detail::SceneData> scene, std::weak_ptr<Operation> load)
        : core_(std::move(core)), scene_(std::move(scene)), load_(std::move(load)) {
        address_ = std::move(address);
        name_ = scene_->name;
    }

    std::shared_ptr<SceneActivation> activate() override {
        if (activation_) return activation_;
        auto core = core_.lock();
        if (!core) return nullptr;
        auto activation = std::make_shared<SceneActivationOperation>(core, scene_, load_);
        core->activations.push_back(activation);
        activation_ = activation;
        return activation_;
    }

private:
    std::weak_ptr<Core> core_;
    std::shared_ptr<const detail::SceneData> scene_;
    std::weak_ptr<Operation> load_;
    std::shared_ptr<SceneActivation> activation_;
};

class SceneLoadOperation final : public EntryOperation<SceneLoad>,
                                 public std::enable_shared_from_this<SceneLoadOperation> {
public:
    SceneLoadOperation(std::shared_ptr<Core> core, std::string_view address, bool activateOnLoad)
        : EntryOperation(core, address, AssetType::Scene),
          address_(address),
          activateOnLoad_(activateOnLoad) {}

    bool advance() override {
        if (!activation_) return advanceEntry();
        if (isDone() || !activation_->isDone()) return false;
        if (activation_->status() == Status::Succeeded)
            succeed();
        else
            fail(activation_->error());
        return true;
    }

protected:
    // Waiting for a load that activates on load carries out the activation too.
    bool advanceWhileWaited() override {
        const bool activated = activation_ && Core::step(*activation_);
        return advance() | activated;
    }

private:
    bool delivered(const std::shared_ptr<void>& asset) override {
        auto scene = std::make_shared<LoadedScene>(
            core_, address_, std::static_pointer_cast<const detail::SceneData>(asset),
            weak_from_this());
        result_ = scene;
        if (!activateOnLoad_) {
            succeed(0.9f);
            return true;
        }
        setPercent(0.9f);
        activation_ = scene->activate();
        if (!activation_) {
            fail("the content system has shut down");
            return true;
        }
        activation_->setAllowSceneActivation(true);
        return true;
    }

    std::string address_;
    bool activateOnLoad_;
    std::shared_ptr<SceneActivation> activation_;
};

ContentSystem* currentSystem = nullptr;

}  // namespace

// ---- ContentSystem ----

ContentSystem::ContentSystem(Settings settings, net::HttpClient& http)
    : core_(std::make_shared<Core>(std::move(settings), http)), previous_(currentSystem) {
    currentSystem = this;
}

ContentSystem::~ContentSystem() {
    if (currentSystem == this) currentSystem = previous_;
}

ContentSystem& ContentSystem::current() {
    if (!currentSystem) throw std::logic_error("no content system exists");
    return *currentSystem;
}

ContentSystem* ContentSystem::currentOrNull() {
    return currentSystem;
}

void ContentSystem::update() {
    core_->frameUpdate();
}

void ContentSystem::attach(Loop& loop) {
    loop.addInputHook([core = std::weak_ptr<Core>(core_)] {
        if (auto live = core.lock()) live->frameUpdate();
    });
}

void ContentSystem::clearResourceLocators() {
    core_->catalogs.clear();
}

std::vector<ResourceLocator> ContentSystem::resourceLocators() const {
    return locatorsOf(core_->catalogs);
}

std::shared_ptr<LocatorsOperation> ContentSystem::initialize() {
    return core_->start<InitializeOperation>();
}

std::shared_ptr<CatalogCheck> ContentSystem::checkForCatalogUpdates() {
    return core_->start<CatalogCheckOperation>();
}

std::shared_ptr<LocatorsOperation> ContentSystem::updateCatalogs(std::vector<std::string> ids) {
    return core_->start<CatalogUpdateOperation>(std::move(ids));
}

std::shared_ptr<Operation> ContentSystem::downloadDependencies(std::vector<std::string> keys) {
    return core_->start<DownloadOperation>(keys);
}

std::shared_ptr<TemplateLoad> ContentSystem::loadTemplate(std::string_view address) {
    return core_->start<AssetOperation<const TemplateAsset>>(address, AssetType::Template);
}

std::shared_ptr<AtlasLoad> ContentSystem::loadAtlas(std::string_view address) {
    return core_->start<AssetOperation<SpriteAtlas>>(address, AssetType::Atlas);
}

std::shared_ptr<AudioLoad> ContentSystem::loadAudioClip(std::string_view address) {
    return core_->start<AssetOperation<audio::AudioClip>>(address, AssetType::Audio);
}

std::shared_ptr<SkeletonLoad> ContentSystem::loadSkeleton(std::string_view address) {
    return core_->start<AssetOperation<const skeletal::SkeletonData>>(address, AssetType::Skeleton);
}

std::shared_ptr<SceneLoad> ContentSystem::loadScene(std::string_view address, bool activateOnLoad) {
    return core_->start<SceneLoadOperation>(address, activateOnLoad);
}

void ContentSystem::release(const std::shared_ptr<Operation>& handle) {
    if (handle) Core::finishRelease(*handle);
}

std::size_t ContentSystem::unloadUnusedAssets() {
    std::size_t freed = 0;
    for (bool again = true; again;) {
        again = false;
        for (auto it = core_->entries.begin(); it != core_->entries.end();) {
            AssetEntry& entry = *it->second;
            if (entry.state != AssetEntry::State::Loaded || entry.handles > 0) {
                ++it;
                continue;
            }
            for (const auto& dependency : entry.dependencies) core_->releaseEntry(*dependency);
            it = core_->entries.erase(it);
            ++freed;
            again = true;
        }
    }
    std::erase_if(core_->bundles, [](const auto& item) { return item.second.expired(); });
    return freed;
}

}  // namespace tavrin::content
