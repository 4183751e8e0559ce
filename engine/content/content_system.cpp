// The front end: ContentSystem, the frame update that advances every operation, and the
// operations' common base.
#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/content/internal/core.h"
#include "engine/loop/loop.h"
#include "engine/net/net.h"

namespace tavrin::content {

using detail::AssetEntry;
using detail::BundleFetch;
using detail::Core;

// ---- the frame update ----

bool Core::pump() {
    // One round takes downloads first, then loading assets, then operations, so a change at one
    // level can be seen by the next in the same round.
    bool progressed = false;
    for (auto it = fetches.begin(); it != fetches.end();) {
        progressed |= advanceFetch(*it->second);
        // A fetch that is ready or failed leaves the map here; asset entries that use it keep it
        // alive through their own shared pointer.
        it = it->second->state == BundleFetch::State::Downloading ? std::next(it)
                                                                  : fetches.erase(it);
    }
    // Collected first, so that advanceEntry() may change the entries map without upsetting a walk
    // over it.
    std::vector<std::shared_ptr<AssetEntry>> loading;
    for (const auto& [key, entry] : entries)
        if (entry->state == AssetEntry::State::Loading) loading.push_back(entry);
    for (const auto& entry : loading) progressed |= advanceEntry(*entry);
    // Works on a copy because an advancing operation may start another, which adds to the vector.
    // The new one gets its first advance in the next round.
    const auto running = operations;
    for (const auto& op : running) progressed |= op->advance();
    std::erase_if(operations, [](const auto& op) { return op->isDone(); });
    return progressed;
}

bool Core::settle() {
    // Ends at the first round that reports no change, so a step must return true only for real
    // progress, or this loop would not end.
    bool any = false;
    while (pump()) any = true;
    return any;
}

void Core::frameUpdate() {
    // Loads settle before activations advance, and settling again afterwards lets operations react
    // to an activation within the same frame. pump() does not advance activations, so settling
    // alone leaves them where they are.
    settle();
    const auto pending = activations;
    for (const auto& activation : pending) activation->advance();
    std::erase_if(activations, [](const auto& op) { return op->isDone(); });
    settle();
}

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
    // Progress never falls: with 0.6 reached, 0.4 leaves 0.6 and 1.3 gives 1. The clamp needs
    // percent_ to be at most 1.
    percent_ = std::clamp(percent, percent_, 1.0f);
}

void Operation::waitForCompletion() {
    // An operation held by its caller ends the wait unfinished, since waiting longer could not
    // complete it.
    while (!isDone() && !heldByCaller()) {
        auto core = core_.lock();
        if (!core) {
            fail("the content system has shut down");
            return;
        }
        core->http.poll();
        // The single | makes both calls run on every pass; with || progress in settle() would skip
        // the second.
        const bool progressed = core->settle() | advanceWhileWaited();
        if (!isDone() && !progressed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// ---- ContentSystem ----

namespace {
ContentSystem* currentSystem = nullptr;
}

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
    // The hook holds the core weakly, so it does not keep the content system alive and does
    // nothing once the system is gone.
    loop.addInputHook([core = std::weak_ptr<Core>(core_)] {
        if (auto live = core.lock()) live->frameUpdate();
    });
}

void ContentSystem::clearResourceLocators() {
    core_->catalogs.clear();
    // Waiting updates go too, or a later download could still put one of them in force.
    core_->pending.clear();
}

std::vector<ResourceLocator> ContentSystem::resourceLocators() const {
    return detail::locatorsOf(core_->catalogs);
}

std::shared_ptr<LocatorsOperation> ContentSystem::initialize() {
    return detail::startInitialize(*core_);
}

std::shared_ptr<CatalogCheck> ContentSystem::checkForCatalogUpdates() {
    return detail::startCatalogCheck(*core_);
}

std::shared_ptr<LocatorsOperation> ContentSystem::updateCatalogs(std::vector<std::string> ids) {
    return detail::startCatalogUpdate(*core_, std::move(ids));
}

std::shared_ptr<Operation> ContentSystem::downloadDependencies(std::vector<std::string> keys) {
    return detail::startDownload(*core_, keys);
}

const std::string& ContentSystem::catalogUpdateFailure() const {
    return core_->updateFailure;
}

std::shared_ptr<TemplateLoad> ContentSystem::loadTemplate(std::string_view address) {
    return detail::startTemplateLoad(*core_, address);
}

std::shared_ptr<AtlasLoad> ContentSystem::loadAtlas(std::string_view address) {
    return detail::startAtlasLoad(*core_, address);
}

std::shared_ptr<AudioLoad> ContentSystem::loadAudioClip(std::string_view address) {
    return detail::startAudioLoad(*core_, address);
}

std::shared_ptr<SkeletonLoad> ContentSystem::loadSkeleton(std::string_view address) {
    return detail::startSkeletonLoad(*core_, address);
}

std::shared_ptr<SceneLoad> ContentSystem::loadScene(std::string_view address, bool activateOnLoad) {
    return detail::startSceneLoad(*core_, address, activateOnLoad);
}

void ContentSystem::release(const std::shared_ptr<Operation>& handle) {
    if (handle) Core::finishRelease(*handle);
}

std::size_t ContentSystem::unloadUnusedAssets() {
    std::size_t freed = 0;
    // Releasing dependencies can free an entry the walk has already passed, so passes repeat until
    // one frees nothing. If a template's atlas sorts before it, the first pass frees the template
    // and the second the atlas.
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
    // Runs after the entries are gone, since they hold the bundles that these weak pointers watch.
    std::erase_if(core_->bundles, [](const auto& item) { return item.second.expired(); });
    return freed;
}

}  // namespace tavrin::content
