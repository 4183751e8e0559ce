/*
 * Checks how per-type single instances are found or created, and the global settings that live
 * beside them. Instance() adopts a component already present in a loaded scene; otherwise it
 * creates an object named after the type in the survivor scene, which outlasts scene loads. Each
 * instance test builds its own harness first, because the instances live in that harness's world.
 * Deployment and GameConst are process-wide instead, so the tests that change them reset them at
 * the end.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "app/Deployment.h"
#include "app/GameConst.h"
#include "app/SingleTon.h"
#include "app/UmengSdk.h"
#include "core/AudioManager.h"
#include "engine/testing/harness.h"
#include "lua/LuaManager.h"
#include "tests/app/GameServicesFixture.h"

using namespace tavrin;

namespace {
// An empty component for exercising the template. Although it sits in an unnamed namespace, the
// created object's name must be the bare class name.
class SceneManagerProbe : public Component {};
}  // namespace

// Two Instance() calls may add only one object, and the same pointer must come back after a
// single-scene load.
TEST(SingleTon, CreatesOneSurvivingObjectNamedAfterTheType) {
    test::Harness h;
    const std::size_t before = h.world().objectCount();
    SceneManagerProbe* first = SingleTon<SceneManagerProbe>::Instance();
    SceneManagerProbe* second = SingleTon<SceneManagerProbe>::Instance();
    EXPECT_EQ(first, second);
    EXPECT_EQ(h.world().objectCount(), before + 1);
    EXPECT_EQ(first->gameObject().name(), "SceneManagerProbe");
    h.world().beginSingleLoad("Next");
    h.step();
    EXPECT_EQ(SingleTon<SceneManagerProbe>::Instance(), first) << "it survives scene loads";
}

TEST(SingleTon, AdoptsASceneInstanceAndLosesItWithTheScene) {
    // Lets the scene loader turn the type name in the JSON into a component. It is declared before
    // the harness, which receives its address, and so is destroyed after it.
    ComponentRegistry reg;
    reg.add<SceneManagerProbe>("SceneManagerProbe");
    test::Harness h(&reg);
    h.world().loadSceneSingle(
        "Start",
        nlohmann::json::parse(
            R"({"objects": [{"name": "Holder", "components": [{"type": "SceneManagerProbe"}]}]})"));
    // Counted after the scene is loaded, so an unchanged count proves the existing component was
    // adopted and no object was created.
    const std::size_t before = h.world().objectCount();
    SceneManagerProbe* adopted = SingleTon<SceneManagerProbe>::Instance();
    EXPECT_EQ(adopted->gameObject().name(), "Holder");
    EXPECT_EQ(h.world().objectCount(), before);

    // An adopted instance belongs to its scene and goes with it, so the old pointer must not be
    // used from here on. No frame is stepped in between: the next Instance() call must already
    // ignore the departing object and create a surviving one.
    h.world().beginSingleLoad("Next");
    SceneManagerProbe* fresh = SingleTon<SceneManagerProbe>::Instance();
    EXPECT_EQ(fresh->gameObject().name(), "SceneManagerProbe");
    EXPECT_EQ(&fresh->gameObject().scene(), &h.world().survivorScene());
}

// Both forms of SendEvent, by enum and by text, must leave the harness's message list empty; the
// only visible effect is the object itself.
TEST(SingleTon, AnalyticsHookOnlyCreatesItsObject) {
    test::Harness h;
    SingleTon<UmengSdk>::Instance()->SendEvent(UEvent::GameStart);
    SingleTon<UmengSdk>::Instance()->SendEvent("anything");
    EXPECT_NE(h.world().find("UmengSdk"), nullptr);
    EXPECT_TRUE(h.messages().empty());
}

TEST(GameConst, DefaultsAndChannelLeavesOpenUrl) {
    Deployment d;
    d.contentServer = "https://content.test/";
    Deployment::set(d);
    // Must follow Deployment::set, since Reset builds the addresses from the current deployment.
    // The trailing slash of the content server does not get doubled in the result.
    GameConst::Reset();
    EXPECT_EQ(GameConst::RemoteAddress, "https://content.test/tavrin/");
    EXPECT_EQ(GameConst::OpenUrl, "https://content.test/tavrin/HaoYou/game.apk");
    EXPECT_EQ(GameConst::CatalogPath, "Release");
    EXPECT_EQ(GameConst::loadingMethod, LoadingBundleMethod::Fast);
    // Pins the numeric values, so inserting or reordering enumerators shows up here.
    EXPECT_EQ(static_cast<int>(Channel::Game233), 6);
    EXPECT_EQ(static_cast<int>(Channel::GDT), 7);
    // OpenUrl is a stored value, not recomputed from Channel: switching to TapTap leaves the
    // HaoYou path in place.
    GameConst::Channel = ChannelName::TapTap;
    EXPECT_EQ(GameConst::OpenUrl, "https://content.test/tavrin/HaoYou/game.apk");
    GameConst::Reset();
    EXPECT_EQ(GameConst::Channel, "HaoYou");
    // Cleared in this order so that Reset rebuilds from the empty deployment and no test address
    // remains.
    Deployment::set({});
    GameConst::Reset();
}

TEST(Deployment, FileAndEnvironmentAndErrors) {
    test::TempDir dir;
    const std::string file = dir.file("deploy.json");
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before load reads it.
    std::ofstream(file) << R"({"content_server": "https://a.test", "time_sign": "s3cret"})";
    // Supplies a setting the file lacks; its trailing slash must be gone once loaded.
    setenv("TAVRIN_GAME_SERVER", "https://game.test/", 1);
    Deployment::load(file);
    EXPECT_EQ(Deployment::current().contentServer, "https://a.test");
    EXPECT_EQ(Deployment::current().gameServer, "https://game.test");
    EXPECT_EQ(Deployment::current().timeSign, "s3cret");
    unsetenv("TAVRIN_GAME_SERVER");
    // Opening the stream truncates the file, so the number replaces the earlier valid content. A
    // setting of the wrong type and a missing file both throw.
    std::ofstream(file) << R"({"content_server": 5})";
    EXPECT_THROW(Deployment::load(file), std::runtime_error);
    EXPECT_THROW(Deployment::load(dir.file("missing.json")), std::runtime_error);
    Deployment::set({});
}

TEST(SingleTon, TheLuaHostIsCreatedOnceUnderItsName) {
    test::Harness h(&test::gameRegistry());
    LuaManager* first = SingleTon<LuaManager>::Instance();
    EXPECT_EQ(SingleTon<LuaManager>::Instance(), first);
    int named = 0;
    // Counts root objects by name across all loaded scenes, so a second host created under the
    // same name would be noticed even if Instance() kept returning the first.
    for (Scene* scene : h.world().loadedScenes())
        for (GameObject* root : scene->rootObjects()) named += root->name() == "LuaManager";
    EXPECT_EQ(named, 1);
    EXPECT_EQ(&first->gameObject().scene(), &h.world().survivorScene());
}

TEST(SingleTon, ScriptsReachManagersAsComponentsOfTheirObjects) {
    test::Harness h(&test::gameRegistry());
    script::Vm& vm = *SingleTon<LuaManager>::Instance()->luaEnv;
    // audioObject is assigned without local so that it becomes a global the C++ side can read
    // back. Writing enabled from the script must change the same component that Instance() returns
    // in C++.
    vm.run(R"(
        local audio = tavrin.AudioManager.Instance
        audioObject = audio.gameObject.name
        audio.enabled = false)");
    EXPECT_EQ(vm.global<std::string>("audioObject"), "AudioManager");
    EXPECT_FALSE(SingleTon<AudioManager>::Instance()->enabled());
}
