/*
 * Runs start-up as a chain of coroutines. Async keeps the callback and the prompt, StartLoad
 * subscribes to GameInit and starts Load, and Load awaits the script pack sync, the version check
 * and the content update in that order before it calls the callback. The steps report through the
 * members luaOk, needVersionUpdate and outcome_ instead of return values, so Load tests them right
 * after the step that sets them. A method with a patch slot looks there first and hands the call
 * to a script's replacement if there is one. The main scene loads apart from this chain, when
 * GameInit is raised.
 */
#include "update/EntryManager.h"

#include <chrono>
#include <filesystem>

#include <fmt/format.h>

#include "app/Deployment.h"
#include "app/GameConst.h"
#include "app/Platform.h"
#include "app/SingleTon.h"
#include "app/StartScreens.h"
#include "app/UmengSdk.h"
#include "app/Utils.h"
#include "assets/TransitionalManager.h"
#include "core/EventManager.h"
#include "core/LogManager.h"
#include "engine/base/text.h"
#include "engine/content/content.h"
#include "engine/log/log.h"
#include "engine/net/net.h"
#include "engine/services/services.h"
#include "engine/storage/signature.h"
#include "engine/storage/storage.h"
#include "lua/LuaManager.h"
#include "update/PackStore.h"
#include "update/PackUtil.h"
#include "update/Paths.h"

using tavrin::Task;
namespace content = tavrin::content;
namespace storage = tavrin::storage;

namespace {

using namespace std::chrono_literals;

// Bounds of the pipeline's requests. The texts are a few bytes and answer quickly; the pack
// is bounded by the deployment settings, and a deadline that cuts it resumes at the next
// start.
constexpr std::uint64_t kTextMaxBytes = 4096;
constexpr auto kTextDeadline = 30s;
constexpr auto kPackDeadline = 10min;

void milestone(const std::string& evt) {
    SingleTon<UmengSdk>::Instance()->SendEvent(evt);
}

// The cast drops the decimals: 0.999 gives 99, and 100 appears only when the fraction reaches 1.
int percent(float fraction) {
    return static_cast<int>(fraction * 100);
}

// Why the downloaded pack's signature does not hold; empty when it does.
std::string signatureProblem(const std::string& publicKey, const std::string& pack,
                             const tavrin::net::HttpRequest& signature) {
    // The request must already be finished here; downloadPack awaits it before calling.
    if (signature.result() != tavrin::net::Result::Success)
        return "its signature is not available: " + signature.error();
    // A StorageError becomes a reason as well, so a pack whose signature could not be checked is
    // refused just like one whose signature does not match.
    try {
        if (!storage::PublicKey::parse(publicKey).verifies(storage::readAll(pack),
                                                           signature.text()))
            return "Lua.pack.sig is not a valid signature of it";
    } catch (const storage::StorageError& e) {
        return std::string("its signature cannot be checked: ") + e.what();
    }
    return {};
}

// Why the downloaded pack does not open; empty when its index reads.
std::string openProblem(const std::string& pack) {
    // This runs on the download before it is stored, so a pack that does not open never takes the
    // stored one's place.
    try {
        tavrin::PackUtil::prepare(pack);
    } catch (const tavrin::PackError& e) {
        return std::string("it does not open: ") + e.what();
    }
    return {};
}

// A content operation that failed writes why to the log; the pipeline goes on.
void logIfFailed(const content::Operation& operation, std::string_view step) {
    if (operation.status() == content::Status::Failed)
        LogManager::Error(fmt::format("{} failed: {}", step, operation.error()));
}

}  // namespace

// The member initialisers have already run when this patch is called, so it adds to construction,
// whereas in the other methods a patch replaces the body.
EntryManager::EntryManager() {
    if (auto* p = kCtor.patch()) [[unlikely]]
        p->call(this);
}

void EntryManager::Async(std::function<void()> onComplete,
                         tavrin::Handle<tavrin::Component> updatePrompt) {
    if (auto* p = kAsync.patch()) [[unlikely]]
        return p->call(this, std::move(onComplete), std::move(updatePrompt));
    // Both values are stored before StartLoad because Load and checkVersion read them from the
    // members.
    events = std::move(onComplete);
    uiUpdateTips = std::move(updatePrompt);
    StartLoad();
}

void EntryManager::StartLoad() {
    if (auto* p = kStartLoad.patch()) [[unlikely]]
        return p->call(this);
    tavrin::log::console("添加监听加载场景");
    // Subscribing before the task starts means that a GameInit raised during Load, for instance by
    // the completion callback, already finds loadMain listening.
    EventManager::on(GameEvent::GameInit, Listener(this, &EntryManager::loadMain));
    tavrin::startTask(*this, Load());
}

Task EntryManager::Load() {
    if (auto* p = kLoad.patch()) [[unlikely]]
        return p->call<Task>(this);
    // The lambda takes the object as a parameter and captures nothing: parameters are copied into
    // the coroutine's frame, while captures would die with the temporary lambda at the end of this
    // statement. The patch slot is tested outside the coroutine, when Load is called.
    return [](EntryManager* self) -> Task {
        milestone(UEvent::InitLua);
        try {
            // This has to come before AsyncLua, since it deletes the file at the download path,
            // where this run will put its own pack. A failure is only logged, as start-up can go
            // on with the leftovers in place.
            PackStore::removeLeftovers();
        } catch (const std::exception& e) {
            LogManager::Warn(std::string("leftovers of an earlier store stay: ") + e.what());
        }
        co_await self->AsyncLua();
        // Even with an older pack stored, a failed sync ends start-up here, and the completion
        // callback stays uncalled in events.
        if (!self->luaOk) {
            self->outcome_ = Outcome::ScriptSyncFailed;
            Platform::getInstance()->ShowToast("网络不佳，请退出重试");
            co_return;
        }
        try {
            SingleTon<LuaManager>::Instance()->Preload();
        } catch (...) {
            // Start-up ends here; the error goes on to be reported as uncaught.
            self->outcome_ = Outcome::PreloadFailed;
            throw;
        }
        co_await self->checkVersion();
        if (self->needVersionUpdate) {
            self->outcome_ = Outcome::UpdateRequired;
            co_return;
        }
        self->BeforeAsyncBundle();
        milestone(UEvent::InitRes);
        co_await self->AsyncBundle();
        milestone(UEvent::LoadMain);
        // Completed is set before the callback runs, so code called from it already sees that
        // outcome; it changes to BringUpFailed only if an exception escapes.
        self->outcome_ = Outcome::Completed;
        // The exchange empties events before the call, so the callback cannot run a second time,
        // and completionCallback() is empty while it runs and after it throws.
        if (auto done = std::exchange(self->events, nullptr)) {
            try {
                done();
            } catch (...) {
                self->outcome_ = Outcome::BringUpFailed;
                throw;
            }
        }
    }(this);
}

Task EntryManager::AsyncLua() {
    if (auto* p = kAsyncLua.patch()) [[unlikely]]
        return p->call<Task>(this);
    return [](EntryManager* self) -> Task {
        self->SendEvent(Loading::CheckingUpdate, 0);
        // Without a stored meta this is nullopt, which makes same false below and leads straight
        // to the download.
        const std::optional<std::string> stored = PackStore::meta();
        const std::string folder = self->getRemotePathWithVersion();
        LogManager::Log("md5path: " + folder + "Lua.meta");
        auto meta = tavrin::Services::httpClient().get(
            folder + "Lua.meta", {.maxBytes = kTextMaxBytes, .timeout = kTextDeadline});
        // Progress is sent before the test for the end, so the final value is reported too, and a
        // request that is already done costs no extra frame.
        for (;;) {
            self->SendEvent(Loading::CheckingUpdate, percent(meta->downloadProgress()));
            if (meta->isDone()) break;
            co_await tavrin::nextFrame();
        }
        if (meta->result() != tavrin::net::Result::Success) {
            self->luaOk = false;
            LogManager::Error("check remote md5 failed");
            LogManager::Error(meta->error());
            co_return;
        }
        const std::string remote = meta->text();
        const bool same = stored && remote == *stored;
        LogManager::Log(std::string("md5") + (same ? "True" : "False"));
        if (same) {
            LogManager::Log("lua no change");
            // A stored pack that is not the one its meta names, or that is missing or
            // unreadable, counts as a change.
            if (PackStore::packMatches(remote)) {
                self->openStoredPack();
                if (self->luaOk) co_return;
                // The failed open cleared the flag, but here that only calls for a fresh download,
                // so it is set again; otherwise the test after downloadPack would fail even when
                // the download succeeded.
                self->luaOk = true;
            } else {
                LogManager::Warn("stored script pack is not the one its meta names");
            }
        }
        co_await self->downloadPack(folder, remote);
        // openProblem opened the pack at its download path, and storing has since taken it from
        // there, so it is prepared again at its final path.
        if (self->luaOk) self->openStoredPack();
    }(this);
}

// This method is itself a coroutine, so folder and remote are taken by value to stay alive across
// its suspensions. The checks run in the order transfer, digest, signature, index, store; the
// first to fail fills problem, and the later ones are skipped.
Task EntryManager::downloadPack(std::string folder, std::string remote) {
    SendEvent(Loading::CheckingLua, 0);
    auto& http = tavrin::Services::httpClient();
    const std::string download = UpdatePaths::downloadedPack();
    // A part kept from an interrupted download is resumed only when the meta is the pack's
    // digest, which then proves the joined file.
    const bool checkable = PackStore::isDigest(remote);
    // The error_code overload of remove keeps a file that cannot be deleted from throwing; the
    // result is deliberately not looked at.
    std::error_code ignored;
    if (!checkable) std::filesystem::remove(download + ".part", ignored);
    std::string problem;
    // The loop makes at most two attempts. If attempt 0 resumed a part and the digest differs, the
    // file is deleted and attempt 1 follows; a mismatch there, or after a download that resumed 0
    // bytes, sets problem. A transfer that fails is not repeated.
    for (int attempt = 0;; ++attempt) {
        auto pack =
            http.get(folder + "Lua.pack", {.toFile = download,
                                           .resume = checkable,
                                           .maxBytes = Deployment::current().maxDownloadBytes,
                                           .timeout = kPackDeadline});
        for (;;) {
            SendEvent(Loading::CheckingLua, percent(pack->downloadProgress()));
            if (pack->isDone()) break;
            co_await tavrin::nextFrame();
        }
        if (pack->result() != tavrin::net::Result::Success) {
            problem = pack->error();
            break;
        }
        if (!checkable || PackStore::fileHasDigest(download, remote)) break;
        std::filesystem::remove(download, ignored);
        // The kept part may have been of another pack: then once more from the start.
        if (attempt == 0 && pack->resumedBytes() > 0) continue;
        problem = "Lua.pack: its MD5 digest is not the one Lua.meta names";
        break;
    }
    // The digest shows that the file is the one Lua.meta names; the signature is checked with a
    // key from the deployment settings, which is not fetched along with the pack.
    const std::string& publicKey = Deployment::current().packPublicKey;
    if (problem.empty() && !publicKey.empty()) {
        auto signature = http.get(folder + "Lua.pack.sig",
                                  {.maxBytes = kTextMaxBytes, .timeout = kTextDeadline});
        co_await tavrin::until(signature);
        if (auto why = signatureProblem(publicKey, download, *signature); !why.empty())
            problem = "Lua.pack: " + why;
    }
    if (problem.empty()) {
        if (auto why = openProblem(download); !why.empty()) problem = "Lua.pack: " + why;
    }
    if (problem.empty()) {
        try {
            storeDownloadedPack(download, remote);
        } catch (const storage::StorageError& e) {
            problem = std::string("Lua.pack cannot be stored: ") + e.what();
        }
    }
    if (!problem.empty()) {
        // The stored files stay as they were.
        std::filesystem::remove(download, ignored);
        LogManager::Error("download remote lua failed");
        LogManager::Error(problem);
        luaOk = false;
    }
}

// Reports failure through luaOk instead of throwing, because AsyncLua treats it in two ways:
// before a download it is a reason to fetch the pack, after one it ends the sync.
void EntryManager::openStoredPack() {
    try {
        tavrin::PackUtil::prepare(UpdatePaths::storedPack());
    } catch (const std::exception& e) {
        LogManager::Error(std::string("stored script pack unreadable: ") + e.what());
        luaOk = false;
    }
}

void EntryManager::storeDownloadedPack(const std::string& file, const std::string& md5) {
    // A script's replacement of unZipLua gets the pack's bytes, as unZipLua always did.
    if (kUnZipLua.patch()) [[unlikely]] {
        // The replacement receives bytes and not the file, so the download is deleted here. On the
        // other path PackStore::replace moves the file away, and nothing is left to delete.
        unZipLua(storage::readAll(file), md5);
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        return;
    }
    PackStore::replace(file, md5);
}

void EntryManager::unZipLua(const std::string& datas, const std::string& md5) {
    if (auto* p = kUnZipLua.patch()) [[unlikely]]
        return p->call(this, datas, md5);
    // PackStore::replace needs a file that is complete on disk, so the bytes first go to the
    // download path. If the process ends between the two calls, removeLeftovers deletes that file
    // at the next start.
    storage::writeAtomic(UpdatePaths::downloadedPack(), datas);
    PackStore::replace(UpdatePaths::downloadedPack(), md5);
}

Task EntryManager::checkVersion() {
    if (auto* p = kCheckVersion.patch()) [[unlikely]]
        return p->call<Task>(this);
    return [](EntryManager* self) -> Task {
        self->SendEvent(Loading::CheckingVersion, 0);
        self->needVersionUpdate = false;
        // This path has no version in it, so builds of different versions on the same channel and
        // catalog path read the same Version.txt; a versioned folder would only tell a build about
        // itself.
        const std::string address = self->getRemotePath() + "Version.txt";
        auto request = tavrin::Services::httpClient().get(
            address, {.maxBytes = kTextMaxBytes, .timeout = kTextDeadline});
        while (!request->isDone()) {
            self->SendEvent(Loading::CheckingVersion, percent(request->downloadProgress()));
            co_await tavrin::nextFrame();
        }
        LogManager::Log("版本号路径" + address);
        LogManager::Log("本地版本" + GameConst::Version);
        std::optional<int> local, remote;
        // Starts as the request's own error and is replaced when the text arrived but did not
        // parse, so the log names the cause that applies.
        std::string error = request->error();
        if (request->result() == tavrin::net::Result::Success) {
            local = tavrin::Utils::tryVersionToInt(GameConst::Version);
            remote = tavrin::Utils::tryVersionToInt(request->text());
            if (!local || !remote) error = "not a version of three numbers";
        }
        if (!local || !remote) {
            // The check never completes: start-up stops here with no message to the player.
            LogManager::Log("版本比对失败" + error);
            self->outcome_ = Outcome::VersionCheckFailed;
            // The condition is never true, so this coroutine and the Load awaiting it stay
            // suspended. The dereferences of local and remote below rely on that.
            co_await tavrin::waitUntil([] { return false; });
        }
        LogManager::Log("远端版本" + request->text());
        // Only a lower local version asks for an update; an equal or higher one lets start-up go
        // on.
        if (*local < *remote) {
            // An empty handle or a component that is not an UpdatePrompt gives null here; no
            // prompt is shown then, but start-up still stops because the flag is set regardless.
            if (auto* prompt = dynamic_cast<UpdatePrompt*>(self->uiUpdateTips.get()))
                prompt->show();
            self->needVersionUpdate = true;
        }
        self->SendEvent(Loading::CheckingVersion, 100);
    }(this);
}

// Does nothing by itself: it is a place for a script to step in between the version check and the
// content update.
void EntryManager::BeforeAsyncBundle() {
    if (auto* p = kBeforeAsyncBundle.patch()) [[unlikely]]
        return p->call(this);
}

Task EntryManager::AsyncBundle() {
    if (auto* p = kAsyncBundle.patch()) [[unlikely]]
        return p->call<Task>(this);
    // A failed content operation is logged and sets no flag, so Load still goes on to the
    // completion callback.
    return [](EntryManager* self) -> Task {
        content::ContentSystem& system = content::ContentSystem::current();
        system.clearResourceLocators();
        LogManager::Log(GameConst::RemoteAddress + "async bundle");
        auto initialize = system.initialize();
        co_await initialize;
        logIfFailed(*initialize, "content initialize");
        LogManager::Log("finish initialize async");
        auto check = system.checkForCatalogUpdates();
        co_await check;
        LogManager::Log("finish check for catalog");
        logIfFailed(*check, "catalog check");
        const auto list = check->result();
        // A missing list and an empty one are different answers: the first means the check gave no
        // result, the second that nothing needs updating. Both end the step after releasing the
        // check.
        if (!list) {
            LogManager::Log("loadingList is 空");
            system.release(check);
            co_return;
        }
        if (list->empty())
            LogManager::Log("no update list");
        else
            LogManager::Log(fmt::format("update list {}=={}", list->size(), list->front()));
        system.release(check);
        if (list->empty()) {
            LogManager::Log("no bundle update");
            co_return;
        }
        auto update = system.updateCatalogs(*list);
        co_await update;
        logIfFailed(*update, "catalog update");
        const std::vector<content::ResourceLocator> locators = update->result();
        // Fast joins the keys of all locators into one download with a single progress value; the
        // other branch downloads one locator after another.
        if (GameConst::loadingMethod == LoadingBundleMethod::Fast) {
            LogManager::Log("快速加载");
            std::vector<std::string> keys;
            for (const auto& locator : locators)
                keys.insert(keys.end(), locator.keys.begin(), locator.keys.end());
            if (keys.empty()) {
                // No download will run to report progress, so the finished value is sent directly.
                self->SendEvent(Loading::LoadingBundle, 100);
                system.release(update);
                co_return;
            }
            auto download = system.downloadDependencies(keys);
            LogManager::Log(fmt::format("开始下载{}==={}==={}",
                                        download->isDone() ? "True" : "False",
                                        download->percentComplete(), keys.size()));
            while (!download->isDone()) {
                self->SendEvent(Loading::LoadingBundle, percent(download->percentComplete()));
                co_await tavrin::nextFrame();
            }
            logIfFailed(*download, "bundle download");
            LogManager::Log("下载完成");
            system.release(update);
            co_return;
        }
        LogManager::Log("安全加载");
        // With no locators this is 0, but the loop that divides by it then never runs.
        const float count = static_cast<float>(locators.size());
        int downCount = 0;
        for (const auto& locator : locators) {
            auto download = system.downloadDependencies(locator.keys);
            while (!download->isDone()) {
                self->SendEvent(
                    Loading::LoadingBundle,
                    static_cast<int>(download->percentComplete() * (downCount + 1) / count * 100));
                co_await tavrin::nextFrame();
            }
            logIfFailed(*download, "bundle download");
            ++downCount;
            // Released before the next locator starts, so this loop holds one download at a time.
            system.release(download);
        }
        system.release(update);
    }(this);
}

// The payload is built from the address of the single data member, which the next call overwrites,
// so a listener should copy the values it needs later.
void EntryManager::SendEvent(Loading state, int progress) {
    if (auto* p = kSendEvent.patch()) [[unlikely]]
        return p->call(this, state, progress);
    data.state = state;
    data.progress = progress;
    EventManager::sendEvent(GameEvent::Loading, EventPayload(&data));
}

void EntryManager::loadMain(const EventPayload& payload) {
    if (auto* p = kLoadMain.patch()) [[unlikely]]
        return p->call(this, payload);
    // This removes every GameInit listener, not just this object's, so raising the event again
    // does not load the scene twice; any other subscriber is dropped with it.
    EventManager::offAll(GameEvent::GameInit);
    LoadMainScene();
}

void EntryManager::LoadMainScene() {
    if (auto* p = kLoadMainScene.patch()) [[unlikely]]
        return p->call(this);
    // The callback is built on the first call and kept, so later calls pass the same one. It
    // raises LoadComplete before it records the milestone.
    if (!onMainSceneLoaded)
        onMainSceneLoaded = [] {
            EventManager::sendEvent(GameEvent::LoadComplete);
            milestone(UEvent::EnterMain);
        };
    SingleTon<TransitionalManager>::Instance()->loadScene(kMainScene, onMainSceneLoaded);
}

std::string EntryManager::getRemotePath() {
    if (auto* p = kGetRemotePath.patch()) [[unlikely]]
        return p->call<std::string>(this);
    return GameConst::RemoteAddress + GameConst::Channel + "/" + GameConst::CatalogPath + "/";
}

std::string EntryManager::getRemotePathWithVersion() {
    if (auto* p = kGetRemotePathWithVersion.patch()) [[unlikely]]
        return p->call<std::string>(this);
    // With channel "c", version "1.2.0" and catalog path "p", this appends "c/1.2.0/p/" to the
    // remote address, where getRemotePath appends "c/p/". No separator is put after the address,
    // so it has to end with its own slash.
    return GameConst::RemoteAddress + GameConst::Channel + "/" + GameConst::Version + "/" +
           GameConst::CatalogPath + "/";
}

std::string EntryManager::root() {
    if (auto* p = kRoot.patch()) [[unlikely]]
        return p->call<std::string>();
    return UpdatePaths::root();
}

std::string EntryManager::DataRoot() {
    if (auto* p = kDataRoot.patch()) [[unlikely]]
        return p->call<std::string>();
    return UpdatePaths::DataRoot();
}

std::string EntryManager::ExtRoot() {
    if (auto* p = kExtRoot.patch()) [[unlikely]]
        return p->call<std::string>();
    // Gives the same folder as DataRoot but asks UpdatePaths directly, so a patch on DataRoot does
    // not affect it.
    return UpdatePaths::DataRoot();
}
