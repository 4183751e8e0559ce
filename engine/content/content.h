#pragma once
// The addressable-content system: templates, scenes, sprite atlases and audio clips listed by
// address in content catalogs and stored in bundles, loaded through handles.
//
// Where content lives:
//   - the app's own folder holds the catalogs it ships with ("catalog_<id>.json") and any
//     bundles shipped with it; those are read in place;
//   - the remote folder (a URL) holds the published catalogs, their hash files
//     ("catalog_<id>.hash") and the bundles;
//   - the cache in the persistent data folder ("content-cache/") holds downloaded catalogs
//     ("catalogs/") and bundles ("bundles/<name>/<hash>.bundle").
// Every bundle is checked against the SHA-256 hash its catalog lists before it is used; a
// download is stored under its final name only once it passed that check. A download cut
// short leaves its partial file ("<hash>.bundle.download.part"), which the next attempt
// continues with a byte-range request.
//
// A catalog update takes effect only once the bundles the new catalog needs are all here and
// verified; until then (and for good, when one of them cannot be had) the previous catalog
// and its bundles stay in force, and the next start tries the update again. Once an update
// is applied, cached bundles that no catalog lists any more are removed, and the cache is
// kept within its budget. A bundle that a loaded asset uses is never removed.
//
// Every operation is asynchronous and advanced by update(), once per frame (see attach);
// waitForCompletion() finishes one at once, blocking. Nothing here uses threads.
//
// Publishing, which builds catalogs and bundles, is in publish.h.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tavrin {
class Loop;
class Scene;
struct Sprite;
class SpriteAtlas;
namespace audio {
class AudioClip;
}
namespace net {
class HttpClient;
}
namespace skeletal {
class SkeletonData;
}
}  // namespace tavrin

namespace tavrin::content {

enum class Status { None, Succeeded, Failed };
enum class AssetType { Template, Scene, Atlas, Audio, Skeleton };

namespace detail {
class Core;
}

// One asynchronous operation, shared by its starter and the content system.
class Operation {
public:
    virtual ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    bool isDone() const { return status_ != Status::None; }
    // None while under way.
    Status status() const { return status_; }
    // 0 to 1, never decreasing.
    float percentComplete() const { return percent_; }
    // Why it failed; empty otherwise.
    const std::string& error() const { return error_; }
    // False once released (see ContentSystem::release).
    bool isValid() const { return valid_; }
    // Blocks until the operation is done, advancing it and polling the HTTP client. Returns
    // at once for a scene activation that is still held back.
    void waitForCompletion();

protected:
    explicit Operation(std::weak_ptr<detail::Core> core) : core_(std::move(core)) {}
    void succeed(float percent = 1.0f);
    void fail(std::string error);
    void setPercent(float percent);
    // Does what can be done now; true when anything changed.
    virtual bool advance() = 0;
    // What waitForCompletion does each round.
    virtual bool advanceWhileWaited() { return advance(); }
    virtual bool heldByCaller() const { return false; }
    virtual void onRelease() {}

    std::weak_ptr<detail::Core> core_;

private:
    friend class detail::Core;
    Status status_ = Status::None;
    float percent_ = 0;
    std::string error_;
    bool valid_ = true;
};

// An operation with a result, which reads as empty until it succeeded and after release.
template <class T>
class AsyncOperation : public Operation {
public:
    T result() const { return isValid() && status() == Status::Succeeded ? result_ : T{}; }

protected:
    using Operation::Operation;
    T result_{};
};

// One loaded catalog: its id and the addresses it lists.
struct ResourceLocator {
    std::string id;
    std::vector<std::string> keys;
};

struct SpriteUse {
    std::string componentType;  // the component whose field names the sprite
    std::shared_ptr<Sprite> sprite;
};

struct TemplateAsset {
    std::string address;
    // One object (see engine/scene/serialization.h), for World::instantiate.
    std::shared_ptr<const nlohmann::json> data;
    // Every sprite that a component of the template or its descendants names.
    std::vector<SpriteUse> sprites;
};

// The activation of a loaded scene: it replaces every loaded scene (but the survivors) once
// allowed, in the next update. Progress stays at 0.9 while held back and is 1 when done. Its
// result is the scene shown, until a later scene load replaces it and releases this handle.
class SceneActivation : public AsyncOperation<Scene*> {
public:
    void setAllowSceneActivation(bool allow) { allow_ = allow; }

protected:
    using AsyncOperation::AsyncOperation;
    bool heldByCaller() const override { return !allow_; }
    bool allow_ = false;
};

// A scene whose data is loaded, ready to be activated.
class SceneInstance {
public:
    virtual ~SceneInstance() = default;
    const std::string& address() const { return address_; }
    const std::string& name() const { return name_; }
    // Starts the activation, held back until allowed; later calls return the same one.
    virtual std::shared_ptr<SceneActivation> activate() = 0;

protected:
    std::string address_, name_;
};

using TemplateLoad = AsyncOperation<std::shared_ptr<const TemplateAsset>>;
using AtlasLoad = AsyncOperation<std::shared_ptr<SpriteAtlas>>;
using AudioLoad = AsyncOperation<std::shared_ptr<audio::AudioClip>>;
using SceneLoad = AsyncOperation<std::shared_ptr<SceneInstance>>;
using SkeletonLoad = AsyncOperation<std::shared_ptr<const skeletal::SkeletonData>>;
using LocatorsOperation = AsyncOperation<std::vector<ResourceLocator>>;
// Ids of the catalogs whose published hash differs from the loaded one; none when the
// check failed.
using CatalogCheck = AsyncOperation<std::optional<std::vector<std::string>>>;

struct Settings {
    // Content shipped with the app: catalogs and bundles, read in place.
    std::filesystem::path appFolder;
    // URL of the remote content folder, read at each initialize (so it may follow settings
    // chosen at start); none or empty for no remote content.
    std::function<std::string()> remoteUrl;
    // The catalogs to load; empty loads every catalog in appFolder. A listed catalog that
    // neither the cache nor the app holds starts empty, so the first update fetches it.
    std::vector<std::string> catalogIds;
    // Downloaded content; empty for storage::dataRoot() + "/content-cache" at initialize.
    std::filesystem::path cacheFolder;
    // The most bytes of bundles the cache keeps: after an update is applied, the bundles
    // used longest ago go first, those in use never.
    std::uint64_t cacheBudget = std::uint64_t{1} << 30;
    // Called as a scene is activated, before its objects are made, with the navigation mesh
    // baked for it when it was published (none for a scene without one). An error it throws
    // fails the activation, and the scenes shown stay.
    std::function<void(std::optional<std::string_view> baked)> loadNavMesh;
};

class ContentSystem {
public:
    ContentSystem(Settings settings, net::HttpClient& http);
    ~ContentSystem();
    ContentSystem(const ContentSystem&) = delete;
    ContentSystem& operator=(const ContentSystem&) = delete;

    // The most recently constructed live content system.
    static ContentSystem& current();
    static ContentSystem* currentOrNull();

    // Advances every operation in flight and carries out allowed scene activations.
    void update();
    // Runs update() in the loop's input phase for as long as this system lives; attach it
    // after the HTTP client's polling so each frame sees that frame's transfers.
    void attach(Loop& loop);

    // Forgets the loaded catalogs (and any waiting update); loaded assets stay loaded.
    void clearResourceLocators();
    std::vector<ResourceLocator> resourceLocators() const;
    // Loads the catalogs: the cached copy of each (from an earlier update) if it is sound,
    // else the app's own. Result: the loaded locators.
    std::shared_ptr<LocatorsOperation> initialize();
    std::shared_ptr<CatalogCheck> checkForCatalogUpdates();
    // Downloads the published catalogs and checks them against their hash files. A catalog
    // whose bundles are all here replaces the loaded one (and is cached) at once; any other
    // waits for downloadDependencies to bring its bundles. Result: the updated locators.
    std::shared_ptr<LocatorsOperation> updateCatalogs(std::vector<std::string> ids);
    // Makes the bundles that the assets under `keys` need (the union over all keys)
    // available locally, downloading what the app and the cache lack; keys are looked up in
    // the catalogs an update fetched before those in force. When it ends, each waiting
    // catalog whose bundles are now all here is applied, and each that needed a bundle that
    // failed is dropped (see catalogUpdateFailure). Progress counts bytes to download.
    std::shared_ptr<Operation> downloadDependencies(std::vector<std::string> keys);
    // Why the latest catalog update was not applied, for the caller to report; empty when it
    // was (or is still waiting for its bundles). The previous catalogs then stay in force.
    const std::string& catalogUpdateFailure() const;

    std::shared_ptr<TemplateLoad> loadTemplate(std::string_view address);
    std::shared_ptr<AtlasLoad> loadAtlas(std::string_view address);
    std::shared_ptr<AudioLoad> loadAudioClip(std::string_view address);
    // Needs the skeleton reader (see SkeletonReader).
    std::shared_ptr<SkeletonLoad> loadSkeleton(std::string_view address);
    // Single mode: the scene replaces every loaded scene when activated, and the handles of
    // the scenes it replaces are released. With activateOnLoad the load is done once the
    // scene is active; otherwise it is done with the data loaded, at 0.9, and the result's
    // activate() does the rest.
    std::shared_ptr<SceneLoad> loadScene(std::string_view address, bool activateOnLoad = true);

    // Releases a handle: it becomes invalid, and an asset that no handle holds any more is
    // freed by the next unloadUnusedAssets. Releasing twice does nothing.
    void release(const std::shared_ptr<Operation>& handle);
    // Frees every loaded asset that no handle holds. Returns how many were freed.
    std::size_t unloadUnusedAssets();

private:
    std::shared_ptr<detail::Core> core_;
    ContentSystem* previous_ = nullptr;
};

// Skeleton files are read by the skeletal module, which sits above this one and installs its
// reader here (skeletal::installContentReader); until then skeletons neither publish nor load.
// A skeleton depends on the atlases it names, which load first.
struct SkeletonReader {
    // The atlas addresses a file names. Throws std::runtime_error when it is no skeleton file.
    std::function<std::vector<std::string>(std::string_view file)> atlases;
    // The skeleton, its sprites taken from the atlases `atlas` supplies by address (nullptr
    // for one it lacks). Throws std::runtime_error naming the place at fault.
    std::function<std::shared_ptr<const skeletal::SkeletonData>(
        const std::string& address, std::string_view file,
        const std::function<std::shared_ptr<SpriteAtlas>(const std::string&)>& atlas)>
        read;
};
void setSkeletonReader(SkeletonReader reader);

}  // namespace tavrin::content
