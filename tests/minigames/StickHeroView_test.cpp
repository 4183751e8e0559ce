/*
 * Drives the stick-hero view in fixed frames of 1/60 s and compares the bridge, hero, rig and
 * materials with values worked out by hand. A round runs from framing the camera, through the
 * falling bridge and the walk with its camera follow, to a failed landing and a revive. The view's
 * first frame matters, because the hero's position at that time becomes the offset added to later
 * hero targets. Walks, bridge falls and tints run as separate tweens with a handle each, and much
 * of the checking is about when those handles are cleared and whether their callbacks still run.
 */
#include "minigames/StickHeroView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/EventManager.h"
#include "engine/base/smoothing.h"
#include "engine/render/mesh.h"
#include "engine/testing/harness.h"
#include "tests/engine/render/render_fixture.h"

using namespace tavrin;

namespace {

constexpr float kFrame = 1.0f / 60;

void expectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A rig at (0, 5, -10) with the mini-game camera on it, the hero at (1, 0, 0) and two
// bridges, each a pivot with a mesh child whose renderer shares one authored material.
class StickHeroViewTest : public ::testing::Test {
protected:
    StickHeroViewTest() {
        Screen::setSize(750, 1334);
        // The bus and the screen size are static and outlive a test, so both are set to a known
        // state before the view is created.
        EventManager::offAll(GameEvent::RefreshStickCamMove);
        EventManager::on(GameEvent::RefreshStickCamMove,
                         Listener(Listener::Function([this](const EventPayload&) { ++camMoves; })));

        GameObject& rig = world().createObject("Rig");
        rig.transform().setPosition({0, 5, -10});
        view = &rig.addComponent<StickHeroView>();
        GameObject& cam = world().createObject("MoveCam");
        cam.transform().setParent(&rig.transform(), false);
        view->moveCam = &cam.addComponent<Camera>();
        view->moveCam->orthographic = true;
        view->moveCam->orthographicSize = 5;
        GameObject& hero = world().createObject("SkHero");
        hero.transform().setPosition({1, 0, 0});
        view->skHero = &hero.transform();

        authored = std::make_shared<Material>(Shader::find("UI/Default"));
        authored->setColor("_Color", Color::white());
        bridge = &makeBridge("Bridge");
        other = &makeBridge("Other");
        // On this frame the view records the hero's position (1, 0, 0) as skOffsetVec; the hero
        // must be placed before it.
        step();  // start
    }
    ~StickHeroViewTest() override {
        // The listener captures this fixture, so it has to leave the bus before the fixture is
        // gone.
        EventManager::offAll(GameEvent::RefreshStickCamMove);
        Screen::setSize(1080, 2340);
    }

    // bridgeFall turns and stretches the pivot, while the tint and tiling calls take the mesh
    // child. Both bridges start out sharing the authored material, so an unwanted write to it
    // would be noticed.
    Transform& makeBridge(const std::string& name) {
        GameObject& pivot = world().createObject(name);
        pivot.transform().setPosition({1, 0, 0});
        GameObject& mesh = world().createObject(name + "Mesh");
        mesh.transform().setParent(&pivot.transform(), false);
        mesh.addComponent<MeshRenderer>().material = authored;
        return pivot.transform();
    }
    Transform& meshOf(Transform& pivot) { return *pivot.child(0); }
    // Reads the material the renderer holds at the time of the call, which becomes a copy once the
    // view has changed this bridge. A reference kept across such a change would refer to the
    // authored one.
    Material& materialOf(Transform& pivot) {
        return *meshOf(pivot).gameObject().getComponent<MeshRenderer>()->material;
    }

    World& world() { return harness.world(); }
    void step(int frames = 1) { harness.step(frames, kFrame); }

    // Members are built in this order and destroyed in reverse, so the shaders are there before
    // the harness and outlast it.
    test::AppShaders shaders;
    test::Harness harness;
    StickHeroView* view = nullptr;
    std::shared_ptr<Material> authored;
    Transform* bridge = nullptr;
    Transform* other = nullptr;
    int camMoves = 0;
};

TEST_F(StickHeroViewTest, AWholeRoundFrameByFrame) {
    EXPECT_EQ(view->skOffsetVec, (Vector3{1, 0, 0}));
    // The rig goes to the midpoint of the two positions, (1, 0, 0), plus its authored position (0,
    // 5, -10).
    view->getCameraOffset({0, 0, 0}, {2, 0, 0});
    expectNear(view->transform().position(), {1, 5, -10});

    // The bridge tips and stretches over 0.5 s (30 frames), the tiling following its length.
    int fallen = 0;
    view->bridgeFall(
        *bridge, 90, [&] { ++fallen; }, 0.5f, 3);
    EXPECT_EQ(view->bridgeTr.get(), &meshOf(*bridge));
    float lastZ = bridge->localScale().z;
    for (int frame = 1; frame <= 30; ++frame) {
        SCOPED_TRACE(frame);
        step();
        const float z = bridge->localScale().z;
        EXPECT_GT(z, lastZ);
        lastZ = z;
        EXPECT_FLOAT_EQ(materialOf(*bridge).getFloat("_Scale"), z);
        EXPECT_EQ(fallen, frame == 30 ? 1 : 0);
    }
    EXPECT_FLOAT_EQ(bridge->localScale().z, 3);
    EXPECT_NEAR(bridge->localEulerAngles().x, 90, 1e-3);
    // A finished tween clears its handle, so a null handle means that nothing is running.
    EXPECT_EQ(view->tween, nullptr);
    EXPECT_EQ(view->bridgeTween, nullptr);

    // The hero walks 2 units at 4 units/s: 0.5 s; the camera follows the midpoint of the
    // landing and the next platform, with a smoothing time of 0.5 / 1.73 s.
    int walked = 0;
    // The hero's target is 2 plus the start offset 1, so x = 3. The camera aims at the midpoint of
    // 2 and 4, also 3, plus the rig offset.
    view->heroMove(2, 0, 0, 4, {4, 0, 0}, 0, 0, 0, [&] { ++walked; });
    EXPECT_FLOAT_EQ(view->moveTime, 0.5f);
    EXPECT_TRUE(view->isMoveCamera);
    const Vector3 target{3, 5, -10};
    expectNear(view->CamPos, target);
    Vector3 expectedRig = view->transform().position();
    Vector3 velocity;
    int frames = 0;
    // The frame limit ends the loop even if the camera never arrives; the checks below would then
    // fail instead of the test hanging.
    while (view->isMoveCamera && frames < 600) {
        ++frames;
        step();
        // Runs the same smoothing beside the view with a velocity of its own, so the rig's whole
        // path is compared and not just its end.
        expectedRig = smoothDamp(expectedRig, target, velocity, 0.5f / 1.73f, kFrame);
        // On the arriving frame the rig is put on the target directly, so the smoothed value no
        // longer applies there.
        if (view->isMoveCamera) expectNear(view->transform().position(), expectedRig);
        EXPECT_EQ(camMoves, frames);  // one per frame, the arriving one included
        EXPECT_EQ(walked, frames >= 30 ? 1 : 0);
    }
    EXPECT_FALSE(view->isMoveCamera);
    EXPECT_EQ(view->transform().position(), target);  // put exactly on the target
    EXPECT_GT(frames, 30);
    expectNear(view->skHero->position(), {3, 0, 0});
    step(3);
    EXPECT_EQ(camMoves, frames);  // no more once arrived

    // A failed landing tints the bridge red over 0.2 s.
    view->bridgeFailEffect(meshOf(*bridge), 0.2f);
    // 0.2 s is 12 frames. After 6 the green channel must lie strictly between white and the final
    // red, and after 12 the colour must match exactly.
    step(6);
    const Color half = materialOf(*bridge).getColor("_Color");
    EXPECT_LT(half.g, 1);
    EXPECT_GT(half.g, view->redColor.g);
    step(6);
    EXPECT_EQ(materialOf(*bridge).getColor("_Color"), view->redColor);
    EXPECT_EQ(authored->getColor("_Color"), Color::white());  // only this bridge's copy

    // Revive: hero back, bridge look reset, camera framed at once.
    view->reviveRefresh({0, 0, 0}, meshOf(*bridge), {2, 0, 0});
    expectNear(view->skHero->position(), {1, 0, 0});
    EXPECT_EQ(materialOf(*bridge).getColor("_Color"), view->commonColor);
    EXPECT_EQ(materialOf(*bridge).getFloat("_Scale"), 0);
    expectNear(view->transform().position(), {1, 5, -10});
    EXPECT_FALSE(view->isMoveCamera);
}

TEST_F(StickHeroViewTest, CameraTargetOfAWalk) {
    struct Case {
        const char* name;
        Vector3 pos1, next;
        bool moves;
        Vector3 camPos;  // offset (0, 5, -10) included
    };
    // The walk's target is x = 2. A platform at 4 has not been reached, so the camera goes to (2 +
    // 4) / 2 = 3; with the platform at 2 and a next one at 6 it goes to (2 + 6) / 2 = 4. At 2.005
    // the small gap still counts as standing on the platform, and an all-zero next position means
    // there is none.
    const Case cases[] = {
        {"landing short of the platform: between target and platform",
         {4, 0, 0},
         {},
         true,
         {3, 5, -10}},
        {"on the platform with a next one: between the platform and the next",
         {2, 0, 0},
         {6, 0, 0},
         true,
         {4, 5, -10}},
        {"on the platform and no next one: the camera stays", {2.005f, 0, 0}, {}, false, {}},
    };
    view->getCameraOffset({0, 0, 0}, {0, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reviving ends the previous case's walk and puts hero and rig back, so the cases do not
        // depend on their order.
        view->reviveRefresh({0, 0, 0}, meshOf(*bridge), {0, 0, 0});
        // Cleared so that a target left over from the previous case cannot satisfy the check.
        view->CamPos = {};
        const Vector3 rig = view->transform().position();
        camMoves = 0;
        view->heroMove(2, 0, 0, 4, c.pos1, c.next.x, c.next.y, c.next.z, nullptr);
        EXPECT_EQ(view->isMoveCamera, c.moves);
        step();
        if (c.moves) {
            expectNear(view->CamPos, c.camPos);
            EXPECT_EQ(camMoves, 1);
        } else {
            EXPECT_EQ(view->transform().position(), rig);
            EXPECT_EQ(camMoves, 0);
        }
    }
}

TEST_F(StickHeroViewTest, DisablingStopsEverythingInFlight) {
    int calls = 0;
    view->bridgeFall(
        *bridge, 90, [&] { ++calls; }, 0.5f, 3);
    view->heroMove(2, 0, 0, 4, {4, 0, 0}, 0, 0, 0, [&] { ++calls; });
    view->bridgeFailEffect(meshOf(*other), 0.5f);
    // Ten frames leave the three effects unfinished, as they need 30 each, so the values taken
    // here are in-between ones.
    step(10);
    const Vector3 angles = bridge->localEulerAngles();
    const Vector3 scale = bridge->localScale();
    const Vector3 hero = view->skHero->position();
    const Color tint = materialOf(*other).getColor("_Color");
    view->setEnabled(false);
    EXPECT_EQ(view->tween, nullptr);
    EXPECT_EQ(view->moveTween, nullptr);
    EXPECT_EQ(view->bridgeTween, nullptr);
    EXPECT_EQ(view->bridgeCololTween, nullptr);
    // Longer than the time that was left. Running on after the view is enabled again shows that
    // the stopped tweens do not resume and that their callbacks are dropped.
    step(60);
    view->setEnabled(true);
    step(60);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(bridge->localEulerAngles(), angles);
    EXPECT_EQ(bridge->localScale(), scale);
    EXPECT_EQ(view->skHero->position(), hero);
    EXPECT_EQ(materialOf(*other).getColor("_Color"), tint);
}

TEST_F(StickHeroViewTest, DestroyingTheViewStopsItsTweens) {
    int calls = 0;
    view->bridgeFall(
        *bridge, 90, [&] { ++calls; }, 0.5f, 3);
    view->heroMove(2, 0, 0, 4, {4, 0, 0}, 0, 0, 0, [&] { ++calls; });
    step(5);
    // The pointer is taken before the view goes away. The hero is not a child of the rig, so it
    // survives and its position can still be read.
    Transform* heroTr = view->skHero.get();
    const Vector3 hero = heroTr->position();
    view->gameObject().destroy();
    step(60);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(heroTr->position(), hero);
}

TEST_F(StickHeroViewTest, TheMiniGameCameraFitsNarrowScreens) {
    struct Case {
        const char* name;
        int width, height;
        bool orthographic;
        float authored, fitted;
    };
    // 1080 / 2340 is about 0.4615, narrower than the design aspect, so values grow by about 1.218:
    // size 5 becomes 6.09 and a field of view of 40 becomes 48.7. 1536 / 2048 = 0.75 is wider and
    // leaves the value alone.
    const Case cases[] = {
        {"1080 x 2340 orthographic grows", 1080, 2340, true, 5, 5 * 0.5622189f / (1080.0f / 2340)},
        {"1536 x 2048 stays as authored", 1536, 2048, true, 5, 5},
        {"the design aspect stays as authored", 750, 1334, true, 5, 5},
        {"a perspective camera scales its field of view", 1080, 2340, false, 40,
         40 * 0.5622189f / (1080.0f / 2340)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& o = world().createObject("Cam");
        GameObject& main = world().createObject("Main");
        auto& fresh = o.addComponent<StickHeroView>();
        fresh.moveCam = &o.addComponent<Camera>();
        fresh.moveCam->orthographic = c.orthographic;
        (c.orthographic ? fresh.moveCam->orthographicSize : fresh.moveCam->fieldOfView) =
            c.authored;
        // The main camera's projection is the opposite one: only moveCam's own counts.
        fresh.mainCam = &main.addComponent<Camera>();
        fresh.mainCam->orthographic = !c.orthographic;
        Screen::setSize(c.width, c.height);
        for (int call = 0; call < 3; ++call) {  // again and again: never scaled twice
            fresh.mainCameraAdjust();
            const float value =
                c.orthographic ? fresh.moveCam->orthographicSize : fresh.moveCam->fieldOfView;
            EXPECT_NEAR(value, c.fitted, 1e-3);
        }
        // cameraAdjust holds the authored value, not the fitted one, so repeated calls can start
        // from the same base.
        EXPECT_EQ(fresh.cameraAdjust, c.authored);
        o.destroy();
        main.destroy();
    }
    EXPECT_NEAR(0.5622189f / (1080.0f / 2340), 1.218f, 1e-3);
}

TEST_F(StickHeroViewTest, WalksThatTakeNoTimePlaceTheHeroAtOnce) {
    struct Case {
        const char* name;
        float x, speed;
    };
    // Speeds of zero or below would give an infinite or negative duration and a distance of 0
    // gives none; all three must end up as a moveTime of 0.
    const Case cases[] = {{"zero speed", 2, 0}, {"negative speed", 2, -3}, {"zero distance", 0, 4}};
    view->getCameraOffset({0, 0, 0}, {0, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->reviveRefresh({0, 0, 0}, meshOf(*bridge), {0, 0, 0});
        int walked = 0;
        view->heroMove(c.x, 0, 0, c.speed, {4, 0, 0}, 0, 0, 0, [&] { ++walked; });
        EXPECT_EQ(view->moveTime, 0);
        expectNear(view->skHero->position(), {1 + c.x, 0, 0});
        // The hero is already in place before any frame runs; the callback must have run exactly
        // once by the end of this one.
        step();
        EXPECT_EQ(walked, 1);
        for (int frame = 0; frame < 10 && view->isMoveCamera; ++frame) step();
        EXPECT_FALSE(view->isMoveCamera);
        const Vector3 rig = view->transform().position();
        // The camera's smoothing time derives from moveTime, which is 0 here. The rig must still
        // get finite coordinates and arrive at CamPos within ten frames.
        EXPECT_TRUE(std::isfinite(rig.x) && std::isfinite(rig.y) && std::isfinite(rig.z));
        expectNear(rig, view->CamPos);
    }
}

// A hero placed under a moved set: walks and revives still land on the start plus the offset.
TEST_F(StickHeroViewTest, HeroTargetsAreWorldPositionsWhateverTheHerosParent) {
    GameObject& set = world().createObject("Set");
    set.transform().setPosition({100, 0, 0});
    // Passing true keeps the world position at (1, 0, 0), which makes the local x -99. Writing a
    // target as a local position would put the hero about 100 units off.
    view->skHero->setParent(&set.transform(), true);
    view->heroMove(2, 0, 0, 4, {2, 0, 0}, 0, 0, 0, nullptr);
    EXPECT_FLOAT_EQ(view->moveTime, 0.5f);
    step(15);
    expectNear(view->skHero->position(), {2, 0, 0});  // halfway
    step(15);
    expectNear(view->skHero->position(), {3, 0, 0});
    // 0.5 plus the start offset 1 gives x = 1.5 in world space.
    view->reviveRefresh({0.5f, 0, 0}, meshOf(*bridge), {2, 0, 0});
    expectNear(view->skHero->position(), {1.5f, 0, 0});
}

TEST_F(StickHeroViewTest, ATweenClearsOnlyItsOwnHandleEvenWhenItsCallbackThrows) {
    view->bridgeFailEffect(meshOf(*bridge), 1);
    // The walk takes 0.5 s and the tint 1 s, so the throwing callback runs while the tint is only
    // halfway.
    view->heroMove(2, 0, 0, 4, {4, 0, 0}, 0, 0, 0, [] { throw std::runtime_error("walk"); });
    step(30);  // the walk ends, its callback throws
    // The handle is cleared although the callback threw, and the exception ends up in the log
    // without leaving step.
    EXPECT_EQ(view->moveTween, nullptr);
    EXPECT_EQ(harness.messagesOf(log::Kind::Exception).size(), 1u);
    // The tint still runs, and disabling still stops it.
    ASSERT_NE(view->bridgeCololTween, nullptr);
    view->setEnabled(false);
    const Color tint = materialOf(*bridge).getColor("_Color");
    step(60);
    EXPECT_EQ(materialOf(*bridge).getColor("_Color"), tint);
}

TEST_F(StickHeroViewTest, ReviveIsNotOverwrittenByRunningTweens) {
    int calls = 0;
    view->getCameraOffset({0, 0, 0}, {0, 0, 0});
    // At speed 1 the walk needs 2 s, or 120 frames, and the bridge effects need 60. The revive
    // comes at frame 10, in the middle of all three.
    view->heroMove(2, 0, 0, 1, {4, 0, 0}, 0, 0, 0, [&] { ++calls; });
    view->bridgeFall(
        *bridge, 90, [&] { ++calls; }, 1, 3);
    view->bridgeFailEffect(meshOf(*bridge), 1);
    step(10);
    view->reviveRefresh({0, 0, 0}, meshOf(*bridge), {2, 0, 0});
    // Long enough for any tween that survived the revive to finish and overwrite the hero, tint or
    // tiling.
    step(120);
    EXPECT_EQ(calls, 0);
    expectNear(view->skHero->position(), {1, 0, 0});
    EXPECT_EQ(materialOf(*bridge).getColor("_Color"), view->commonColor);
    EXPECT_EQ(materialOf(*bridge).getFloat("_Scale"), 0);
    expectNear(view->transform().position(), {1, 5, -10});
}

TEST_F(StickHeroViewTest, FramingAlwaysAddsTheAuthoredRigPosition) {
    view->getCameraOffset({0, 0, 0}, {2, 0, 0});
    view->getCameraOffset({4, 0, 0}, {6, 0, 0});  // a second game set up
    // The rig already stands at (1, 5, -10) when the second call is made. Reading the offset from
    // there would end at x = 6 instead of (4 + 6) / 2 = 5.
    EXPECT_EQ(view->offsetVec, (Vector3{0, 5, -10}));
    expectNear(view->transform().position(), {5, 5, -10});
}

TEST_F(StickHeroViewTest, EachBridgeGetsItsOwnMaterialFreedWithIt) {
    // The first change gives a bridge its own copy of the material, and later changes reuse it.
    // The authored one must not even gain the _Scale property.
    view->changeBridgeUVScale(meshOf(*bridge), 2);
    view->changeBridgeUVScale(meshOf(*other), 5);
    view->changeBridgeUVScale(meshOf(*bridge), 3);  // the same copy again
    EXPECT_NE(&materialOf(*bridge), authored.get());
    EXPECT_NE(&materialOf(*bridge), &materialOf(*other));
    EXPECT_EQ(materialOf(*bridge).getFloat("_Scale"), 3);
    EXPECT_EQ(materialOf(*other).getFloat("_Scale"), 5);
    EXPECT_FALSE(authored->properties().contains("_Scale"));

    // A weak pointer does not keep the copy alive, so its expiry shows that nothing else, the view
    // included, still owns it once the bridge is gone.
    std::weak_ptr<Material> copy =
        meshOf(*bridge).gameObject().getComponent<MeshRenderer>()->material;
    bridge->gameObject().destroy();
    step();
    EXPECT_TRUE(copy.expired());
    // The other bridge is at (1, 0, 0), so the distance to (1, 3, 4) is sqrt(0 + 9 + 16) = 5.
    EXPECT_EQ(view->getDis(*other, 1, 3, 4), 5);
}

}  // namespace

namespace {

TEST(StickHeroViewRoles, TheHeroesRolesAreFoundAtStart) {
    test::Harness h;
    GameObject& uiHero = h.world().createUiObject("Hero");
    auto& role = uiHero.addComponent<Role>();
    GameObject& skHero = h.world().createObject("SkHero");
    auto& skRole = skHero.addComponent<AnimationRole>();
    auto& view = h.world().createObject("Rig").addComponent<StickHeroView>();
    // Both hero references are assigned before the first frame, because the role lookup happens
    // then: role is still empty before the step and set after it.
    view.hero = uiHero.rectTransform();
    view.skHero = &skHero.transform();
    EXPECT_FALSE(view.role);
    h.step();
    EXPECT_EQ(view.role, &role);
    EXPECT_EQ(view.skRole, &skRole);
}

}  // namespace
