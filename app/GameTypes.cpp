#include "app/GameTypes.h"

#include "app/AppManager.h"
#include "app/UmengSdk.h"
#include "assets/LoadScene.h"
#include "assets/ResourceManager.h"
#include "assets/TransitionalManager.h"
#include "assets/UISwitchScene.h"
#include "assets/UITransitional.h"
#include "core/AudioManager.h"
#include "core/LogManager.h"
#include "core/Timer.h"
#include "engine/audio/audio.h"
#include "engine/render/render.h"
#include "lua/LuaManager.h"
#include "online/GameManager.h"
#include "online/MyLocalNotification.h"
#include "update/EntryManager.h"

void registerGameTypes(tavrin::ComponentRegistry& registry) {
    tavrin::registerRenderTypes(registry);
    tavrin::audio::registerAudioTypes(registry);
    registry.add<UmengSdk>("UmengSdk");
    registry.add<ResourceManager>("ResourceManager");
    registry.add<TransitionalManager>("TransitionalManager");
    registry.add<UISwitchScene>("UISwitchScene");
    registry.add<LoadScene>("LoadScene").field("sceneName", &LoadScene::sceneName);
    registry.add<UITransitional>("UITransitional")
        .field("maskPro", &UITransitional::maskPro)
        .field("fullWidth", &UITransitional::fullWidth);
    registry.add<AudioManager>("AudioManager");
    registry.add<Timer>("Timer");
    registry.add<LogManager>("LogManager");
    registry.add<LuaManager>("LuaManager");
    registry.add<MyLocalNotification>("MyLocalNotification");
    registry.add<AppManager>("AppManager")
        .field("logLevel", &AppManager::logLevel)
        .field("server", &AppManager::server)
        .field("uiError", &AppManager::uiError)
        .field("uiUpdateTips", &AppManager::uiUpdateTips)
        .field("uiSwitch", &AppManager::uiSwitch)
        .field("uiAge", &AppManager::uiAge)
        .field("uiLoading", &AppManager::uiLoading)
        .field("ForceDebug", &AppManager::ForceDebug)
        .field("UIStat", &AppManager::UIStat)
        .field("HideLoadingWhenCloseAge", &AppManager::HideLoadingWhenCloseAge)
        .message("UpdateDownload", &AppManager::UpdateDownload)
        .message("DownloadFail", &AppManager::DownloadFail)
        .message("setAccount", &AppManager::setAccount)
        .message("rewardVideoAdResult", &AppManager::rewardVideoAdResult)
        .message("AdErrorReport", &AppManager::AdErrorReport);
    registry.add<GameManager>("GameManager");
    registry.add<EntryManager>("EntryManager");
}
