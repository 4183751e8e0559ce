#pragma once
// A mini-game round of the example game as the player has it: the example's scripts in the
// real VM (index run, so the game clock ticks), its content published into the app folder of
// a content system that the resource manager loads templates from, the house's main camera,
// an event system and scripted touches through the harness's input. Frames are 1/60 s.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/SingleTon.h"
#include "assets/ResourceManager.h"
#include "core/Timer.h"
#include "engine/content/content.h"
#include "engine/content/publish.h"
#include "engine/input/input.h"
#include "engine/net/net.h"
#include "engine/render/camera.h"
#include "engine/scene/game_object.h"
#include "engine/services/services.h"
#include "engine/testing/recording_host.h"
#include "engine/ui/ui.h"
#include "tests/engine/render/render_fixture.h"
#include "tests/examples/ExampleScripts.h"
#include "tests/lua/LuaHostFixture.h"

namespace examples {

class RoundTest : public ::testing::Test {
protected:
    RoundTest() : previousServices_(tavrin::Services::current()) {
        using namespace tavrin;
        Screen::setSize(750, 1334);
        Services::current() = {&http_, &host_, nullptr};
        content::publishContent(kExample / "Assets/Content", app_.path());
        content::Settings settings;
        settings.appFolder = app_.path();
        content_ = std::make_unique<content::ContentSystem>(std::move(settings), http_);
        content_->attach(t.h.loop());
        content_->initialize()->waitForCompletion();

        GameObject& camera = world().createObject("Main Camera");
        camera.setTag("MainCamera");
        camera.transform().setPosition({0, 0, -10});
        Camera& main = camera.addComponent<Camera>();
        main.orthographic = true;
        main.orthographicSize = 6.67f;
        world().createObject("EventSystem").addComponent<EventSystem>();

        t.host().Preload();
        t.host().Init();
        SingleTon<ResourceManager>::Instance()->Init();
        t.run("Results = {}");
    }
    ~RoundTest() override {
        ResourceManager::all.clear();
        tavrin::Services::current() = previousServices_;
        tavrin::Screen::setSize(1080, 2340);
    }

    tavrin::World& world() { return t.h.world(); }
    void step(int frames = 1) { t.h.step(frames); }
    // Steps until the game time reaches `time`.
    void stepTo(double time) {
        while (world().time().exactTime < time) step();
    }
    // Plays the touches of `line` (see input::parseTouchScript; times are from now).
    void touch(const std::string& line) {
        auto gestures = tavrin::input::parseTouchScript(line);
        for (auto& gesture : gestures) gesture.time += now();
        input.play(std::move(gestures));
    }
    double now() { return world().time().exactTime; }

    // Opens the round of module `module` ("minigames.StickRound"), results into `Results`,
    // and steps until it is set up.
    void open(const std::string& module, const std::string& how = "open") {
        t.run("Round = require('" + module + "') Round." + how +
              "(function(r) Results[#Results + 1] = r end)");
        for (int i = 0; i < 30 && state() == "loading"; ++i) step();
        ASSERT_NE(state(), "loading");
    }
    std::string state() { return t.run<std::string>("return Round.current.state"); }
    int score() { return t.run<int>("return Round.current.kit.score"); }
    int results() { return t.run<int>("return #Results"); }
    // An object of the round's template ("root") or of its result panel ("panel").
    tavrin::GameObject* find(const std::string& path, const std::string& of = "root") {
        auto* root = t.run<tavrin::Transform*>("return Round.current.kit." + of);
        tavrin::Transform* found = root ? root->find(path) : nullptr;
        return found ? &found->gameObject() : nullptr;
    }
    // The centre of an element of an overlay canvas on the screen, in pixels.
    tavrin::Vector2 centreOf(tavrin::GameObject& element) {
        const tavrin::RectTransform& r = *element.rectTransform();
        const tavrin::Rect local = r.rect();
        const tavrin::Vector3 p =
            r.transformPoint({local.x + local.width / 2, local.y + local.height / 2, 0});
        return {p.x, p.y};
    }
    // A line of the touch script tapping `element` `after` seconds from now.
    std::string tap(tavrin::GameObject& element, double after = 0.1) {
        const tavrin::Vector2 p = centreOf(element);
        return std::to_string(after) + ":" + std::to_string(p.x) + "," + std::to_string(p.y);
    }

    tavrin::test::AppShaders shaders;
    luatest::LuaHost t{exampleScripts()};
    tavrin::input::Input input{t.h.loop()};

private:
    tavrin::Services previousServices_;
    tavrin::host::RecordingHost host_;
    tavrin::net::HttpClient http_;
    tavrin::test::TempDir app_;
    std::unique_ptr<tavrin::content::ContentSystem> content_;
};

}  // namespace examples
