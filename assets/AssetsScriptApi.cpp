#include "assets/AssetsScriptApi.h"

#include <optional>

#include "app/SingleTon.h"
#include "assets/LoadScene.h"
#include "assets/ResourceManager.h"
#include "assets/TransitionalManager.h"
#include "assets/UISwitchScene.h"
#include "assets/UITransitional.h"
#include "engine/audio/audio.h"
#include "engine/render/render.h"
#include "engine/script/binding.h"

using namespace tavrin::script;

namespace {

// Sprites and clips reach the scripts as opaque values that keep the asset alive (nil for
// none), so a script holding one never sees it freed under it.
template <class T>
using ScriptCallback = std::function<void(std::optional<std::shared_ptr<T>>)>;

template <class T>
std::function<void(std::shared_ptr<T>)> fromScript(ScriptCallback<T> callback) {
    if (!callback) return {};
    return [callback = std::move(callback)](std::shared_ptr<T> asset) {
        callback(asset ? std::optional(std::move(asset)) : std::nullopt);
    };
}

void publishResources(Registry& registry) {
    enumeration<LoadingState>(registry, "LoadingState",
                              {{"None", LoadingState::None},
                               {"Loading", LoadingState::Loading},
                               {"Loaded", LoadingState::Loaded}});
    Class<ResourceManager, tavrin::Component>(registry, "ResourceManager")
        .staticProperty("Instance", [] { return SingleTon<ResourceManager>::Instance(); })
        .method("Init", &ResourceManager::Init)
        .method("LoadGameObject", &ResourceManager::LoadGameObject,
                args("res", "onLoad", "onFinish"), defaults(FinishCallback()))
        .method("PackLoadGameObjectTask", &ResourceManager::PackLoadGameObjectTask,
                args("res", "onLoad", "onFinish"), defaults(FinishCallback()))
        .method("LoadWithGameObject", &ResourceManager::LoadWithGameObject, args("res", "onLoad"))
        .method("PreloadGameObject", &ResourceManager::PreloadGameObject, args("res", "onComplete"))
        .method("GetGameObject", &ResourceManager::GetGameObject, args("res"))
        .method("hasGameObjectOnPool", &ResourceManager::hasGameObjectOnPool, args("res"))
        .method("allocGameObject", &ResourceManager::allocGameObject, args("res"))
        .method("ReleaseGameObject", &ResourceManager::ReleaseGameObject, args("res", "obj"))
        .method("DestroyGameObject", &ResourceManager::DestroyGameObject, args("res", "obj"))
        .method(
            "LoadAtlas",
            [](ResourceManager& self, const std::string& res, std::optional<std::string> sp,
               ScriptCallback<tavrin::Sprite> OnLoad, FinishCallback onFinish) {
                self.LoadAtlas(res, sp.value_or(""), fromScript(std::move(OnLoad)),
                               std::move(onFinish));
            },
            args("res", "sp", "OnLoad", "onFinish"), defaults(FinishCallback()))
        .method(
            "getAudio",
            [](ResourceManager& self, const std::string& res,
               ScriptCallback<tavrin::audio::AudioClip> onComplete) {
                self.getAudio(res, fromScript(std::move(onComplete)));
            },
            args("res", "onComplete"))
        .method(
            "loadAudio",
            [](ResourceManager& self, const std::string& res,
               ScriptCallback<tavrin::audio::AudioClip> onComplete) {
                self.loadAudio(res, fromScript(std::move(onComplete)));
            },
            args("res", "onComplete"))
        .method("ClearAll", &ResourceManager::ClearAll)
        .method("Clean", &ResourceManager::Clean, args("regex"))
        .method("CleanRes", &ResourceManager::CleanRes, args("regex"))
        .field("canvas", &ResourceManager::canvas)
        .field("root", &ResourceManager::root)
        .staticField("all", &ResourceManager::all);
}

void publishTransitions(Registry& registry) {
    enumeration<loadState>(registry, "loadState",
                           {{"None", loadState::None},
                            {"loadTransitional", loadState::loadTransitional},
                            {"loadScene", loadState::loadScene}});
    Class<TransitionalManager, tavrin::Component>(registry, "TransitionalManager")
        .staticProperty("Instance", [] { return SingleTon<TransitionalManager>::Instance(); })
        .method("Init", &TransitionalManager::Init)
        .method("loadScene", &TransitionalManager::loadScene, args("sceneName", "callback"),
                defaults(TransitionalManager::Callback()))
        .method("switchScene", &TransitionalManager::switchScene, args("scene", "callback"),
                defaults(TransitionalManager::Callback()))
        .method("loadComplete", &TransitionalManager::loadComplete)
        .property("data", [](const TransitionalManager& self) { return self.data.get(); })
        .field("state", &TransitionalManager::state)
        .field("sceneToLoad", &TransitionalManager::sceneToLoad)
        .field("callback", &TransitionalManager::callback);
    Class<LoadScene, tavrin::Component>(registry, "LoadScene")
        .field("sceneName", &LoadScene::sceneName);
    Class<UISwitchScene, tavrin::Component>(registry, "UISwitchScene")
        .method("Show", &UISwitchScene::Show)
        .method("Hide", &UISwitchScene::Hide);
    auto transitional = Class<UITransitional, tavrin::Component>(registry, "UITransitional");
    UITransitional::describeFields(transitional);
}

}  // namespace

void registerAssetsScriptApi(Registry& registry) {
    publishResources(registry);
    publishTransitions(registry);
}
