/*
 * Publishes the resource manager and the scene transitions to the scripts. Most methods are bound
 * straight to their C++ members; those that deliver a sprite or a clip go through a lambda that
 * first adapts the script's callback with `fromScript`. The managers are reached through static
 * `Instance` properties that return the `SingleTon` objects, so scripts and C++ work on the same
 * caches and the same transition state.
 */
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

// Turns a script callback taking an optional asset into the plain shared-pointer callback the
// resource manager stores. T cannot be deduced from a lambda, but here it comes from the
// `ScriptCallback` argument type of the calling method.
template <class T>
std::function<void(std::shared_ptr<T>)> fromScript(ScriptCallback<T> callback) {
    // An absent callback has to stay an empty function. Wrapped in the lambda below it would test
    // as present, and the manager, which checks callbacks before storing or calling them, would
    // end up calling nothing.
    if (!callback) return {};
    // The script's callback is moved into the lambda, so it lives as long as the manager keeps the
    // request waiting, well past the call that registered it.
    return [callback = std::move(callback)](std::shared_ptr<T> asset) {
        // A null pointer, as for a sprite the atlas lacks, becomes an empty optional, which the
        // script sees as nil; otherwise the shared pointer is handed on and the script becomes one
        // of the asset's owners.
        callback(asset ? std::optional(std::move(asset)) : std::nullopt);
    };
}

// The `onFinish` arguments with a default get an empty callback when the script leaves them out;
// the manager tests for that before storing or calling one.
void registerResources(Registry& registry) {
    // Gives scripts the three load states by name instead of by their numbers 0, 1 and 2.
    enumeration<LoadingState>(registry, "LoadingState",
                              {{"None", LoadingState::None},
                               {"Loading", LoadingState::Loading},
                               {"Loaded", LoadingState::Loaded}});
    Class<ResourceManager, tavrin::Component>(registry, "ResourceManager")
        .doc("Templates, atlases and clips by address, cached, counted and pooled")
        .staticProperty("Instance", [] { return SingleTon<ResourceManager>::Instance(); })
        .method("Init", &ResourceManager::Init,
                doc("Creates the pool, finds the Canvas and starts serving the template queue"))
        .method("LoadGameObject", &ResourceManager::LoadGameObject,
                args("res", "onLoad", "onFinish"), defaults(FinishCallback()),
                doc("Queues a request: onFinish once loaded, then onLoad with an instance"))
        .method("PackLoadGameObjectTask", &ResourceManager::PackLoadGameObjectTask,
                args("res", "onLoad", "onFinish"), defaults(FinishCallback()),
                doc("Queues a template request"))
        .method("LoadWithGameObject", &ResourceManager::LoadWithGameObject, args("res", "onLoad"),
                doc("Logs and queues a request for an instance"))
        .method("PreloadGameObject", &ResourceManager::PreloadGameObject, args("res", "onComplete"),
                doc("Loads a template without taking an instance"))
        .method("GetGameObject", &ResourceManager::GetGameObject, args("res"),
                doc("An instance of a template, loading it at once if needed"))
        .method("hasGameObjectOnPool", &ResourceManager::hasGameObjectOnPool, args("res"),
                doc("Whether the pool of the address holds an instance"))
        .method("allocGameObject", &ResourceManager::allocGameObject, args("res"),
                doc("Takes the earliest pooled instance out of the pool"))
        .method("ReleaseGameObject", &ResourceManager::ReleaseGameObject, args("res", "obj"),
                doc("Puts an instance into the pool of the address"))
        .method("DestroyGameObject", &ResourceManager::DestroyGameObject, args("res", "obj"),
                doc("Destroys an instance and counts one instance less"))
        .method(
            "LoadAtlas",
            [](ResourceManager& self, const std::string& res, std::optional<std::string> sp,
               ScriptCallback<tavrin::Sprite> OnLoad, FinishCallback onFinish) {
                // `sp` may be nil in a script while `LoadAtlas` takes a plain string, so it is
                // converted here. `onFinish` carries no asset and is passed on without an adapter.
                self.LoadAtlas(res, sp.value_or(""), fromScript(std::move(OnLoad)),
                               std::move(onFinish));
            },
            args("res", "sp", "OnLoad", "onFinish"), defaults(FinishCallback()),
            doc("Loads an atlas and delivers the sprite sp"))
        .method(
            "getAudio",
            [](ResourceManager& self, const std::string& res,
               ScriptCallback<tavrin::audio::AudioClip> onComplete) {
                // The callback runs before this call returns, because `getAudio` waits for the
                // load; it receives nil if the clip could not be loaded.
                self.getAudio(res, fromScript(std::move(onComplete)));
            },
            args("res", "onComplete"), doc("Loads a clip at once and delivers it"))
        .method(
            "loadAudio",
            [](ResourceManager& self, const std::string& res,
               ScriptCallback<tavrin::audio::AudioClip> onComplete) {
                // For a clip already loaded the callback runs within this call; otherwise it runs
                // later, from the frame task that loads the clip.
                self.loadAudio(res, fromScript(std::move(onComplete)));
            },
            args("res", "onComplete"), doc("Delivers a clip once it has loaded"))
        .method("ClearAll", &ResourceManager::ClearAll,
                doc("Releases every unused template and every atlas, and the pools"))
        .method("Clean", &ResourceManager::Clean, args("regex"),
                doc("Releases every atlas whose address contains the text"))
        .method("CleanRes", &ResourceManager::CleanRes, args("regex"),
                doc("Clean, then unloads what nothing references"))
        .field("canvas", &ResourceManager::canvas)
        .field("root", &ResourceManager::root)
        .staticField("all", &ResourceManager::all);
}

// `loadScene` and `switchScene` default their callback to an empty one, so a script may pass the
// scene name alone.
void registerTransitions(Registry& registry) {
    enumeration<loadState>(registry, "loadState",
                           {{"None", loadState::None},
                            {"loadTransitional", loadState::loadTransitional},
                            {"loadScene", loadState::loadScene}});
    // `data` is published through a getter because the member is a holder whose `get()` yields the
    // object itself; `state`, `sceneToLoad` and `callback` are bound directly as fields.
    Class<TransitionalManager, tavrin::Component>(registry, "TransitionalManager")
        .doc("Scene switches behind the switch screen, with progress events")
        .staticProperty("Instance", [] { return SingleTon<TransitionalManager>::Instance(); })
        .method("Init", &TransitionalManager::Init, doc("Nothing to do; part of the bring-up"))
        .method("loadScene", &TransitionalManager::loadScene, args("sceneName", "callback"),
                defaults(TransitionalManager::Callback()),
                doc("Loads a scene at once, without the switch screen"))
        .method("switchScene", &TransitionalManager::switchScene, args("scene", "callback"),
                defaults(TransitionalManager::Callback()),
                doc("When idle: shows the switch screen and loads the scene"))
        .method("loadComplete", &TransitionalManager::loadComplete,
                doc("Marks the transition finished"))
        .property("data", [](const TransitionalManager& self) { return self.data.get(); })
        .field("state", &TransitionalManager::state)
        .field("sceneToLoad", &TransitionalManager::sceneToLoad)
        .field("callback", &TransitionalManager::callback);
    Class<LoadScene, tavrin::Component>(registry, "LoadScene")
        .doc("Starts its scene's script when the scene starts")
        .field("sceneName", &LoadScene::sceneName);
    Class<UISwitchScene, tavrin::Component>(registry, "UISwitchScene")
        .doc("The scene-switch screen")
        .method("Show", &UISwitchScene::Show, doc("Shows the switch screen"))
        .method("Hide", &UISwitchScene::Hide, doc("Hides the switch screen"));
    // Kept in a variable because `UITransitional` describes its own fields and needs the class
    // object to add them to.
    auto transitional = Class<UITransitional, tavrin::Component>(registry, "UITransitional");
    transitional.doc("The transition screen's progress bar");
    UITransitional::describeFields(transitional);
}

}  // namespace

// Both groups go into the registry of one VM, so this has to be called for each VM that is to see
// these classes.
void registerAssetsScriptApi(Registry& registry) {
    registerResources(registry);
    registerTransitions(registry);
}
