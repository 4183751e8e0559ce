/*
 * Plays the house scene frame by frame and checks where the camera goes, how far it zooms and
 * which events are raised. A test sends finger positions or calls a move on the HouseView,
 * advances the world with step() and reads the camera back, while the fixture's listeners record
 * events. Moves take time, so frame counts matter: a fixture frame lasts 1/60 s, and several
 * checks sit just before or after a tween's end. Event listeners, screen size and game constants
 * are global state, so the fixture resets them after each test.
 */
#include "house/HouseView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/GameConst.h"
#include "core/EventManager.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/scene/layers.h"
#include "engine/testing/harness.h"
#include "engine/ui/ui.h"
#include "tests/app/assembly/GameRegistry.h"
#include "ui/PageView.h"

using namespace tavrin;
using input::PointerPhase;

namespace {

// Taps on the drag surface reach the camera's tap test, as a script's click handler would.
class TapToMap : public Component, public PointerClickHandler {
public:
    void onPointerClick(PointerEventData&) override {
        // With no HouseView in the world a tap does nothing.
        if (auto* view = world().findObjectOfType<HouseView>()) view->onClick();
    }
};

// Filled by the fixture's listeners while frames run. A payload without the expected value is
// stored as -1 or as a zero vector, so it shows up as a wrong entry and does not get lost.
struct Events {
    std::vector<float> scales;
    std::vector<Vector3> clicks;
    int sceneMoves = 0;
};

// The house scene on a 750 x 1334 screen: the main camera with its HouseView, a scene 48 x 60
// with pages at x 8 and 40, and a full-screen drag surface (PageView) over it. One world unit
// is 100 screen pixels of finger travel (delta 0.01); the base half-height is 14.23.
class HouseViewTest : public ::testing::Test {
protected:
    // The screen size and view height come first because the view's base size follows from them.
    // The view gets its camera, size and pages before the first step, which starts it. The
    // listeners are added before that step too, so that they catch the first CameraSizeChange.
    HouseViewTest() {
        Screen::setSize(750, 1334);
        GameConst::ViewHeight = GameConst::ViewWidth * 1334 / 750;
        GameObject& camObject = world().createObject("Main Camera");
        camObject.setTag("MainCamera");
        camera = &camObject.addComponent<Camera>();
        camera->orthographic = true;
        camObject.transform().setPosition({0, 0, HouseView::kCameraDepth});
        world().createObject("EventSystem").addComponent<EventSystem>();

        GameObject& canvasObject = world().createUiObject("Canvas");
        canvasObject.addComponent<Canvas>();
        GameObject& surface = world().createUiObject("PageView");
        RectTransform& rect = *surface.rectTransform();
        rect.setParent(&canvasObject.transform(), false);
        rect.setAnchorMin({0, 0});
        rect.setAnchorMax({1, 1});
        rect.setSizeDelta({0, 0});
        surface.addComponent<Image>();
        pages = &surface.addComponent<PageView>();
        surface.addComponent<TapToMap>();

        GameObject& viewObject = world().createObject("House");
        view = &viewObject.addComponent<HouseView>();
        view->Cam = &camObject.transform();
        view->size = {48, 60};
        for (float x : {8.0f, 40.0f}) {
            GameObject& anchor = world().createObject("Page");
            anchor.transform().setPosition({x, 14, 0});
            view->scenePoint.emplace_back(&anchor.transform());
        }
        EventManager::on(GameEvent::CameraSizeChange, Listener([this](const EventPayload& p) {
                             events.scales.push_back(static_cast<float>(p.number().value_or(-1)));
                         }));
        EventManager::on(GameEvent::ClickMap, Listener([this](const EventPayload& p) {
                             events.clicks.push_back(p.vector3() ? *p.vector3() : Vector3{});
                         }));
        EventManager::on(GameEvent::onSceneMove,
                         Listener([this](const EventPayload&) { ++events.sceneMoves; }));
        step();
    }
    // The listeners capture `this` and are held by the static EventManager, so they must go before
    // the fixture does. CanMoveToPlace is put back because some tests turn it off. The input was
    // built on the harness's loop and is therefore released first; the screen size changes only
    // once the world is gone.
    ~HouseViewTest() override {
        for (const auto& [name, evt] : kGameEventNames) EventManager::offAll(evt);
        GameGlobal::CanMoveToPlace = true;
        GameConst::Reset();
        touches.reset();
        h.reset();
        Screen::setSize(1080, 2340);
    }

    World& world() { return h->world(); }
    void step(int frames = 1) { h->step(frames, kFrame); }
    void finger(int id, PointerPhase phase, Vector2 at) { touches->pointer(id, phase, at.x, at.y); }
    // One finger down, through the moves, up; one frame each.
    void drag(Vector2 from, const std::vector<Vector2>& moves) {
        // A drag with n moves takes n + 2 frames, which tests that count time must include. The
        // finger lifts where it last was, so the release adds no travel.
        finger(0, PointerPhase::Down, from);
        step();
        for (Vector2 m : moves) {
            finger(0, PointerPhase::Move, m);
            step();
        }
        finger(0, PointerPhase::Up, moves.empty() ? from : moves.back());
        step();
    }
    Vector3 camAt() const { return camera->transform().position(); }

    static constexpr float kFrame = 1.0f / 60;
    // 1600 x 1334 / 750 is 2845.87, and a 200th of that is 14.23. The same division for the width,
    // 1600 / 200, gives the half-width of 8 behind the x limits in the tests.
    static constexpr float kBase = 1600.0f * 1334 / 750 / 200;  // base half-height

    std::unique_ptr<test::Harness> h = std::make_unique<test::Harness>(&test::gameRegistry());
    std::unique_ptr<input::Input> touches = std::make_unique<input::Input>(h->loop());
    Camera* camera = nullptr;
    PageView* pages = nullptr;
    HouseView* view = nullptr;
    Events events;
};

TEST_F(HouseViewTest, TheSceneStartsAtScaleOneOnPageOne) {
    EXPECT_FLOAT_EQ(view->baseHalfHeight(), kBase);
    EXPECT_FLOAT_EQ(camera->orthographicSize, kBase);
    EXPECT_EQ(events.scales, std::vector<float>{1});
    // Page 1's anchor, its y raised to the lowest the view allows.
    EXPECT_FLOAT_EQ(camAt().x, 40);
    EXPECT_FLOAT_EQ(camAt().y, kBase);
    EXPECT_EQ(view->Page(), 1);
    // The lowest x is the half-width, 8, and the highest is 48 - 8 = 40, so page 1 stands exactly
    // on the right-hand limit.
    EXPECT_FLOAT_EQ(view->minX(), 8);
    EXPECT_FLOAT_EQ(view->maxY(), 60 - kBase);
    EXPECT_FLOAT_EQ(view->delta(), 0.01f);
}

TEST_F(HouseViewTest, ADragPansAgainstTheFingerAndTheCameraGlidesOnAfterTheRelease) {
    // Starting the scene may already have raised onSceneMove, so only the increase counts.
    const int movesBefore = events.sceneMoves;
    // The drag begins 20 pixels out (past the 10-pixel threshold); from there the finger
    // travels 200 pixels right and 100 up.
    finger(0, PointerPhase::Down, {300, 600});
    step();
    for (Vector2 at : {Vector2{320, 600}, Vector2{420, 650}, Vector2{520, 700}}) {
        finger(0, PointerPhase::Move, at);
        step();
    }
    // 200 pixels at 0.01 are 2 units, which takes x from 40 to 38. The 100 pixels up would lower y
    // by 1, but y is already at its minimum.
    EXPECT_NEAR(camAt().x, 38, 1e-4) << "2 units left";
    finger(0, PointerPhase::Up, {520, 700});
    step();
    const Vector3 released = camAt();
    EXPECT_LT(released.x, 38) << "the glide starts in the release frame";
    EXPECT_LT(released.y, kBase + 0.01f) << "held at the bottom of the scene";
    EXPECT_GT(events.sceneMoves, movesBefore);
    EXPECT_LT(view->inertiaVelocity().x, 0) << "the camera keeps going left";

    float last = released.x;
    int gliding = 0;
    // The frame limit ends the loop even if the glide does not die out. From frame to frame x may
    // stand still but must not turn back.
    for (int frame = 0; frame < 600 && view->inertiaVelocity().x != 0; ++frame) {
        step();
        EXPECT_LE(camAt().x, last);
        last = camAt().x;
        ++gliding;
    }
    EXPECT_GT(gliding, 3);
    EXPECT_LT(last, released.x);
    EXPECT_EQ(view->inertiaVelocity().x, 0) << "the glide dies out";
    step(5);
    EXPECT_EQ(camAt().x, last);
}

TEST_F(HouseViewTest, APageMoveBlocksDragsAndCallsOnChangePageAtItsEnd) {
    view->moveToPage(0);
    ASSERT_TRUE(view->tween);
    // 0.02 s for each of the 32 units between x 40 and x 8.
    EXPECT_FLOAT_EQ(view->tween->duration(), 0.02f * 32);
    // This drag takes 4 frames; with the 34 that follow it makes 38, or 0.633 s, just short of the
    // end. Five more reach 0.717 s. After the threshold the finger travels 100 pixels, worth one
    // unit, yet the camera still lands on 8.
    drag({300, 600}, {{320, 600}, {420, 600}});
    // 0.64 s at 60 frames a second; the drag frames count.
    step(34);
    EXPECT_TRUE(view->tween);
    step(5);
    EXPECT_FALSE(view->tween);
    EXPECT_FLOAT_EQ(camAt().x, 8);
    EXPECT_FLOAT_EQ(camAt().y, kBase);
    EXPECT_EQ(view->Page(), 0);
}

TEST_F(HouseViewTest, APinchZoomsWithARubberBandAndSnapsBackWhenAFingerLifts) {
    struct Frame {
        const char* name;
        float apart;  // distance between the fingers, pixels
        float scale;  // after the frame
    };
    // A pixel counts 0.01 and the normal gain is 0.1, so 50 pixels change the scale by 0.05, and
    // one frame counts at most 50 pixels. The lower limit is 0.9: the fourth row starts on it and
    // still gets 0.05, while the fifth starts from 0.85 and gets 0.0005. Spreading the fingers
    // lowers the scale, which brings the scene nearer.
    const Frame frames[] = {
        {"the first frame records the distance", 200, 1},
        {"50 pixels apart more: 0.5 at the normal gain", 250, 0.95f},
        {"100 more count as 50", 350, 0.9f},
        {"at the lower limit the gain is still normal", 450, 0.85f},
        {"beyond it, a hundredth", 550, 0.8495f},
        {"closing again inside: normal gain", 520, 0.8495f + 0.03f},
    };
    for (int i = 0; i < static_cast<int>(std::size(frames)); ++i) {
        const Frame& f = frames[i];
        SCOPED_TRACE(f.name);
        const PointerPhase phase = i == 0 ? PointerPhase::Down : PointerPhase::Move;
        // The fingers stay level and evenly placed about the screen's centre, so their distance is
        // exactly f.apart.
        finger(0, phase, {375 - f.apart / 2, 667});
        finger(1, phase, {375 + f.apart / 2, 667});
        step();
        EXPECT_NEAR(view->Scale(), f.scale, 1e-4);
        EXPECT_NEAR(camera->orthographicSize, kBase * f.scale, 1e-3);
        EXPECT_NEAR(events.scales.back(), f.scale, 1e-4);
    }
    // At scale 0.8795 the half-width is 7.04, so x could go up to 40.96 and 40 needs no
    // correction.
    EXPECT_NEAR(camAt().x, 40, 1e-4) << "inside the wider limits of a smaller scale";
    EXPECT_FALSE(pages->dragging()) << "two fingers do not drag";

    // 635 is where this finger already was (375 + 260), so lifting it does not change the
    // distance.
    finger(1, PointerPhase::Up, {635, 667});
    step();  // the lifted finger is listed once more
    step();  // one finger left: the snap back starts
    const float before = view->Scale();
    EXPECT_LT(before, 0.9f);
    // Nine frames are about half of the snap back, so the scale must be between where the pinch
    // left it and 0.9.
    step(9);
    EXPECT_GT(view->Scale(), before);
    EXPECT_LT(view->Scale(), 0.9f);
    step(9);  // 0.3 s
    EXPECT_FLOAT_EQ(view->Scale(), 0.9f);
    EXPECT_EQ(view->pinchDistance(), -1);
}

TEST_F(HouseViewTest, OnlyAChangeFromExactlyTwoFingersEndsAPinchAndSkippedFramesKeepItsState) {
    finger(0, PointerPhase::Down, {100, 667});
    finger(1, PointerPhase::Down, {500, 667});
    step();
    // Frames skipped during a tutorial keep the distance: the first frame after it measures
    // from there.
    view->setOnTutorial(true);
    // The distance recorded before the tutorial is 400; the fingers are 420 apart during it and
    // 440 after. The first frame afterwards counts all 40 pixels, so the scale falls by 0.04.
    // Measured from 420 it would fall by only 0.02.
    finger(1, PointerPhase::Move, {520, 667});
    step(2);
    EXPECT_EQ(view->pinchDistance(), 400);
    EXPECT_FLOAT_EQ(view->Scale(), 1);
    view->setOnTutorial(false);
    finger(1, PointerPhase::Move, {540, 667});
    step();
    EXPECT_NEAR(view->Scale(), 1 - 0.4f * 0.1f, 1e-5);
    // Past the upper limit, then a third finger, then two fingers lift together.
    for (int i = 1; i <= 8; ++i) {
        finger(1, PointerPhase::Move, {540 - 40.0f * i, 667});
        step();
    }
    EXPECT_GT(view->Scale(), view->max);
    const float pinched = view->Scale();
    // Two fingers lift in the same frame, so the count drops from three to one without passing
    // through two, and nothing starts the snap back. The 20 frames outlast the 0.3 s that a snap
    // back takes.
    finger(2, PointerPhase::Down, {600, 300});
    step();
    finger(1, PointerPhase::Up, {220, 667});
    finger(2, PointerPhase::Up, {600, 300});
    step(20);
    EXPECT_EQ(view->lastTouchCount(), 1);
    EXPECT_FLOAT_EQ(view->Scale(), pinched) << "no snap back after three fingers";
}

TEST_F(HouseViewTest, ATapRaisesClickMapWithTheWorldPointAndADragDoesNot) {
    // Without moves the finger goes down and up on one spot, which makes a tap.
    drag({375, 667}, {});
    ASSERT_EQ(events.clicks.size(), 1u);
    // The screen centre, seen from the camera's plane.
    EXPECT_NEAR(events.clicks[0].x, 40, 1e-3);
    EXPECT_NEAR(events.clicks[0].y, kBase, 1e-3);
    EXPECT_NEAR(events.clicks[0].z, HouseView::kCameraDepth, 1e-3);
    // The first move is already 20 pixels out, past the drag threshold, so the release is no
    // click.
    drag({375, 667}, {{395, 667}, {420, 667}});
    EXPECT_EQ(events.clicks.size(), 1u);
}

TEST_F(HouseViewTest, APlaceMoveFliesWithAZoomWithinTheLimitsOfScaleOne) {
    int arrived = 0;
    // The target lies beyond the limits on both axes. After 15 frames, 0.25 s, the move is
    // halfway; after 31 frames, 0.517 s, its 0.5 s are over. At scale 0.5 the half-width is 4 and
    // x could reach 44, yet it stops at 40.
    view->moveToPlace(
        100, -5, [&] { ++arrived; }, 0.5f, 0.5f);
    ASSERT_TRUE(view->moveToPlaceTween);
    step(15);
    EXPECT_EQ(arrived, 0);
    step(16);
    EXPECT_EQ(arrived, 1);
    EXPECT_FALSE(view->moveToPlaceTween);
    EXPECT_FLOAT_EQ(view->Scale(), 0.5f);
    // (40, 14.23) are the limits of scale 1; at 0.5 the camera could go further.
    EXPECT_NEAR(camAt().x, 40, 1e-4);
    EXPECT_NEAR(camAt().y, kBase, 1e-4);

    // A second move completes the first, whose action runs.
    int first = 0, second = 0;
    view->moveToPlace(
        20, 30, [&] { ++first; }, 1, 0.5f);
    step(3);
    view->moveToPlace(
        30, 30, [&] { ++second; }, 1, 0.5f);
    // No frame has run since the second call, so the first action ran inside that call.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);

    // With the flag off the action runs within the call and waits for no frame.
    GameGlobal::CanMoveToPlace = false;
    int atOnce = 0;
    view->moveToPlace(
        10, 30, [&] { ++atOnce; }, 1, 0.5f);
    EXPECT_EQ(atOnce, 1);
}

TEST_F(HouseViewTest, VillaMovesReturnToTheFirstSavedViewAndEndTheirTweens) {
    const Vector3 home = camAt();
    // Compared again after the return, to show that the villa moves leave no tween behind.
    const std::size_t tweensBefore = tween::TweenManager::current().count();
    std::vector<std::string> calls;
    view->MoveToVilla({20, 30, 0}, false, [&] { calls.push_back("villa 1"); });
    // Five frames leave the first move under way, so that the second call has something to
    // complete.
    step(5);
    // A second villa move completes the first, and keeps the view it saved.
    view->MoveToVilla({24, 32, 0}, false, [&] { calls.push_back("villa 2"); });
    EXPECT_EQ(calls, std::vector<std::string>{"villa 1"});
    step(20);
    EXPECT_EQ(calls.back(), "villa 2");
    EXPECT_NEAR(camAt().x, 24, 1e-4);
    EXPECT_FLOAT_EQ(camAt().z, HouseView::kCameraDepth) << "the camera keeps its depth";
    EXPECT_FLOAT_EQ(view->Scale(), HouseView::kVillaHalfHeight / kBase);
    // Had the second call saved a view of its own, this would be (20, 30), the spot where the
    // first move was completed.
    EXPECT_EQ(view->savedView(), home);

    view->MoveToVillaBack([&] { calls.push_back("back"); });
    step(20);
    EXPECT_EQ(calls.back(), "back");
    EXPECT_EQ(camAt(), home);
    EXPECT_FLOAT_EQ(view->Scale(), 1);
    // A zero vector stands for no saved view. That is why the next MoveToVillaBack runs its action
    // within the call and the camera stays where it is.
    EXPECT_EQ(view->savedView(), Vector3{}) << "spent";
    EXPECT_EQ(tween::TweenManager::current().count(), tweensBefore) << "every zoom ended";

    // Nothing saved: going back goes nowhere.
    view->MoveToVillaBack([&] { calls.push_back("nothing saved"); });
    EXPECT_EQ(calls.back(), "nothing saved");
    step(20);
    EXPECT_EQ(camAt(), home);
}

TEST_F(HouseViewTest, TheWallZoomReturnsAndForgetsTheViewSoThatAVillaMoveSavesItsOwn) {
    const Vector3 home = camAt();
    int zoomed = 0, back = 0;
    view->ZoomInToWall([&] { ++zoomed; });
    step(20);
    EXPECT_EQ(zoomed, 1);
    EXPECT_NEAR(camAt().x, 34.12f, 1e-4);
    EXPECT_NEAR(camera->orthographicSize, HouseView::kWallHalfHeight, 1e-4);
    // The return trip is left unfinished after three frames, so the villa move that follows meets
    // a running tween and a view that is still saved.
    view->PullAwayToWall([&] { ++back; });
    step(3);
    // A villa move now first completes the pull-away.
    view->MoveToVilla({20, 30, 0}, true, nullptr);
    // Completing the pull-away puts the camera back at home and drops the saved view; only then
    // does the villa move save one.
    EXPECT_EQ(back, 1);
    EXPECT_EQ(view->savedView(), home) << "saved again from where the pull-away ended";
    // No step comes between the call and this check: with true as its second argument the move is
    // done at once. The null action is accepted.
    EXPECT_NEAR(camAt().x, 20, 1e-4);
}

TEST_F(HouseViewTest, TheHeroFollowSmoothsTowardsTheHeroAndSkipsAGoneOne) {
    GameObject& hero = world().createObject("Hero");
    hero.transform().setPosition({20, 30, 0});
    // The zoom to the follow size is immediate, while the position closes in over the following
    // frames.
    view->isAnswerPhone(true, &hero.transform());
    EXPECT_FLOAT_EQ(camera->orthographicSize, HouseView::kFollowHalfHeight);
    float gap = std::fabs(camAt().x - 20);
    // The distance must shrink in each of these ten frames; the 120 after them give the camera two
    // more seconds to come within 0.05.
    for (int i = 0; i < 10; ++i) {
        step();
        const float now = std::fabs(camAt().x - 20);
        EXPECT_LT(now, gap);
        gap = now;
    }
    step(120);
    EXPECT_NEAR(camAt().x, 20, 0.05f);
    EXPECT_NEAR(camAt().y, 30, 0.05f);

    // While the flag is off the follow stands still: the hero is moved 10 units away and the
    // camera keeps its place.
    GameGlobal::CanMoveToPlace = false;
    hero.transform().setPosition({30, 30, 0});
    step(30);
    EXPECT_NEAR(camAt().x, 20, 0.05f);
    // The flag comes back on and the hero is destroyed between two frames, so no frame gets to
    // follow it towards x 30.
    GameGlobal::CanMoveToPlace = true;
    hero.destroy();
    step(3);
    EXPECT_NEAR(camAt().x, 20, 0.05f);
}

TEST_F(HouseViewTest, LayersHideFromTheCameraAndAnUnknownNameHidesNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> lock;
        bool show;  // then `show` with this
        std::uint32_t mask;
    };
    const std::uint32_t entity = 1u << layers::nameToLayer("Entity");
    ASSERT_GT(layers::nameToLayer("Entity"), 0);
    // Hiding the scene clears layer 0 and Entity together. In the last case, showing the scene
    // frees Default but not UI, so bit 5 alone stays cleared.
    const Case cases[] = {
        {"an unknown name", {"NoSuchLayer"}, true, 0xFFFFFFFFu},
        {"hiding the scene", {}, false, ~(1u | entity)},
        {"Default locked twice stays once; showing unlocks it",
         {"UI", "Default"},
         true,
         ~(1u << 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one view, and the second leaves the scene hidden. Dropping the locks and
        // ending on setShow(true) gives each case the same start.
        for (const std::string& l : view->lockedLayers()) view->UnlockLayer(l);
        view->setShow(false);
        view->setShow(true);
        for (const std::string& l : c.lock) view->LockLayer(l);
        view->setShow(c.show);
        EXPECT_EQ(camera->cullingMask, c.mask);
    }
}

TEST_F(HouseViewTest, BadPagesSmallScenesAndAGoneCameraAreHandled) {
    h->clearLog();
    const Vector3 before = camAt();
    // There are two pages, so 0 and 1 are valid. The two bad moves log one warning each and leave
    // the camera alone; the lookup of page 2, one past the last, answers with a zero vector.
    view->moveToPage(5);
    view->PlaceToScene(-1);
    EXPECT_FALSE(view->tween);
    EXPECT_EQ(camAt(), before);
    EXPECT_EQ(h->messagesOf(log::Kind::Warning).size(), 2u);
    EXPECT_EQ(view->GetScenePostion(2), Vector3{});

    // A scene narrower and lower than the view holds the camera in its middle.
    view->size = {10, 12};
    // At scale 1 the view spans 16 by 28.46 units, more than the scene's 10 by 12, so the lower
    // limit would lie above the upper one. Whatever position is asked for, the camera goes to (5,
    // 6).
    view->setCameraX(0);
    view->setCameraY(100);
    EXPECT_FLOAT_EQ(camAt().x, 5);
    EXPECT_FLOAT_EQ(camAt().y, 6);

    // From here on the view has no camera; the calls below must return without starting a page
    // tween.
    camera->gameObject().destroy();
    step();
    view->moveToPage(0);
    view->MoveToVilla({1, 2, 0}, false, nullptr);
    view->move(10, 10);
    step(3);
    EXPECT_FALSE(view->tween);
}

// No step runs here, so the view has not started when the zoom is asked for. Its base is 1334 /
// 200 = 6.67, from the reset constants. A base of zero would make the scale infinite, which the
// second check rules out. The null hero is accepted.
TEST(HouseViewCreation, AZoomBeforeTheSceneStartsHasItsBase) {
    GameConst::Reset();
    test::Harness h(&test::gameRegistry());
    auto& view = h.world().createObject("House").addComponent<HouseView>();
    view.isAnswerPhone(true, nullptr);
    EXPECT_FLOAT_EQ(view.Scale(), HouseView::kFollowHalfHeight / (1334.0f / 200));
    EXPECT_TRUE(std::isfinite(view.Scale()));
    // This test has no fixture to clear the shared event listeners, so it does so itself.
    for (const auto& [name, evt] : kGameEventNames) EventManager::offAll(evt);
}

}  // namespace
