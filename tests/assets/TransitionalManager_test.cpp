/*
 * Drives scene changes through the shared TransitionalManager in a world stepped by hand, checking
 * the order of teardown, the reported progress, the log, the toast and the manager's state. A
 * successful change has two halves: stepping loads and activates the scene, then
 * GameEvent::ActiveScene, which the tests send in place of the scripts, runs the callback and
 * returns state to None. A failed load never reaches the second half, so its callback stays silent
 * even when that event arrives. The progress bar test skips loading and feeds a figure straight
 * into the manager's data.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/AppManager.h"
#include "assets/TransitionalManager.h"
#include "assets/UISwitchScene.h"
#include "assets/UITransitional.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "tests/assets/AssetsFixture.h"

using namespace tavrin;

namespace {

// Tells when its scene object goes away (as a replaced scene's objects do).
struct SceneWatcher : Component {
    std::function<void()> onGone;
    void onDestroy() override {
        if (onGone) onGone();
    }
};

// Listens for Loading events from construction on, so progress holds the figures of a load started
// anywhere in a test body.
class TransitionalManagerTest : public assetstest::AssetsTest {
protected:
    TransitionalManagerTest() {
        resources();
        EventManager::on(GameEvent::Loading,
                         Listener(Listener::Function([this](const EventPayload& payload) {
                             const LoadingData* data = payload.object<LoadingData>();
                             // A failed ASSERT leaves only this lambda: the null payload is not
                             // read, and the test body carries on with the failure recorded.
                             ASSERT_NE(data, nullptr);
                             EXPECT_EQ(data->state, Loading::LoadingScene);
                             progress.push_back(data->progress);
                         })));
    }

    TransitionalManager& manager() { return *SingleTon<TransitionalManager>::Instance(); }
    // Compares the name before stepping, so an already active scene costs no frame. The limit
    // turns a load that never finishes into a false result instead of an endless loop, and the
    // last comparison still counts a scene that became active on the final step.
    bool stepUntilActive(const std::string& scene, int limit = 20) {
        for (int i = 0; i < limit && h.world().activeScene().name() != scene; ++i) h.step();
        return h.world().activeScene().name() == scene;
    }
    bool logHas(const std::string& prefix) const {
        const auto lines = logLines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.starts_with(prefix); });
    }
    // The last progress events of a load: integers below 90, then exactly one 100.
    void expectProgressEndsAt100() const {
        // Keeps back() off an empty vector. On failure it leaves this helper only, not the calling
        // test.
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), 100);
        EXPECT_EQ(std::count(progress.begin(), progress.end(), 100), 1);
        for (std::size_t i = 0; i + 1 < progress.size(); ++i) EXPECT_LT(progress[i], 90);
    }

    // Grows through the whole test and is not cleared between loads, so expectProgressEndsAt100
    // suits a test that has run one load so far.
    std::vector<int> progress;
};

TEST_F(TransitionalManagerTest, ASwitchUnloadsAndClearsBeforeTheNewSceneActivates) {
    std::vector<std::string> events;
    EventManager::on(
        GameEvent::UnloadScene, Listener(Listener::Function([&](const EventPayload&) {
            // The count is read while the event is being delivered. With 0 here and 1 when the old
            // object is destroyed, the resource clearing must fall between the unload event and
            // the end of the old scene.
            events.push_back("unload, cleared " + std::to_string(consoleCount("清除资源")));
        })));
    h.world().createObject("Old").addComponent<SceneWatcher>().onGone = [&] {
        events.push_back("old scene gone, cleared " + std::to_string(consoleCount("清除资源")));
    };
    int called = 0;
    manager().switchScene("Second", [&] { ++called; });
    EXPECT_EQ(manager().state, loadState::loadTransitional);
    EXPECT_EQ(manager().sceneToLoad, "Second");

    ASSERT_TRUE(stepUntilActive("Second"));
    EXPECT_EQ(events, (std::vector<std::string>{"unload, cleared 0", "old scene gone, cleared 1"}));
    expectProgressEndsAt100();
    for (const char* line : {"Log : start load Second", "Log : load Second finish",
                             "Log : start active Second", "Log : active Second finish"})
        EXPECT_EQ(logCount(line), 1) << line;

    // Complete only once the scripts say the new scene is ready.
    h.step(3);
    // The scene has been active for three frames, yet the callback waits: activation alone does
    // not complete a switch.
    EXPECT_EQ(called, 0);
    EXPECT_EQ(manager().state, loadState::loadTransitional);
    EventManager::sendEvent(GameEvent::ActiveScene);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(manager().state, loadState::None);
    EXPECT_EQ(logCount("Log : loadSecondcomplete"), 1);
    EventManager::sendEvent(GameEvent::ActiveScene);  // the listener was one-time
    EXPECT_EQ(called, 1);
}

TEST_F(TransitionalManagerTest, ASwitchRequestedWhileOneRunsIsIgnored) {
    std::vector<std::string> called;
    manager().switchScene("Second", [&] { called.push_back("Second"); });
    // Dropped, not queued: sceneToLoad stays "Second", and this callback does not run when the
    // first switch completes.
    manager().switchScene("Main", [&] { called.push_back("Main"); });
    ASSERT_TRUE(stepUntilActive("Second"));
    h.step(3);
    EXPECT_EQ(h.world().activeScene().name(), "Second");
    EventManager::sendEvent(GameEvent::ActiveScene);
    EXPECT_EQ(called, std::vector<std::string>{"Second"});
    EXPECT_EQ(manager().sceneToLoad, "Second");
    expectProgressEndsAt100();

    // Idle again: the next switch goes ahead.
    manager().switchScene("Main", [&] { called.push_back("Main"); });
    ASSERT_TRUE(stepUntilActive("Main"));
    EventManager::sendEvent(GameEvent::ActiveScene);
    EXPECT_EQ(called, (std::vector<std::string>{"Second", "Main"}));
}

TEST_F(TransitionalManagerTest, LoadSceneNeitherChecksNorSetsTheStateButCompletesTheSame) {
    manager().state = loadState::loadTransitional;  // a switch under way does not stop it
    int called = 0;
    manager().loadScene("Main", [&] { ++called; });
    EXPECT_EQ(manager().state, loadState::loadTransitional);
    ASSERT_TRUE(stepUntilActive("Main"));
    EXPECT_EQ(called, 0);
    // Completion sets None even though loadScene did not set the state, so it also ends the
    // loadTransitional written by hand above.
    EventManager::sendEvent(GameEvent::ActiveScene);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(manager().state, loadState::None);

    manager().loadScene("Second", nullptr);  // no callback
    ASSERT_TRUE(stepUntilActive("Second"));
    EventManager::sendEvent(GameEvent::ActiveScene);
    EXPECT_EQ(manager().state, loadState::None);
}

TEST_F(TransitionalManagerTest, ASceneThatFailsToLoadShowsTheToastAndChangesNothingElse) {
    const std::string before = h.world().activeScene().name();
    int called = 0;
    manager().switchScene("Nowhere", [&] { ++called; });
    h.step(3);
    const auto toasts = host.callsTo("ShowToast");
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].args, std::vector<std::string>{"网络不佳，请退出重试"});
    EXPECT_TRUE(logHas("Error : loadNowherefail"));
    EXPECT_TRUE(manager().failure().starts_with("loadNowherefail")) << manager().failure();
    EXPECT_TRUE(progress.empty());
    // A failed switch keeps its state, which is why the switch to Main below is turned away
    // without a load, a callback or a second toast. Both callbacks raise the same counter, so a
    // final 0 covers both.
    EXPECT_EQ(manager().state, loadState::loadTransitional);

    manager().switchScene("Main", [&] { ++called; });  // still held by the failed switch
    h.step(3);
    EventManager::sendEvent(GameEvent::ActiveScene);
    EXPECT_EQ(h.world().activeScene().name(), before);
    EXPECT_EQ(called, 0);
    EXPECT_EQ(host.callsTo("ShowToast").size(), 1u);
}

TEST_F(TransitionalManagerTest, ASceneThatCannotActivateEndsAsAFailedLoad) {
    h.world().createObject("Old");
    int scriptHeard = 0, called = 0;
    EventManager::on(GameEvent::ActiveScene,
                     Listener(Listener::Function([&](const EventPayload&) { ++scriptHeard; })));
    manager().loadScene("Broken", [&] { ++called; });
    h.step(3);
    // Activation fails before the old scene is torn down, so its objects live on.
    EXPECT_NE(h.world().find("Old"), nullptr);
    const auto toasts = host.callsTo("ShowToast");
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].args, std::vector<std::string>{"网络不佳，请退出重试"});
    EXPECT_TRUE(logHas("Error : loadBrokenfailcannot activate scene Broken"));
    EXPECT_NE(manager().failure().find("unknown component type"), std::string::npos)
        << manager().failure();
    // The failed load no longer waits for the scene; other listeners still hear the event.
    EventManager::sendEvent(GameEvent::ActiveScene);
    EXPECT_EQ(called, 0);
    EXPECT_EQ(scriptHeard, 1);
    EXPECT_EQ(logCount("Log : loadBrokencomplete"), 0);
}

TEST_F(TransitionalManagerTest, TheSwitchScreenIsUpOnlyWhileASwitchRuns) {
    // A root component that is never woken: only its hold on the switch screen is used.
    GameObject& appObject = h.world().createObject("App");
    // Must come before AppManager is added, as a component added to an active object would be
    // woken.
    appObject.setActive(false);
    // This object and the screen must outlive the scene changes, because the test and
    // AppManager::Instance go on using them after the old scene's objects are gone.
    h.world().dontDestroyOnLoad(appObject);
    AppManager& app = appObject.addComponent<AppManager>();
    AppManager::Instance = &app;
    GameObject& screen = h.world().createUiObject("UISwitch");
    h.world().dontDestroyOnLoad(screen);
    screen.setActive(false);
    app.uiSwitch = &screen.addComponent<UISwitchScene>();

    manager().switchScene("Second", nullptr);
    EXPECT_TRUE(screen.activeSelf());
    ASSERT_TRUE(stepUntilActive("Second"));
    EXPECT_TRUE(screen.activeSelf());
    EventManager::sendEvent(GameEvent::ActiveScene);
    EXPECT_FALSE(screen.activeSelf());

    manager().loadScene("Main", nullptr);
    ASSERT_TRUE(stepUntilActive("Main"));
    EXPECT_FALSE(screen.activeSelf());
    // Instance is static, so it is emptied before this world and its AppManager go away.
    AppManager::Instance.reset();
}

TEST_F(TransitionalManagerTest, TheProgressBarMovesAtMostThreeTenthsOfAPointPerFrame) {
    struct Case {
        int reported;
        int frames;  // until it completes, or how long to watch it stop
        bool completes;
    };
    // At 0.3 a frame, 100 points need 333.3 frames, so the bar completes on frame 334, and frame
    // 142 stands at 42.6. The second case gets to 30 after about 100 frames and is watched for 200
    // to show that it stops there without completing.
    for (const Case& c : {Case{100, 334, true}, Case{30, 200, false}}) {
        SCOPED_TRACE(c.reported);
        manager().data->progress = c.reported;
        manager().state = loadState::loadTransitional;
        GameObject& mask = h.world().createUiObject("Mask");
        mask.rectTransform()->setSizeDelta({0, 20});
        GameObject& bar = h.world().createUiObject("Bar");
        UITransitional& transitional = bar.addComponent<UITransitional>();
        transitional.maskPro = mask.rectTransform();
        // The bar destroys its own object on completion. The handle then tests false, which ends
        // the loop and guards against reading transitional through a dead reference.
        const Handle<GameObject> barHandle(&bar);

        int frames = 0;
        std::string at142;
        while (barHandle && frames < c.frames) {
            h.step();
            ++frames;
            if (frames == 142 && barHandle) at142 = transitional.loadingText;
        }
        if (c.completes) {
            EXPECT_EQ(at142, "43%");  // 42.6 shows as the nearest whole number
            EXPECT_EQ(frames, c.frames);
            EXPECT_FALSE(barHandle);
            EXPECT_FLOAT_EQ(mask.rectTransform()->sizeDelta().x, 500);
            EXPECT_FLOAT_EQ(mask.rectTransform()->sizeDelta().y, 20);
            EXPECT_EQ(manager().state, loadState::None);
        } else {
            ASSERT_TRUE(barHandle);
            EXPECT_FALSE(transitional.isCom);
            // Adding 0.3 repeatedly in floating point may pass 30 by up to one step, but must not
            // stop short of it. The mask grows 5 units a point (500 at 100), so the same step
            // allows 1.5 around 150.
            EXPECT_NEAR(transitional.curPro, 30.0f, 0.3f);
            EXPECT_GE(transitional.curPro, 30.0f);
            EXPECT_EQ(transitional.loadingText, "30%");
            EXPECT_NEAR(mask.rectTransform()->sizeDelta().x, 150, 1.5f);
            EXPECT_EQ(manager().state, loadState::loadTransitional);
            bar.destroy();
        }
    }
}

}  // namespace
