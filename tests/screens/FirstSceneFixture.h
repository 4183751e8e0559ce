#pragma once
// The example's real first scene in a test world: the root component starts with the update
// pipeline held, so a test plays the pipeline's part by raising its events itself, and steps
// the screens frame by frame.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/AppManager.h"
#include "app/GameConst.h"
#include "core/EventManager.h"
#include "core/Timer.h"
#include "engine/content/packaged.h"
#include "engine/scene/game_object.h"
#include "engine/storage/storage.h"
#include "engine/ui/widgets.h"
#include "tests/app/GameServicesFixture.h"

namespace tavrin::test {

class FirstSceneTest : public ::testing::Test {
protected:
    static constexpr float kDelta = 1.0f / 50;  // frames of 20 ms

    FirstSceneTest() {
        services.host.answer("canEnterGame", true);
        services.host.answer("sendGameReport");
        services.host.answer("downloadAndInstall");
        services.holdPipeline();
        storage::setResourceFolder(appFolder().string());
        for (const GameEvent event :
             {GameEvent::PreludeComplete, GameEvent::GameBeginShow, GameEvent::Loading})
            EventManager::on(
                event,
                Listener(Listener::Function([this, event](const EventPayload&) { seen(event); })));
    }
    ~FirstSceneTest() override {
        for (const GameEvent event : {GameEvent::PreludeComplete, GameEvent::GameBeginShow,
                                      GameEvent::Loading, GameEvent::LoadComplete})
            EventManager::offAll(event);
        Timer::ClearTimers();
        storage::setResourceFolder("");
    }

    static std::filesystem::path appFolder() {
        return std::filesystem::path(TAVRIN_SOURCE_DIR) / "examples/guesthouse/app";
    }

    // The first scene with what the app ships beside it (its atlases and skeletons).
    void loadFirstScene() {
        packaged_ = content::loadPackagedContent(appFolder());
        const auto scene =
            nlohmann::json::parse(storage::readAll((appFolder() / "FirstScene.json").string()));
        world().loadSceneSingle("Start", scene);
        step();
    }

    World& world() { return services.harness.world(); }
    double now() { return world().time().exactTime; }
    void step(int frames = 1) { services.harness.step(frames, kDelta); }
    // Steps until `done` holds, at most `seconds` of game time; the game time it held at.
    double stepUntil(const std::function<bool()>& done, double seconds) {
        const double end = now() + seconds;
        while (!done() && now() < end) step();
        EXPECT_TRUE(done()) << "did not happen within " << seconds << " s";
        return now();
    }
    // Steps `seconds` of game time.
    void stepFor(double seconds) { step(static_cast<int>(std::lround(seconds / kDelta))); }

    template <class T>
    T* find() {
        return world().findObjectOfType<T>();
    }
    GameObject& object(std::string_view path) {
        GameObject* found = world().find(path);
        EXPECT_NE(found, nullptr) << path;
        return *found;
    }
    template <class T>
    T& component(std::string_view path) {
        T* found = object(path).getComponent<T>();
        EXPECT_NE(found, nullptr) << path;
        return *found;
    }
    void raise(GameEvent event, const EventPayload& payload = {}) {
        EventManager::sendEvent(event, payload);
    }

    // How often an event was raised, and when it was last.
    int count(GameEvent event) const { return static_cast<int>(timesOf(event).size()); }
    std::vector<double> timesOf(GameEvent event) const {
        std::vector<double> times;
        for (const auto& [e, t] : events_)
            if (e == event) times.push_back(t);
        return times;
    }

    GameServices services;

private:
    void seen(GameEvent event) { events_.emplace_back(event, world().time().exactTime); }
    content::PackagedContent packaged_;
    std::vector<std::pair<GameEvent, double>> events_;
};

}  // namespace tavrin::test
