#include "update/EntryManager.h"

#include <cctype>

#include <fmt/format.h>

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
#include "engine/storage/digest.h"
#include "engine/storage/storage.h"
#include "lua/LuaManager.h"
#include "update/PackUtil.h"
#include "update/Paths.h"

using tavrin::Task;
namespace content = tavrin::content;
namespace storage = tavrin::storage;

namespace {

void milestone(const std::string& evt) {
    SingleTon<UmengSdk>::Instance()->SendEvent(evt);
}

int percent(float fraction) {
    return static_cast<int>(fraction * 100);
}

std::string storedMetaText() {
    const std::string path = UpdatePaths::storedMeta();
    if (!storage::exists(path)) return {};
    return std::string(tavrin::text::withoutBom(storage::readAll(path)));
}

bool isMd5Text(const std::string& text) {
    if (text.size() != 32) return false;
    for (unsigned char c : text)
        if (!std::isxdigit(c)) return false;
    return true;
}

}  // namespace

EntryManager::EntryManager() {
    if (auto* p = kCtor.patch()) [[unlikely]]
        p->call(this);
}

void EntryManager::Async(std::function<void()> onComplete,
                         tavrin::Handle<tavrin::Component> updatePrompt) {
    if (auto* p = kAsync.patch()) [[unlikely]]
        return p->call(this, std::move(onComplete), std::move(updatePrompt));
    events = std::move(onComplete);
    uiUpdateTips = std::move(updatePrompt);
    StartLoad();
}

void EntryManager::StartLoad() {
    if (auto* p = kStartLoad.patch()) [[unlikely]]
        return p->call(this);
    tavrin::log::console("添加监听加载场景");
    EventManager::on(GameEvent::GameInit, Listener(this, &EntryManager::loadMain));
    tavrin::startTask(*this, Load());
}

Task EntryManager::Load() {
    if (auto* p = kLoad.patch()) [[unlikely]]
        return p->call<Task>(this);
    return [](EntryManager* self) -> Task {
        milestone(UEvent::InitLua);
        co_await self->AsyncLua();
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
        self->outcome_ = Outcome::Completed;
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
        const bool hasStored = storage::exists(UpdatePaths::storedMeta());
        const std::string stored = storedMetaText();
        const std::string folder = self->getRemotePathWithVersion();
        LogManager::Log("md5path: " + folder + "Lua.meta");
        auto& http = tavrin::Services::httpClient();
        auto meta = http.get(folder + "Lua.meta");
        for (;;) {
            self->SendEvent(Loading::CheckingUpdate, percent(meta->downloadProgress()));
            if (meta->isDone()) break;
            co_await tavrin::nextFrame();
        }
        if (meta->result() != tavrin::net::Result::Success) {
            self->luaOk = false;
            LogManager::Error("check remote md5 failed");
            co_return;
        }
        const std::string remote = meta->text();
        const bool same = hasStored && remote == stored;
        LogManager::Log(std::string("md5") + (same ? "True" : "False"));
        if (same) {
            LogManager::Log("lua no change");
            self->openStoredPack();
            // A stored meta whose pack is missing or unreadable counts as a change.
            if (self->luaOk) co_return;
            self->luaOk = true;
        }
        self->SendEvent(Loading::CheckingLua, 0);
        auto pack = http.get(folder + "Lua.pack");
        for (;;) {
            self->SendEvent(Loading::CheckingLua, percent(pack->downloadProgress()));
            if (pack->isDone()) break;
            co_await tavrin::nextFrame();
        }
        if (pack->result() != tavrin::net::Result::Success ||
            !packMatchesMeta(pack->text(), remote)) {
            LogManager::Error("download remote lua failed");
            self->luaOk = false;
            co_return;
        }
        self->unZipLua(pack->text(), remote);
        if (self->luaOk) self->openStoredPack();
    }(this);
}

void EntryManager::openStoredPack() {
    try {
        tavrin::PackUtil::prepare(UpdatePaths::storedPack());
    } catch (const std::exception& e) {
        LogManager::Error(std::string("stored script pack unreadable: ") + e.what());
        luaOk = false;
    }
}

bool EntryManager::packMatchesMeta(const std::string& pack, const std::string& meta) {
    if (!isMd5Text(meta)) return true;  // an opaque version text: nothing to check against
    std::string lower = meta;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return storage::md5Hex(pack) == lower;
}

void EntryManager::unZipLua(const std::string& datas, const std::string& md5) {
    if (auto* p = kUnZipLua.patch()) [[unlikely]]
        return p->call(this, datas, md5);
    storage::writeAtomic(UpdatePaths::storedPack(), datas);
    storage::writeAtomic(UpdatePaths::storedMeta(), std::string(tavrin::text::kUtf8Bom) + md5);
}

Task EntryManager::checkVersion() {
    if (auto* p = kCheckVersion.patch()) [[unlikely]]
        return p->call<Task>(this);
    return [](EntryManager* self) -> Task {
        self->SendEvent(Loading::CheckingVersion, 0);
        self->needVersionUpdate = false;
        const std::string address = self->getRemotePath() + "Version.txt";
        auto request = tavrin::Services::httpClient().get(address);
        while (!request->isDone()) {
            self->SendEvent(Loading::CheckingVersion, percent(request->downloadProgress()));
            co_await tavrin::nextFrame();
        }
        LogManager::Log("版本号路径" + address);
        LogManager::Log("本地版本" + GameConst::Version);
        std::optional<int> local, remote;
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
            co_await tavrin::waitUntil([] { return false; });
        }
        LogManager::Log("远端版本" + request->text());
        if (*local < *remote) {
            if (auto* prompt = dynamic_cast<UpdatePrompt*>(self->uiUpdateTips.get()))
                prompt->show();
            self->needVersionUpdate = true;
        }
        self->SendEvent(Loading::CheckingVersion, 100);
    }(this);
}

void EntryManager::BeforeAsyncBundle() {
    if (auto* p = kBeforeAsyncBundle.patch()) [[unlikely]]
        return p->call(this);
}

Task EntryManager::AsyncBundle() {
    if (auto* p = kAsyncBundle.patch()) [[unlikely]]
        return p->call<Task>(this);
    return [](EntryManager* self) -> Task {
        content::ContentSystem& system = content::ContentSystem::current();
        system.clearResourceLocators();
        LogManager::Log(GameConst::RemoteAddress + "async bundle");
        co_await system.initialize();
        LogManager::Log("finish initialize async");
        auto check = system.checkForCatalogUpdates();
        co_await check;
        LogManager::Log("finish check for catalog");
        const auto list = check->result();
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
        const std::vector<content::ResourceLocator> locators = update->result();
        if (GameConst::loadingMethod == LoadingBundleMethod::Fast) {
            LogManager::Log("快速加载");
            std::vector<std::string> keys;
            for (const auto& locator : locators)
                keys.insert(keys.end(), locator.keys.begin(), locator.keys.end());
            if (keys.empty()) {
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
            LogManager::Log("下载完成");
            system.release(update);
            co_return;
        }
        LogManager::Log("安全加载");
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
            ++downCount;
            system.release(download);
        }
        system.release(update);
    }(this);
}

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
    EventManager::offAll(GameEvent::GameInit);
    LoadMainScene();
}

void EntryManager::LoadMainScene() {
    if (auto* p = kLoadMainScene.patch()) [[unlikely]]
        return p->call(this);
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
    return UpdatePaths::DataRoot();
}
