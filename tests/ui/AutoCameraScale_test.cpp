/*
 * Checks that a component keeps its object's local scale at the camera scale times its own initial
 * scale, within limits. The scale arrives in two ways: a static provider function is read on
 * enabling, and a size-change event carries later values. Both are shared by the whole process, so
 * the fixture takes the provider away before each test, and on teardown puts it back and drops the
 * event's listeners.
 */
#include "ui/AutoCameraScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

#include "core/EventManager.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/testing/harness.h"

using namespace tavrin;

namespace {

class AutoCameraScaleTest : public ::testing::Test {
protected:
    // Declared ahead of harness_, so the provider is already null when the harness is built.
    AutoCameraScaleTest() : connected_(std::exchange(AutoCameraScale::cameraScale, nullptr)) {}
    ~AutoCameraScaleTest() override {
        AutoCameraScale::cameraScale = connected_;
        EventManager::offAll(GameEvent::CameraSizeChange);
    }
    AutoCameraScale& scaler(float initScale) {
        GameObject& object = harness_.world().createObject("Badge");
        // Inactive while the component is added, so initScale is set before activation applies the
        // first scale.
        object.setActive(false);
        auto& scale = object.addComponent<AutoCameraScale>();
        scale.initScale = initScale;
        object.setActive(true);
        return scale;
    }
    static void cameraScaleIs(EventPayload scale) {
        EventManager::sendEvent(GameEvent::CameraSizeChange, scale);
    }
    std::function<float()> connected_;  // the app's, put back after the test
    test::Harness harness_;
};

}  // namespace

TEST_F(AutoCameraScaleTest, FollowsTheCameraScaleClampedTimesItsInitialScale) {
    AutoCameraScale& scale = scaler(2);
    EXPECT_EQ(scale.transform().localScale(), (Vector3{2, 2, 2})) << "camera scale 1 when unset";
    // With an initial scale of 2 the result stays within 0.02 and 10: 1.5 gives 3, 5 gives 10 and
    // so does 10, while 0 and -4 both end at 0.02.
    const struct {
        float camera, scale;
    } cases[] = {{10, 10}, {0, 0.02f}, {1.5f, 3}, {-4, 0.02f}, {5, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.camera);
        cameraScaleIs(c.camera);
        EXPECT_EQ(scale.transform().localScale(), (Vector3{c.scale, c.scale, c.scale}));
        EXPECT_EQ(scale.scaleVec(), scale.transform().localScale());
    }
    cameraScaleIs(3);  // an integer payload is a number too
    EXPECT_EQ(scale.transform().localScale(), (Vector3{6, 6, 6}));
}

TEST_F(AutoCameraScaleTest, FollowsOnlyWhileEnabledAndCatchesUpWhenEnabled) {
    float current = 0.5f;
    // Captures a local by reference; the fixture's destructor replaces the provider before
    // anything else could call it.
    AutoCameraScale::cameraScale = [&] { return current; };
    AutoCameraScale& scale = scaler(1);
    EXPECT_EQ(scale.transform().localScale(), (Vector3{0.5f, 0.5f, 0.5f}));
    scale.setEnabled(false);
    cameraScaleIs(4);
    EXPECT_EQ(scale.transform().localScale(), (Vector3{0.5f, 0.5f, 0.5f}));
    // No event announces this change, so the 4 expected below can only come from reading the
    // provider on enabling.
    current = 4;
    scale.setEnabled(true);
    EXPECT_EQ(scale.transform().localScale(), (Vector3{4, 4, 4}));
    scale.setEnabled(false);
    scale.setEnabled(true);
    // The provider still returns 4 here, so ending at 2 shows that the event's payload is used
    // directly.
    cameraScaleIs(2);
    EXPECT_EQ(scale.transform().localScale(), (Vector3{2, 2, 2}));
    scale.gameObject().destroy();
    cameraScaleIs(3);  // nothing is left listening to a destroyed object
}

TEST_F(AutoCameraScaleTest, APayloadThatIsNoNumberIsIgnoredWithAWarningAndTheDispatchGoesOn) {
    AutoCameraScale& first = scaler(1);
    AutoCameraScale& second = scaler(1);
    // Moves both away from the 1 they got on enabling, so an ignored payload is told apart from a
    // reset.
    cameraScaleIs(2);
    for (const EventPayload& bad :
         {EventPayload("big"), EventPayload(Vector2{1, 1}), EventPayload(),
          EventPayload(std::numeric_limits<float>::quiet_NaN())}) {
        harness_.clearLog();
        cameraScaleIs(bad);
        EXPECT_EQ(first.transform().localScale(), (Vector3{2, 2, 2}));
        EXPECT_EQ(second.transform().localScale(), (Vector3{2, 2, 2}));
        const auto warnings = harness_.messagesOf(log::Kind::Warning);
        // An assertion, because the next check indexes the list. Two warnings mean the first
        // listener's refusal did not stop the second.
        ASSERT_EQ(warnings.size(), 2u) << "each listener heard it";
        EXPECT_EQ(warnings[0].condition,
                  "AutoCameraScale on Badge: the camera scale is not a number");
    }
}
