/*
 * Checks a full-screen page that turns finger drags into camera movement. The page gets its camera
 * from a static lookup function, which the fixture replaces with one that hands out recorders.
 * These write each call into a log owned by the fixture, and the tests read that log. A drag
 * reaches the camera as a begin, then moves, then a release carrying the finger's velocity with
 * its sign reversed.
 */
#include "ui/PageView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/ui/UiKitFixture.h"

using namespace tavrin;
using input::PointerPhase;

namespace {

// Kept apart from the recorder because the page owns the camera and may drop it, while the record
// has to remain readable.
struct CameraLog {
    std::vector<std::string> calls;
    Vector2 moved;  // the sum of the move deltas
    Vector2 released;
    // Makes the recorder report itself dead while the page still holds it.
    bool gone = false;
};

class RecordingCamera final : public PagedCamera {
public:
    explicit RecordingCamera(CameraLog& log) : log_(log) {}
    bool alive() const override { return !log_.gone; }
    void onBegin() override { log_.calls.push_back("begin"); }
    void move(float x, float y) override {
        log_.calls.push_back("move");
        log_.moved = log_.moved + Vector2{x, y};
    }
    void onUp(Vector2 velocity) override {
        log_.calls.push_back("up");
        log_.released = velocity;
    }

private:
    CameraLog& log_;
};

class PageViewTest : public uikit::UiKitTest {
protected:
    PageViewTest() {
        PageView::findHouse = [this]() -> std::unique_ptr<PagedCamera> {
            // Counted before the availability check, so lookups that find nothing are included.
            ++lookups;
            if (!hasCamera) return nullptr;
            return std::make_unique<RecordingCamera>(cam);
        };
        page = &box("Page", {375, 667}, {750, 1334}).gameObject().addComponent<PageView>();
    }
    // The lookup holds a pointer to this fixture and must not outlive it.
    ~PageViewTest() override { PageView::findHouse = nullptr; }

    void finger(int id, PointerPhase phase, Vector2 at, float dt = 1.0f / 60) {
        input->pointer(id, phase, at.x, at.y);
        step(1, dt);
    }

    CameraLog cam;
    bool hasCamera = true;
    int lookups = 0;
    PageView* page = nullptr;
};

TEST_F(PageViewTest, ADragMovesTheCameraByTheFingerAndReleasesWithTheNegatedVelocity) {
    struct Case {
        const char* name;
        float step;  // pixels per frame, to the right
        float minSpeed;
    };
    const Case cases[] = {{"a slow drag", 15, 200}, {"a flick", 60, 1200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigned in place, so a recorder that the page still holds goes on writing to the same
        // log.
        cam = {};
        // Down, then past the 10-pixel threshold the drag begins where the finger is.
        gesture({100, 600}, {{100 + c.step, 600}, {100 + 2 * c.step, 610}, {100 + 3 * c.step, 620}},
                {100 + 3 * c.step, 620});
        EXPECT_EQ(cam.calls.front(), "begin");
        EXPECT_EQ(cam.calls.back(), "up");
        // The first move passes the threshold and only starts the drag. From there the finger goes
        // two more steps, 30 pixels in the slow case and 120 in the flick, and from y 600 to 620.
        EXPECT_FLOAT_EQ(cam.moved.x, 2 * c.step) << "from where the drag began";
        EXPECT_FLOAT_EQ(cam.moved.y, 20);
        EXPECT_LT(cam.released.x, -c.minSpeed) << "the camera travels against the finger";
        EXPECT_FALSE(page->dragging());
        step(30);
    }
}

TEST_F(PageViewTest, TheVelocityDiesAwayWhileTheFingerRests) {
    finger(0, PointerPhase::Down, {100, 600});
    finger(0, PointerPhase::Move, {130, 600});
    finger(0, PointerPhase::Move, {160, 600});
    const float moving = page->velocity().x;
    EXPECT_GT(moving, 0);
    // The finger stays down without moving, so these frames bring the velocity below a twentieth
    // of what it was.
    step(30);
    EXPECT_LT(page->velocity().x, moving * 0.05f);
    finger(0, PointerPhase::Up, {160, 600});
    // The released value is negative for a finger that went right, so a small speed means it lies
    // above this bound.
    EXPECT_GT(cam.released.x, -moving * 0.05f);
}

TEST_F(PageViewTest, ASecondFingerPausesTheDragWithoutAJumpWhenItLifts) {
    finger(0, PointerPhase::Down, {100, 600});
    finger(0, PointerPhase::Move, {130, 600});
    finger(0, PointerPhase::Move, {160, 600});
    const float before = cam.moved.x;
    finger(1, PointerPhase::Down, {500, 900});
    // These 100 pixels must be lost for good, not saved up for when the second finger lifts.
    finger(0, PointerPhase::Move, {260, 600});
    finger(1, PointerPhase::Move, {400, 900});
    EXPECT_FLOAT_EQ(cam.moved.x, before) << "two fingers do not drag";
    finger(1, PointerPhase::Up, {400, 900});
    step();
    finger(0, PointerPhase::Move, {270, 600});
    // Only the way from 260 to 270 counts; measuring from the last dragged position, 160, would
    // add 110 and make the camera jump.
    EXPECT_FLOAT_EQ(cam.moved.x, before + 10) << "on from where the finger was";
    finger(0, PointerPhase::Up, {270, 600});
    EXPECT_EQ(cam.calls.back(), "up");
}

TEST_F(PageViewTest, AFrameWithoutTimeLeavesTheVelocityFinite) {
    finger(0, PointerPhase::Down, {100, 600});
    finger(0, PointerPhase::Move, {130, 600});
    // A zero-length frame with 30 pixels of movement: dividing one by the other would give
    // infinity, which the release would pass on to the camera.
    finger(0, PointerPhase::Move, {160, 600}, 0);
    EXPECT_TRUE(std::isfinite(page->velocity().x));
    finger(0, PointerPhase::Up, {160, 600});
    EXPECT_TRUE(std::isfinite(cam.released.x));
}

TEST_F(PageViewTest, WithoutAHouseCameraDragsAreIgnoredAndTheLookupIsRetried) {
    hasCamera = false;
    gesture({100, 600}, {{130, 600}, {160, 600}}, {160, 600});
    EXPECT_TRUE(cam.calls.empty());
    EXPECT_GE(lookups, 3) << "looked up again at each event";
    // The same page picks up the camera as soon as the lookup succeeds, with no need to recreate
    // it.
    hasCamera = true;
    gesture({100, 600}, {{130, 600}, {160, 600}}, {160, 600});
    EXPECT_EQ(cam.calls.back(), "up");
    // A camera that went away is looked up again.
    const int before = lookups;
    // The page still has the recorder from the last gesture. Finding it no longer alive, it asks
    // the lookup again, gets nothing and must leave the old camera uncalled.
    cam.gone = true;
    cam.calls.clear();
    hasCamera = false;
    gesture({100, 600}, {{130, 600}, {160, 600}}, {160, 600});
    EXPECT_TRUE(cam.calls.empty());
    EXPECT_GT(lookups, before);
}

}  // namespace
