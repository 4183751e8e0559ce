#pragma once
// Scene switches: loads a scene by address in single mode with its activation held back,
// reports the load progress as `Loading` events, clears the old scene's resources just
// before the new scene activates, and completes when the scripts raise `ActiveScene`.
// `switchScene` also shows the switch screen and ignores requests while a switch is under
// way; `loadScene` does neither. A scene that fails to load or to activate ends the switch
// with an error line and a toast, and nothing else changes.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/GameEvent.h"
#include "engine/loop/task.h"
#include "engine/scene/component.h"

enum class loadState : std::int32_t { None = 1, loadTransitional = 2, loadScene = 3 };

class TransitionalManager : public tavrin::Component {
public:
    using Callback = std::function<void()>;

    // Nothing to do; the start-up flow calls it in its bring-up order.
    void Init() {}
    // Starts loading `sceneName` at once, whatever the state, without the switch screen.
    void loadScene(const std::string& sceneName, Callback callback);
    // When idle: shows the switch screen and loads `scene`; otherwise ignored.
    void switchScene(const std::string& scene, Callback callback);
    void loadComplete() { state = loadState::None; }
    // The error line of the last load that failed, to load or to activate; empty while none
    // has.
    const std::string& failure() const { return failure_; }

    // The progress record sent with every progress event, reused.
    std::shared_ptr<LoadingData> data = std::make_shared<LoadingData>();
    loadState state = loadState::None;
    std::string sceneToLoad;
    Callback callback;

private:
    tavrin::Task goLoadScene(std::string sceneName, Callback onLoaded);
    void sendProgress(std::int32_t percent);
    // Logs the error line and asks the player to leave and retry.
    void fail(const std::string& sceneName, const std::string& error);

    std::string failure_;
};
