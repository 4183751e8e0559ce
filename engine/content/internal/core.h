#pragma once
// The content system's shared state and the steps its operations are made of. Internal to
// engine/content: the interface is content.h.
//
// The work is split by concern:
//   catalog_loading.cpp   which catalogs are in force, from the cache or the app, and the
//                         updates that wait for their bundles
//   bundle_fetch.cpp      making a bundle's file present: found locally or downloaded
//   bundle_cache.cpp      the cache folder and its upkeep, and the hash check of a bundle
//                         before it is used
//   asset_decoding.cpp    asset entries and building assets from a bundle's bytes
//   *_operations.cpp      the operations handed to callers
//   content_system.cpp    the front end: ContentSystem and the frame update
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/bundle.h"
#include "engine/content/catalog.h"
#include "engine/content/content.h"

namespace tavrin::net {
class HttpRequest;
}

namespace tavrin::content::detail {

namespace fs = std::filesystem;

struct LoadedBundle {
    LoadedBundle(std::string bundleHash, std::string bytes)
        : hash(std::move(bundleHash)), archive(std::move(bytes)) {}
    std::string hash;
    BundleArchive archive;
};

// Makes one bundle's file present on this device: found in the cache or the app, or
// downloaded into the cache. A download goes to `downloadPath` (by way of its ".part" file,
// which an interrupted download leaves for the next attempt to continue) and takes its final
// name once it passed its hash check.
struct BundleFetch {
    enum class State { Ready, Downloading, Failed };
    BundleInfo info;
    State state = State::Failed;
    fs::path path;          // the bundle file once Ready (for a download: its final name)
    fs::path downloadPath;  // a download until it passed its hash check
    std::shared_ptr<net::HttpRequest> request;
    bool restarted = false;  // a continued download failed its check and began again
    std::string error;

    std::uint64_t bytesDone() const;
};

struct SceneData {
    std::string name;
    std::shared_ptr<const nlohmann::json> data;
    std::optional<std::string> navMesh;  // baked, when the scene has one
};

// One loaded (or loading) asset, shared by every handle to it.
struct AssetEntry {
    enum class State { Loading, Loaded, Failed };
    std::string key, address;
    AssetInfo info;
    BundleInfo bundle;
    State state = State::Loading;
    int handles = 0;
    std::vector<std::shared_ptr<AssetEntry>> dependencies;  // atlases and skeletons, each once
    std::shared_ptr<BundleFetch> fetch;
    std::shared_ptr<const LoadedBundle> bundleData;
    std::shared_ptr<void> asset;  // TemplateAsset, SpriteAtlas, AudioClip, SceneData, skeleton
    std::string error;

    float percent() const;
};

// A catalog fetched by an update that waits until every bundle it needs is present and
// verified; until then the catalog of the same id stays in force.
struct PendingCatalog {
    std::shared_ptr<const Catalog> catalog;
    std::string bytes;  // as published, for the cache once it is applied
};

std::vector<ResourceLocator> locatorsOf(const std::vector<std::shared_ptr<const Catalog>>& list);

class Core : public std::enable_shared_from_this<Core> {
public:
    Core(Settings s, net::HttpClient& client) : settings(std::move(s)), http(client) {}

    Settings settings;
    net::HttpClient& http;
    fs::path cacheFolder;
    std::string remoteUrl;                                 // ends with "/", or empty for none
    std::vector<std::shared_ptr<const Catalog>> catalogs;  // in force
    std::vector<PendingCatalog> pending;
    std::string updateFailure;  // why the latest catalog update was not applied
    std::map<std::string, std::shared_ptr<AssetEntry>> entries;        // by bundle hash + address
    std::map<std::string, std::weak_ptr<const LoadedBundle>> bundles;  // by hash
    std::map<std::string, std::shared_ptr<BundleFetch>> fetches;       // downloading, by hash
    std::vector<std::shared_ptr<Operation>> operations;                // under way
    std::vector<std::shared_ptr<Operation>> activations;               // scene activations
    std::vector<std::weak_ptr<Operation>> shownScenes;  // handles of the scene now shown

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

    // ---- the frame update (content_system.cpp) ----
    // One round over downloads, loading assets and operations; true when anything changed.
    bool pump();
    // Pumps until nothing changes; true when anything did.
    bool settle();
    void frameUpdate();

    // ---- catalogs (catalog_loading.cpp) ----
    void resolvePlaces();
    std::vector<std::string> catalogIdsToLoad() const;
    // The cached copy of a catalog if it is sound, else the app's own, else an empty one.
    std::shared_ptr<const Catalog> loadCatalog(const std::string& id, std::string& error);
    // The asset at an address in the catalogs in force; with `pendingFirst`, a pending
    // catalog's asset comes before them.
    const AssetInfo* findAsset(std::string_view address, const Catalog** owner,
                               bool pendingFirst = false) const;
    // Takes the catalogs an update fetched: each is applied at once when its bundles are all
    // here, else it waits in `pending`.
    void takeUpdatedCatalogs(std::vector<PendingCatalog> updated);
    // After a download: applies the pending catalogs whose bundles are all here now, and
    // drops those that need a bundle in `failed` (by hash), keeping their predecessors.
    void settlePending(const std::set<std::string>& failed, const std::string& errors);

    // ---- bundles (bundle_fetch.cpp) ----
    std::shared_ptr<BundleFetch> fetch(const BundleInfo& info);
    bool advanceFetch(BundleFetch& f);

    // ---- the cache and hash checks (bundle_cache.cpp) ----
    fs::path cachedCatalogPath(std::string_view id) const;
    fs::path cachedBundlePath(const BundleInfo& info) const;
    // The bundle's file in the cache or the app, of the listed size; empty when neither has it.
    fs::path localBundle(const BundleInfo& info) const;
    // Unverified downloads left by an earlier run (partial files stay, to be continued).
    void removeStaleDownloads() const;
    // After a catalog update was applied: removes the cached bundles that no catalog lists
    // and nothing uses, then keeps the cache within its budget.
    void cleanCache() const;
    // Reads a present bundle and checks it against its hash; a damaged cached copy is removed.
    std::shared_ptr<const LoadedBundle> openBundle(const BundleFetch& f, std::string& error);

    // ---- assets (asset_decoding.cpp) ----
    std::shared_ptr<AssetEntry> acquire(const std::string& address, AssetType type,
                                        std::string& error);
    void releaseEntry(AssetEntry& entry);
    bool advanceEntry(AssetEntry& entry);
    // After a single-mode scene became active: the load and activation handles of the scenes
    // it replaced are released, so those scenes let go of their assets, and an activation's
    // result no longer names a scene that is gone.
    void sceneShown(std::vector<std::weak_ptr<Operation>> handles);

private:
    bool failFetch(BundleFetch& f, std::string error);
    void requestBundle(BundleFetch& f);
    bool failEntry(AssetEntry& entry, std::string error);
    void applyCatalog(const PendingCatalog& update);
    // Hashes of the bundles that loaded assets, open bundles and downloads under way use.
    std::set<std::string> bundlesInUse() const;
};

// The operations ContentSystem starts (catalog_operations.cpp, asset_operations.cpp).
std::shared_ptr<LocatorsOperation> startInitialize(Core& core);
std::shared_ptr<CatalogCheck> startCatalogCheck(Core& core);
std::shared_ptr<LocatorsOperation> startCatalogUpdate(Core& core, std::vector<std::string> ids);
std::shared_ptr<Operation> startDownload(Core& core, const std::vector<std::string>& keys);
std::shared_ptr<TemplateLoad> startTemplateLoad(Core& core, std::string_view address);
std::shared_ptr<AtlasLoad> startAtlasLoad(Core& core, std::string_view address);
std::shared_ptr<SkeletonLoad> startSkeletonLoad(Core& core, std::string_view address);
std::shared_ptr<AudioLoad> startAudioLoad(Core& core, std::string_view address);
std::shared_ptr<SceneLoad> startSceneLoad(Core& core, std::string_view address,
                                          bool activateOnLoad);

}  // namespace tavrin::content::detail
