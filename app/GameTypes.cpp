/*
 * Fills a component registry in one pass: first the engine's render, UI, audio, physics and
 * navigation types, then the game's own components, then the house and character groups. An entry
 * ties a text name to a C++ type, and some add fields or messages that also go by text. The names
 * are literals, so renaming a class or method in C++ leaves the registered name unchanged.
 */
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
#include "engine/nav/nav.h"
#include "engine/physics2d/physics2d.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "characters/CharactersTypes.h"
#include "house/HouseTypes.h"
#include "lua/LuaManager.h"
#include "online/GameManager.h"
#include "online/MyLocalNotification.h"
#include "update/EntryManager.h"

void registerGameTypes(tavrin::ComponentRegistry& registry) {
    tavrin::registerRenderTypes(registry);
    tavrin::registerUiTypes(registry);
    tavrin::audio::registerAudioTypes(registry);
    tavrin::physics2d::registerPhysics2DTypes(registry);
    tavrin::nav::registerNavTypes(registry);
    registry.add<UmengSdk>("UmengSdk");
    registry.add<ResourceManager>("ResourceManager");
    registry.add<TransitionalManager>("TransitionalManager");
    registry.add<UISwitchScene>("UISwitchScene");
    registry.add<LoadScene>("LoadScene").field("sceneName", &LoadScene::sceneName);
    // The returned entry is kept because the class describes its own fields on it.
    auto transitional = registry.add<UITransitional>("UITransitional");
    UITransitional::describeFields(transitional);
    registry.add<AudioManager>("AudioManager");
    registry.add<Timer>("Timer");
    registry.add<LogManager>("LogManager");
    registry.add<LuaManager>("LuaManager");
    registry.add<MyLocalNotification>("MyLocalNotification");
    auto app = registry.add<AppManager>("AppManager");
    AppManager::describeFields(app);
    // Messages attach to the same entry as the fields, so a new handler needs its name listed here
    // as well as its method in AppManager.
    app.message("UpdateDownload", &AppManager::UpdateDownload)
        .message("DownloadFail", &AppManager::DownloadFail)
        .message("setAccount", &AppManager::setAccount)
        .message("rewardVideoAdResult", &AppManager::rewardVideoAdResult)
        .message("AdErrorReport", &AppManager::AdErrorReport);
    registry.add<GameManager>("GameManager");
    registry.add<EntryManager>("EntryManager");
    registerHouseTypes(registry);
    registerCharactersTypes(registry);
}
