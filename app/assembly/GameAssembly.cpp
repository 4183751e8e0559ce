/*
 * Joins parts of the game that reach each other only through interfaces and static hooks.
 * assembleGame registers the component types, then connectSubsystems fills the hooks with small
 * adapters and lambdas, which look up or create a manager only when they are called. Start-up
 * calls go through GameSubsystems to the managers, the Lua host reads scripts through
 * StoredScriptPack, and the page view drives the house through HouseDrag. All this must be in
 * place before the first scene loads, because Subsystems::current throws until something is
 * installed.
 */
#include "app/assembly/GameAssembly.h"

#include <memory>
#include <string>

#include "app/AppManager.h"
#include "app/AppScriptApi.h"
#include "app/SingleTon.h"
#include "app/Subsystems.h"
#include "app/UmengSdk.h"
#include "assets/AssetsScriptApi.h"
#include "assets/LoadScene.h"
#include "assets/ResourceManager.h"
#include "assets/TransitionalManager.h"
#include "assets/UISwitchScene.h"
#include "assets/UITransitional.h"
#include "characters/CharactersScriptApi.h"
#include "characters/CharactersTypes.h"
#include "core/AudioManager.h"
#include "core/CoreScriptApi.h"
#include "core/EventManager.h"
#include "core/LogManager.h"
#include "core/Timer.h"
#include "devtools/DevtoolsScriptApi.h"
#include "devtools/DevtoolsTypes.h"
#include "effects/EffectsScriptApi.h"
#include "effects/EffectsTypes.h"
#include "engine/audio/audio.h"
#include "engine/nav/nav.h"
#include "engine/nav/nav_script_api.h"
#include "engine/physics2d/physics2d.h"
#include "engine/physics2d/physics2d_script_api.h"
#include "engine/render/render.h"
#include "engine/render/render_script_api.h"
#include "engine/scene/layers.h"
#include "engine/scene/world.h"
#include "engine/script/scene_script_api.h"
#include "engine/skeletal/content_reader.h"
#include "engine/skeletal/renderers.h"
#include "engine/skeletal/skeletal_script_api.h"
#include "engine/storage/storage_script_api.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_script_api.h"
#include "house/HouseScriptApi.h"
#include "house/HouseTypes.h"
#include "house/HouseView.h"
#include "lua/Extension.h"
#include "lua/LuaManager.h"
#include "lua/LuaScriptApi.h"
#include "minigames/MinigamesScriptApi.h"
#include "minigames/ShootGame.h"
#include "minigames/StickHeroView.h"
#include "online/GameManager.h"
#include "online/MyLocalNotification.h"
#include "online/OnlineScriptApi.h"
#include "screens/ScreensScriptApi.h"
#include "screens/UIPopups.h"
#include "screens/UIPreludeFrame.h"
#include "screens/UIPreludeMain.h"
#include "screens/UIPrivacyBox.h"
#include "screens/UIStart.h"
#include "ui/AutoCameraScale.h"
#include "ui/PageView.h"
#include "ui/UiKitScriptApi.h"
#include "ui/UiKitTypes.h"
#include "update/EntryManager.h"
#include "update/PackUtil.h"
#include "update/Paths.h"
#include "update/UILoading.h"
#include "update/UIUpdateTips.h"
#include "update/UpdateScriptApi.h"

namespace {

// What the start-up spine asks of the subsystems built on it.
class GameSubsystems final : public Subsystems {
public:
    void startUpdate(std::function<void()> onComplete,
                     tavrin::Handle<tavrin::Component> uiUpdateTips) override {
        // Instance adopts an EntryManager from the loaded scenes or creates one that survives
        // scene loads, so the update can start without one placed in the scene. Both arguments are
        // moved on, since nothing here needs them afterwards.
        SingleTon<EntryManager>::Instance()->Async(std::move(onComplete), std::move(uiUpdateTips));
    }
    void initLog(LogLevel level) override { LogManager::Init(level); }
    // Starts one manager per call; the order of bring-up belongs to the caller. The switch has no
    // default, so a value added to the enum needs its own case here, or the call does nothing.
    void init(Manager manager) override {
        switch (manager) {
            case Manager::AudioManager:
                return SingleTon<AudioManager>::Instance()->Init();
            case Manager::LuaManager:
                return SingleTon<LuaManager>::Instance()->Init();
            case Manager::ResourceManager:
                return SingleTon<ResourceManager>::Instance()->Init();
            case Manager::GameManager:
                return SingleTon<GameManager>::Instance()->Init();
            case Manager::TransitionalManager:
                return SingleTon<TransitionalManager>::Instance()->Init();
        }
    }
    void log(const std::string& msg) override { LogManager::Log(msg); }
    void onException(const std::string& report) override { LogManager::onException(report); }
    void raisePreludeComplete() override { EventManager::sendEvent(GameEvent::PreludeComplete); }
    void raiseRewardVideoResult(const std::string& resultStr) override {
        EventManager::sendEvent(GameEvent::rewardVideoReult, resultStr);
    }
};

// The update pipeline's stored pack, as the Lua host's loader reads it.
class StoredScriptPack final : public ScriptPack {
public:
    bool ContainFile(const std::string& entry) const override {
        return tavrin::PackUtil::ContainFile(entry);
    }
    // The pack's path is asked for at every read and not kept. The entry name goes through
    // PackUtil::GetData first, while ContainFile takes it as given, so callers pass the same plain
    // name to both.
    std::string read(const std::string& entry) const override {
        return tavrin::PackUtil::ReadEntry(UpdatePaths::storedPack(),
                                           tavrin::PackUtil::GetData(entry));
    }
};

constexpr int kEntityLayer = 8;

// The house camera as the page surface drives it.
class HouseDrag final : public PagedCamera {
public:
    // Holds a handle rather than a reference, because the view can be destroyed with its scene
    // while a page still keeps this object.
    explicit HouseDrag(HouseView& view) : view_(&view) {}
    // To be asked before the calls below, which go through the handle without a test of their own.
    bool alive() const override { return view_ != nullptr; }
    void onBegin() override { view_->onBegin(); }
    void move(float x, float y) override { view_->move(x, y); }
    void onUp(tavrin::Vector2 velocity) override { view_->onUp(velocity); }

private:
    tavrin::Handle<HouseView> view_;
};

// Gives the Instance functions one common signature returning Component*, so that managers of
// different types fit in one table. The conversion needs T to derive from Component.
template <class T>
tavrin::Component* singleton() {
    return SingleTon<T>::Instance();
}

// The lambdas capture nothing and fetch their target at each call, so they stay valid when a scene
// load replaces a manager. A hook that must have its target uses SingleTon, which creates a
// missing one; a hook that can do without uses findObjectOfType, which does not.
void connectSubsystems() {
    Subsystems::install(std::make_unique<GameSubsystems>());
    tavrin::skeletal::installContentReader();

    // Static because LuaManager keeps only its address, which must stay valid after this function
    // returns.
    static const StoredScriptPack storedPack;
    LuaManager::pack = &storedPack;
    LuaManager::scriptApi = &registerGameScriptApi;
    // The values are functions, so filling the table creates no manager; one is adopted or made
    // when its function is called.
    LuaManager::managers = {{"ResourceManager", &singleton<ResourceManager>},
                            {"LogManager", &singleton<LogManager>},
                            {"GameManager", &singleton<GameManager>},
                            {"TransitionalManager", &singleton<TransitionalManager>}};

    EventManager::scripts = []() -> IEvent* { return SingleTon<LuaManager>::Instance(); };
    AudioManager::clips = []() -> AudioClips* { return SingleTon<ResourceManager>::Instance(); };
    // Collecting garbage must not bring a Lua manager to life, so with none in the loaded scenes
    // nothing happens.
    ResourceManager::collectScriptGarbage = [] {
        if (auto* lua = tavrin::World::current().findObjectOfType<LuaManager>()) lua->GC();
    };
    // With no live AppManager the message goes no further.
    LogManager::errorReporter = [](const std::string& msg) {
        if (AppManager* app = AppManager::Instance.get()) app->ErrorReport(msg);
    };
    // The touch-input manager's camera scale, without making the manager before bring-up.
    AutoCameraScale::cameraScale = [] {
        auto* game = tavrin::World::current().findObjectOfType<GameManager>();
        return game ? game->getCameraScale() : 1.0f;
    };
    // The game's own layer, which the house camera hides and shows with "Default".
    tavrin::layers::define(kEntityLayer, "Entity");
    // The page view gets null when the loaded scenes hold no HouseView, otherwise a new adapter
    // that it owns; the adapter does not own the view.
    PageView::findHouse = []() -> std::unique_ptr<PagedCamera> {
        HouseView* view = tavrin::World::current().findObjectOfType<HouseView>();
        if (!view) return nullptr;
        return std::make_unique<HouseDrag>(*view);
    };
    // The sprite comes back through deliver, which is moved into LoadAtlas and must not be used
    // here after the call.
    Extension::loadSprite = [](const std::string& atlas, const std::string& sprite,
                               Extension::SpriteDelivery deliver) {
        SingleTon<ResourceManager>::Instance()->LoadAtlas(atlas, sprite, std::move(deliver));
    };
}

// The loading screen, the update prompt and the start screens of the first scene.
void registerScreenTypes(tavrin::ComponentRegistry& registry) {
    registry.addDescribed<UILoading>("UILoading");
    registry.addDescribed<UIUpdateTips>("UIUpdateTips");
    registry.addDescribed<UIStart>("UIStart");
    registry.addDescribed<UIPrivacyBox>("UIPrivacyBox");
    registry.add<UIAge>("UIAge").message("Hide", &UIAge::Hide);
    registry.add<UIError>("UIError")
        .field("txtError", &UIError::txtError)
        .message("Hide", &UIError::Hide);
    registry.addDescribed<UIPreludeMain>("UIPreludeMain");
    registry.addDescribed<UIPreludeFrame1>("UIPreludeFrame1");
    registry.addDescribed<UIPreludeFrame2>("UIPreludeFrame2");
    registry.addDescribed<UIPreludeFrame3>("UIPreludeFrame3");
}

// Lies in the unnamed namespace, so assembleGame reaches this list and not the function of the
// same name declared in GameTypes.h. A component added to one list does not appear in the other.
void registerGameTypes(tavrin::ComponentRegistry& registry) {
    tavrin::registerRenderTypes(registry);
    tavrin::registerUiTypes(registry);
    tavrin::skeletal::registerSkeletalTypes(registry);
    registerUiKitTypes(registry);
    registerEffectsTypes(registry);
    tavrin::audio::registerAudioTypes(registry);
    tavrin::physics2d::registerPhysics2DTypes(registry);
    tavrin::nav::registerNavTypes(registry);
    registry.add<UmengSdk>("UmengSdk");
    registry.add<ResourceManager>("ResourceManager");
    registry.add<TransitionalManager>("TransitionalManager");
    registry.add<UISwitchScene>("UISwitchScene");
    registry.add<LoadScene>("LoadScene").field("sceneName", &LoadScene::sceneName);
    registry.addDescribed<UITransitional>("UITransitional");
    registry.add<AudioManager>("AudioManager");
    registry.add<Timer>("Timer");
    registry.add<LogManager>("LogManager");
    registry.add<LuaManager>("LuaManager");
    registry.add<MyLocalNotification>("MyLocalNotification");
    auto app = registry.addDescribed<AppManager>("AppManager");
    app.message("UpdateDownload", &AppManager::UpdateDownload)
        .message("DownloadFail", &AppManager::DownloadFail)
        .message("setAccount", &AppManager::setAccount)
        .message("rewardVideoAdResult", &AppManager::rewardVideoAdResult)
        .message("AdErrorReport", &AppManager::AdErrorReport);
    registry.addDescribed<GameManager>("GameManager");
    registry.add<EntryManager>("EntryManager");
    // These three components list their fields by hand: a member added to the class stays unknown
    // to the registry until it is chained here.
    registry.add<Enemy>("Enemy").field("id", &Enemy::id).field("moveDir", &Enemy::moveDir);
    registry.add<ShootGame>("ShootGame").field("cross", &ShootGame::cross);
    registry.add<StickHeroView>("StickHeroView")
        .field("mainCam", &StickHeroView::mainCam)
        .field("moveCam", &StickHeroView::moveCam)
        .field("moveCanvas", &StickHeroView::moveCanvas)
        .field("boxPlatform", &StickHeroView::boxPlatform)
        .field("hero", &StickHeroView::hero)
        .field("skHero", &StickHeroView::skHero)
        .field("redColor", &StickHeroView::redColor)
        .field("commonColor", &StickHeroView::commonColor);
    registerHouseTypes(registry);
    registerCharactersTypes(registry);
    registerScreenTypes(registry);
    registerDevtoolsTypes(registry);
}

}  // namespace

// Registration comes first, so the types are known before a hook can lead to creating a component
// of one.
void assembleGame(tavrin::ComponentRegistry& registry) {
    registerGameTypes(registry);
    connectSubsystems();
}

// Registers the engine's script groups before the game's. LuaManager::scriptApi holds this
// function's address, so the signature must keep matching that hook. Component types are
// registered separately, in registerGameTypes.
void registerGameScriptApi(tavrin::script::Registry& registry) {
    tavrin::script::registerSceneScriptApi(registry);
    tavrin::script::registerRenderScriptApi(registry);
    tavrin::script::registerPhysics2DScriptApi(registry);
    tavrin::script::registerUiScriptApi(registry);
    tavrin::script::registerNavScriptApi(registry);
    tavrin::script::registerStorageScriptApi(registry);
    tavrin::script::registerSkeletalScriptApi(registry);
    registerCoreScriptApi(registry);
    registerLuaScriptApi(registry);
    registerAppScriptApi(registry);
    registerOnlineScriptApi(registry);
    registerAssetsScriptApi(registry);
    registerUpdateScriptApi(registry);
    registerHouseScriptApi(registry);
    registerCharactersScriptApi(registry);
    registerUiKitScriptApi(registry);
    registerEffectsScriptApi(registry);
    registerMinigamesScriptApi(registry);
    registerScreensScriptApi(registry);
    registerDevtoolsScriptApi(registry);
}
