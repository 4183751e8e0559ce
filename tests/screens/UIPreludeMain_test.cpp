// The prelude story in the example's first scene, from the loading screen's hand-over to the
// start screen's GameBeginShow, frame by frame.
#include "screens/UIPreludeMain.h"

#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/ui/event_system.h"
#include "screens/UIStart.h"
#include "tests/screens/FirstSceneFixture.h"
#include "update/UILoading.h"

using namespace tavrin;

namespace {

class UIPreludeMainTest : public test::FirstSceneTest {
protected:
    // Loads the first scene and lets the pipeline finish: on a first start the prelude shows.
    UIPreludeMain& startPrelude() {
        loadFirstScene();
        raise(GameEvent::LoadComplete);
        UIPreludeMain* prelude = find<UIPreludeMain>();
        EXPECT_NE(prelude, nullptr);
        handle = Handle<UIPreludeMain>(prelude);
        return *prelude;
    }
    UIPreludeMain& prelude() { return *handle; }
    bool maskShown() { return prelude().clickMask->gameObject().activeInHierarchy(); }
    // Seconds from now until the click mask shows.
    double untilMask(double limit) {
        const double from = now();
        return stepUntil([&] { return maskShown(); }, limit) - from;
    }
    void tap() { prelude().clickMask->onClick.invoke(); }

    Handle<UIPreludeMain> handle;
};

TEST_F(UIPreludeMainTest, FirstStartTapsThroughThreeFramesToGameBeginShow) {
    UIPreludeMain& p = startPrelude();
    EXPECT_EQ(p.frameIndex, 1);
    EXPECT_EQ(p.bg->color.a, 0);
    EXPECT_FALSE(maskShown());
    const double began = now();
    EXPECT_NEAR(stepUntil([&] { return p.frameIndex == 2; }, 2) - began, 1.0, 0.06);
    EXPECT_FLOAT_EQ(p.bg->color.a, 1);
    EXPECT_TRUE(p.frame1->gameObject().activeSelf());

    // Each frame's timeline, with the mask hidden until its end.
    struct Frame {
        int index;
        double maskAt;
    };
    for (const Frame f : {Frame{2, 8.7}, Frame{3, 10.7}, Frame{4, 9.25}}) {
        SCOPED_TRACE(f.index);
        EXPECT_EQ(p.frameIndex, f.index);
        EXPECT_FALSE(maskShown());
        EXPECT_NEAR(untilMask(12), f.maskAt, 0.25);
        tap();
    }
    EXPECT_FALSE(p.frame1->gameObject().activeSelf());
    EXPECT_FALSE(p.frame2->gameObject().activeSelf());

    // The last tap completes: the loading screen goes, the start screen fades in.
    EXPECT_EQ(count(GameEvent::PreludeComplete), 1);
    EXPECT_EQ(storage::settings().getString("bPreludeComplete"), "1");
    const double completed = now();
    step();
    EXPECT_EQ(find<UILoading>(), nullptr);
    const double begin = stepUntil([&] { return count(GameEvent::GameBeginShow) > 0; }, 3);
    EXPECT_NEAR(begin - completed, 2.0, 0.06) << "1.5 s until the fade-out, then 0.5 s";
    EXPECT_FALSE(handle->gameObject().activeSelf()) << "faded out and put away";
    stepFor(8);
    EXPECT_FALSE(handle) << "destroyed 8 s after its fade-out";
    EXPECT_EQ(count(GameEvent::PreludeComplete), 1);
    EXPECT_EQ(count(GameEvent::GameBeginShow), 1);
    EXPECT_TRUE(services.harness.messagesOf(log::Kind::Exception).empty());
}

// A player's taps go through the UI event system to the click mask, even with the game's own
// UI open behind the story (the main scene's shop screen opens on its own timer): the first
// scene's canvas sorts above it, and the story's background keeps a tap while a frame's
// timeline runs from reaching the game's buttons behind it.
TEST_F(UIPreludeMainTest, TapsOnTheScreenAdvanceTheStoryAboveTheGamesUi) {
    UIPreludeMain& p = startPrelude();
    GameObject& shop = world().createUiObject("ShopCanvas");
    shop.addComponent<Canvas>().sortingOrder = 10;
    GameObject& cover = world().createUiObject("Cover");
    cover.transform().setParent(&shop.transform(), false);
    cover.rectTransform()->setAnchorMin({0, 0});
    cover.rectTransform()->setAnchorMax({1, 1});
    int shopClicks = 0;
    cover.addComponent<Image>();
    cover.addComponent<Button>().onClick.addListener([&] { ++shopClicks; });
    input::Input in(services.harness.loop());
    const std::string centre =
        std::to_string(Screen::width() / 2) + "," + std::to_string(Screen::height() / 2);
    const auto tapNow = [&] {
        in.play(input::parseTouchScript(std::to_string(now() + 0.05) + ":" + centre));
        stepFor(0.2);
    };
    stepUntil([&] { return p.frameIndex == 2; }, 2);
    tapNow();
    EXPECT_EQ(p.frameIndex, 2) << "frame 1 is still running";
    for (const int frame : {2, 3, 4}) {
        SCOPED_TRACE(frame);
        untilMask(12);
        tapNow();
        if (frame < 4) EXPECT_EQ(p.frameIndex, frame + 1);
    }
    EXPECT_EQ(count(GameEvent::PreludeComplete), 1);
    EXPECT_EQ(shopClicks, 0) << "the story took every tap";
}

// Frame 3's plane fades in with the first card's end and flies, then idles, each played once.
TEST_F(UIPreludeMainTest, ThePlaneFliesInOnFrameThreeThenIdles) {
    UIPreludeMain& p = startPrelude();
    stepUntil([&] { return p.frameIndex == 2; }, 2);
    UIPreludeFrame3& frame = *p.frame3;
    skeletal::UISkeletonRenderer& plane = *frame.skPlane;
    ASSERT_NE(plane.skeletonData, nullptr) << "the plane ships with the app";
    frame.gameObject().setActive(true);
    EXPECT_EQ(plane.alpha(), 0);
    frame.activeFrame();
    const double began = now();
    const auto playing = [&]() -> std::string {
        const auto entry = plane.state()->current(0);
        return entry ? entry->animation().name : "";
    };
    EXPECT_EQ(playing(), "");
    EXPECT_NEAR(stepUntil([&] { return !playing().empty(); }, 2) - began, 1.3, 0.05);
    EXPECT_EQ(playing(), "Fly_plane");
    EXPECT_FALSE(plane.state()->current(0)->loop());
    stepFor(1.1);
    EXPECT_FLOAT_EQ(plane.alpha(), 1);
    EXPECT_NEAR(stepUntil([&] { return playing() == "Plane_Idle"; }, 5) - began, 5.3, 0.05);
    EXPECT_FALSE(plane.state()->current(0)->loop());
}

TEST_F(UIPreludeMainTest, SpeedRatioScalesTheFramesButNotTheScreensOwnFades) {
    struct Case {
        float ratio;
        double maskAt;
    };
    for (const Case c : {Case{1, 8.7}, Case{2, 4.35}, Case{0, 8.7}, Case{-2, 8.7}}) {
        SCOPED_TRACE(c.ratio);
        GameConst::preludeSpeedRatio = c.ratio;
        // The screens survive scene loads with the root component: a fresh start removes it.
        if (AppManager* previous = AppManager::Instance.get()) previous->gameObject().destroy();
        UIPreludeMain& p = startPrelude();
        const double began = now();
        stepUntil([&] { return p.frameIndex == 2; }, 2);
        EXPECT_NEAR(now() - began, 1.0, 0.06) << "the background's fade is not scaled";
        EXPECT_NEAR(untilMask(12), c.maskAt, 0.25);
        EXPECT_FLOAT_EQ(p.frame1->imgNext->color.a, 0) << "the hint starts fading with the mask";
    }
}

TEST_F(UIPreludeMainTest, SkipCompletesOnceAndTheHiddenScreenGoesQuietly) {
    GameConst::skipPreludeBtn = true;
    UIPreludeMain& p = startPrelude();
    EXPECT_TRUE(p.btnSkip->gameObject().activeSelf());
    stepFor(3);  // in the middle of frame 1
    p.btnSkip->onClick.invoke();
    EXPECT_EQ(count(GameEvent::PreludeComplete), 1);
    EXPECT_FLOAT_EQ(p.canvasGroup->alpha, 1);
    stepFor(0.1);
    EXPECT_LT(p.canvasGroup->alpha, 1);
    // A second press during the fade-out does not tell the scripts again.
    p.btnSkip->onClick.invoke();
    EXPECT_EQ(count(GameEvent::PreludeComplete), 1);
    stepUntil([&] { return !p.gameObject().activeSelf(); }, 0.3);
    EXPECT_FLOAT_EQ(p.canvasGroup->alpha, 0);
    stepFor(8.1);
    EXPECT_FALSE(handle);
    // The frame's timeline died with it: no timer of it is left, nothing fires later.
    stepFor(1);
    EXPECT_EQ(Timer::ScheduledCount(), 0u);
    EXPECT_TRUE(services.harness.messagesOf(log::Kind::Exception).empty());
}

TEST_F(UIPreludeMainTest, HideDiscardsTheStoryAndItsPendingSteps) {
    UIPreludeMain& p = startPrelude();
    stepFor(2.5);
    ASSERT_GT(Timer::ScheduledCount(), 0u) << "frame 1 waits on timers";
    p.Hide();
    p.Hide();  // again: nothing
    step();
    EXPECT_FALSE(handle);
    EXPECT_EQ(Timer::ScheduledCount(), 0u);
    stepFor(10);
    EXPECT_EQ(count(GameEvent::PreludeComplete), 0);
    EXPECT_TRUE(services.harness.messagesOf(log::Kind::Exception).empty());
}

TEST_F(UIPreludeMainTest, SkipPreludeCompletesAtOnceWhenActivated) {
    loadFirstScene();
    GameConst::skipPrelude = true;
    UILoading& loading = *find<UILoading>();
    Handle<Component> held = loading.uiPreludeMain;
    held->gameObject().setActive(true);
    EXPECT_EQ(count(GameEvent::PreludeComplete), 1);
    step();
    EXPECT_FALSE(held) << "destroyed without showing a frame";
}

}  // namespace
