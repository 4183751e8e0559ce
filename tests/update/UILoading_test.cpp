// The loading screen in the example's first scene: its progress display, the running girl,
// and its hand-over to the prelude story or the start screen.
#include "update/UILoading.h"

#include <gtest/gtest.h>

#include "screens/UIPopups.h"
#include "screens/UIPreludeMain.h"
#include "screens/UIStart.h"
#include "tests/screens/FirstSceneFixture.h"

using namespace tavrin;

namespace {

// The lookups run anew on each call, so the helpers follow screens that are removed during a test.
// loading() dereferences the result, so call it only while the loading screen still exists; tests
// that expect it gone use find() and compare with null.
class UILoadingTest : public test::FirstSceneTest {
protected:
    UILoading& loading() { return *find<UILoading>(); }
    float barWidth() { return loading().loadingMask->sizeDelta().x; }
    const std::string& percent() { return loading().loadingText->text; }
    bool preludeShowing() {
        // A removed prelude counts as not showing, so this stays usable on the paths that delete
        // it.
        UIPreludeMain* prelude = find<UIPreludeMain>();
        return prelude && prelude->gameObject().activeInHierarchy();
    }
    bool startShowing() {
        UIStart* start = find<UIStart>();
        return start && start->bg->gameObject().activeSelf();
    }
};

TEST_F(UILoadingTest, ShowsVersionAndProgressClampedToTheBar) {
    loadFirstScene();
    EXPECT_EQ(percent(), "0%");
    EXPECT_EQ(barWidth(), 0);
    EXPECT_EQ(loading().txtVer->text, GameConst::Version);
    EXPECT_TRUE(loading().txtVer->gameObject().activeSelf());

    // Text and bar follow different rules: the bar is 600 wide at 100 and its width is clamped,
    // the text is not. Progress 40 gives 600 * 0.40 = 240, while 150 still reads " 150%" over a
    // bar held at 600, and -5 reads " -5%" over an empty one.
    struct Case {
        int progress;
        const char* text;
        float width;
    };
    LoadingData data;
    for (const Case c : {Case{40, " 40%", 240}, Case{100, " 100%", 600}, Case{150, " 150%", 600},
                         Case{-5, " -5%", 0}}) {
        SCOPED_TRACE(c.progress);
        data.progress = c.progress;
        // The event carries a pointer to the data, so one object serves all cases with only its
        // progress changed.
        raise(GameEvent::Loading, &data);
        EXPECT_EQ(percent(), c.text);
        EXPECT_EQ(barWidth(), c.width);
    }
    // Another screen's farewell (the empty string) and other payloads change nothing.
    raise(GameEvent::Loading, std::string());
    raise(GameEvent::Loading, 7);
    // The text of the last case is still there, which shows that neither payload was taken for
    // progress.
    EXPECT_EQ(percent(), " -5%");
}

TEST_F(UILoadingTest, GirlRunsBackAndForthWithEachToolInTurn) {
    loadFirstScene();
    UILoading& l = loading();
    const float y = l.girl->anchoredPosition().y;
    constexpr double kRun = UILoading::kRunSeconds;
    struct Run {
        GameObject* tool;
        const char* animation;
        float from, to, facing;
    };
    // Direction alternates on every run while the tools repeat after three, so the fourth run has
    // the first tool again but goes the other way. The sign of the x scale turns her to face where
    // she runs.
    const std::vector<Run> runs{{l.imgClean.get(), "Run_broom", -500, 500, 1},
                                {l.imgServe.get(), "Run_dinnerplate", 500, -500, -1},
                                {l.imgCook.get(), "Run_spatula", -500, 500, 1},
                                {l.imgClean.get(), "Run_broom", 500, -500, -1}};
    ASSERT_NE(l.skGirl->skeletonData, nullptr) << "her skeleton ships with the app";
    EXPECT_NEAR(l.girl->anchoredPosition().x, -500, 20) << "the first run starts at the left";
    // Every later sample is a whole run after the previous one, so all are taken at the same point
    // of their run, well away from the turns where tool and direction change.
    stepFor(0.5);  // a quarter into the first run
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        const Run& run = runs[i];
        EXPECT_EQ(l.runCount, static_cast<int>(i) + 1);
        // Comparing each tool's state with the expected one checks both that the right tool is
        // shown and that the other two are hidden.
        for (GameObject* tool : {l.imgClean.get(), l.imgServe.get(), l.imgCook.get()})
            EXPECT_EQ(tool->activeSelf(), tool == run.tool);
        EXPECT_EQ(l.girl->localScale().x, run.facing);
        const auto playing = l.skGirl->state()->current(0);
        ASSERT_NE(playing, nullptr);
        EXPECT_EQ(playing->animation().name, run.animation);
        EXPECT_TRUE(playing->loop());
        const float x = l.girl->anchoredPosition().x;
        // A quarter of the way from -500 to 500 is about -250 at even speed: 250 from the start
        // and 750 from the end. The two checks leave room around that while still proving that she
        // has left the start and in which direction she moves.
        EXPECT_LT(std::abs(x - run.from), std::abs(x - run.to)) << x;
        EXPECT_GT(std::abs(x - run.from), 100) << x;
        EXPECT_EQ(l.girl->anchoredPosition().y, y);
        stepFor(kRun);
    }
}

TEST_F(UILoadingTest, FirstStartHandsOverToThePreludeOnceOnly) {
    loadFirstScene();
    raise(GameEvent::LoadComplete);
    // No frame is stepped after the event, so the hand-over has to happen while it is being
    // raised.
    EXPECT_TRUE(preludeShowing());
    EXPECT_FALSE(startShowing());
    EXPECT_FALSE(loading().skGirl->gameObject().activeSelf());
    EXPECT_FALSE(AppManager::Instance->uiLoading) << "the root component let go of the screens";
    // A second LoadComplete must not hand over again, even once the prelude no longer
    // looks needed: the story being shown stays.
    storage::settings().setString("bPreludeComplete", "1");
    raise(GameEvent::LoadComplete);
    // Three seconds outlast the two or so that the start screen takes to raise GameBeginShow, so a
    // wrongly started one would show up in the count below.
    stepFor(3);
    EXPECT_TRUE(preludeShowing());
    EXPECT_FALSE(startShowing());
    EXPECT_EQ(count(GameEvent::GameBeginShow), 0);
}

TEST_F(UILoadingTest, SecondStartFadesTheStartScreenInAndRemovesThePrelude) {
    // Stored before the scene loads, as an earlier run of the app would have left it.
    storage::settings().setString("bPreludeComplete", "1");
    loadFirstScene();
    raise(GameEvent::LoadComplete);
    step();
    EXPECT_EQ(find<UIPreludeMain>(), nullptr) << "removed without being shown";
    EXPECT_TRUE(startShowing());
    const double began = now();
    // The start screen removes the loading screen when its 0.5 s fade-in ends.
    const double hidden = stepUntil([&] { return find<UILoading>() == nullptr; }, 1);
    EXPECT_NEAR(hidden - began, 0.5, 0.05);
    EXPECT_EQ(count(GameEvent::Loading), 1) << "the farewell with the empty string";
    const double shown = stepUntil([&] { return count(GameEvent::GameBeginShow) > 0; }, 3);
    EXPECT_NEAR(shown - began, 2.0, 0.05);
    EXPECT_EQ(find<UIStart>(), nullptr);
    // Runs on well past the first GameBeginShow to catch a second one.
    stepFor(3);
    EXPECT_EQ(count(GameEvent::GameBeginShow), 1);
}

TEST_F(UILoadingTest, SkipPreludeOnAFirstStartGoesStraightToTheStartScreen) {
    // bPreludeComplete is not set in this test, so the flag alone has to send the hand-over to the
    // start screen.
    GameConst::skipPrelude = true;
    loadFirstScene();
    raise(GameEvent::LoadComplete);
    step();
    EXPECT_EQ(find<UIPreludeMain>(), nullptr);
    EXPECT_TRUE(startShowing());
    stepUntil([&] { return count(GameEvent::GameBeginShow) > 0; }, 3);
    // Skipping the story is not reported as completing it.
    EXPECT_EQ(count(GameEvent::PreludeComplete), 0);
}

TEST_F(UILoadingTest, AgeNoticeHoldsTheLoadingScreenBackUntilItCloses) {
    loadFirstScene();
    AppManager::Instance->ShowAge();
    UIAge& age = *find<UIAge>();
    EXPECT_TRUE(age.IsActive());
    raise(GameEvent::LoadComplete);
    // With the notice open, LoadComplete is only remembered in this flag; closing the notice then
    // does the hand-over and clears it.
    EXPECT_TRUE(AppManager::Instance->HideLoadingWhenCloseAge);
    EXPECT_FALSE(preludeShowing());
    EXPECT_FALSE(startShowing());
    const float x = loading().girl->anchoredPosition().x;
    stepFor(0.2);
    EXPECT_NE(loading().girl->anchoredPosition().x, x) << "she keeps running";
    EXPECT_TRUE(loading().skGirl->gameObject().activeSelf());
    age.Hide();  // still popping open: ignored
    EXPECT_TRUE(age.IsActive());
    // The first Hide() came 0.2 s after opening and was ignored; another 0.2 s lets the opening
    // animation finish, so the next one counts.
    stepFor(0.2);
    age.Hide();
    EXPECT_FALSE(age.IsActive());
    EXPECT_FALSE(age.gameObject().activeSelf());
    EXPECT_TRUE(preludeShowing()) << "finished at once when the notice closed";
    EXPECT_FALSE(AppManager::Instance->HideLoadingWhenCloseAge);
}

TEST_F(UILoadingTest, ADestroyedLoadingScreenNoLongerListens) {
    loadFirstScene();
    loading().gameObject().destroy();
    step();
    // Both events the screen listened to are raised after it is gone. A handler left behind would
    // show the prelude or log an exception.
    raise(GameEvent::LoadComplete);
    LoadingData data;
    data.progress = 50;
    raise(GameEvent::Loading, &data);
    step();
    EXPECT_FALSE(preludeShowing());
    EXPECT_TRUE(services.harness.messagesOf(log::Kind::Exception).empty());
}

}  // namespace
