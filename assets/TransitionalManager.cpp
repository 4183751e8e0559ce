/*
 * Runs a scene load as one frame task. Both loadScene and switchScene start goLoadScene, which
 * waits for the load, reports percents through the shared `data` record, clears the old resources
 * and then lets the new scene activate. Success is declared by the ActiveScene event, not by the
 * end of the activation, and both failure checks end in fail.
 */
#include "assets/TransitionalManager.h"

#include <charconv>

#include "app/AppManager.h"
#include "app/Platform.h"
#include "app/SingleTon.h"
#include "assets/ResourceManager.h"
#include "core/EventManager.h"
#include "core/LogManager.h"
#include "engine/content/content.h"

namespace {

// A float as its shortest round-trip decimal text ("0.45").
std::string floatText(float value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

}  // namespace

void TransitionalManager::loadScene(const std::string& sceneName, Callback onLoaded) {
    tavrin::startTask(*this, goLoadScene(sceneName, std::move(onLoaded)));
}

void TransitionalManager::switchScene(const std::string& scene, Callback onLoaded) {
    if (state != loadState::None) return;
    sceneToLoad = scene;
    callback = std::move(onLoaded);
    state = loadState::loadTransitional;
    if (AppManager* app = AppManager::Instance.get()) app->ShowUISwitch();
    tavrin::startTask(*this, goLoadScene(sceneToLoad, callback));
}

void TransitionalManager::sendProgress(std::int32_t percent) {
    data->state = Loading::LoadingScene;
    data->progress = percent;
    EventManager::sendEvent(GameEvent::Loading, data.get());
}

// The parameters are taken by value because the copies live in the coroutine frame; references to
// a caller's strings could dangle after the first wait.
tavrin::Task TransitionalManager::goLoadScene(std::string sceneName, Callback onLoaded) {
    using tavrin::content::Status;
    auto load = tavrin::content::ContentSystem::current().loadScene(sceneName, false);
    LogManager::Log("start load " + sceneName);
    co_await load;
    LogManager::Log("load " + sceneName + " finish");
    const auto scene = load->isDone() && load->isValid() && load->status() == Status::Succeeded
                           ? load->result()
                           : nullptr;
    const auto activation = scene ? scene->activate() : nullptr;
    // A failed load and a scene that gives no activation both end here, before anything of the old
    // scene is released.
    if (!activation) {
        fail(sceneName, load->error());
        co_return;
    }
    LogManager::Log("start active " + sceneName);
    // Percents are truncated, so 0.456 is sent as 45. The loop leaves at 0.9 because the
    // activation is allowed only further down; the 100 sent after it is what lets UITransitional
    // run to its end.
    while (activation->percentComplete() < 0.9f) {
        const float progress = activation->percentComplete();
        LogManager::Log("Loading Scene " + floatText(progress));
        sendProgress(static_cast<std::int32_t>(progress * 100));
        co_await tavrin::nextFrame();
    }
    sendProgress(100);
    LogManager::Log("active " + sceneName + " finish");

    EventManager::sendEvent(GameEvent::UnloadScene);
    // This has to come before the activation is allowed: ClearAll empties the template queue, so
    // running it later could drop requests the new scene's scripts had already made.
    SingleTon<ResourceManager>::Instance()->ClearAll();

    // Listening before the activation proceeds: the new scene's scripts may announce it
    // ready as soon as it starts, in the frame that activates it.
    const tavrin::Handle<TransitionalManager> self(this);
    // The listener holds copies and a handle, so it does not depend on the coroutine frame and
    // does nothing if the manager is gone.
    const Listener whenActive(Listener::Function([self, sceneName, onLoaded](const EventPayload&) {
        TransitionalManager* manager = self.get();
        if (!manager) return;
        LogManager::Log("load" + sceneName + "complete");
        if (AppManager* app = AppManager::Instance.get()) app->HideUISwitch();
        EventManager::offAll(GameEvent::ActiveScene);
        // Reset before the callback runs, so that an `onLoaded` that calls switchScene is not
        // ignored.
        manager->state = loadState::None;
        if (onLoaded) onLoaded();
    }));
    EventManager::on(GameEvent::ActiveScene, whenActive);
    activation->setAllowSceneActivation(true);
    co_await activation;
    if (activation->status() != Status::Succeeded) {
        // Scene data that cannot be shown ends the switch as a failed load does.
        EventManager::off(GameEvent::ActiveScene, whenActive);
        fail(sceneName, activation->error());
    }
}

void TransitionalManager::fail(const std::string& sceneName, const std::string& error) {
    // The player is told to leave and retry; the switch stays as it is.
    failure_ = "load" + sceneName + "fail" + error;
    LogManager::Error(failure_);
    Platform::getInstance()->ShowToast("网络不佳，请退出重试");
}
