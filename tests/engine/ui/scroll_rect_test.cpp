#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/widgets.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace tavrin;

namespace {

constexpr float kFrame = 1.0f / 60;
// The share of the speed inertia keeps over one frame: 0.135 per second.
const float kKeep = std::pow(0.135f, kFrame);

// A 300 x 400 view at the screen's centre over a 300 x 1000 column hanging from its top
// edge: at anchored y 0 the column's top is at the view's top; at 600 its bottom is at the
// view's bottom.
class ScrollRectTest : public test::UiTest {
protected:
    ScrollRectTest() {
        view = &box("View", {375, 667}, {300, 400});
        GameObject& c = world().createUiObject("Content");
        content = c.rectTransform();
        content->setParent(view, false);
        content->setAnchorMin({0.5f, 1});
        content->setAnchorMax({0.5f, 1});
        content->setPivot({0.5f, 1});
        content->setSizeDelta({300, 1000});
        scroll = &view->gameObject().addComponent<ScrollRect>();
        scroll->content = content;
        scroll->horizontal = false;
    }
    float y() const { return content->anchoredPosition().y; }
    void setY(float value) { content->setAnchoredPosition({0, value}); }

    RectTransform* view = nullptr;
    RectTransform* content = nullptr;
    ScrollRect* scroll = nullptr;
};

}  // namespace

TEST_F(ScrollRectTest, InertiaCarriesTheContentAndDiesAway) {
    setY(300);
    step();
    scroll->setVelocity({0, 400});
    // Each frame the speed keeps 0.135^(1/60) of itself and the content moves by it.
    float expected = 300, speed = 400;
    int frames = 0;
    for (; frames < 400; ++frames) {
        step();
        speed *= kKeep;
        if (speed < 1) speed = 0;
        expected += speed * kFrame;
        ASSERT_NEAR(y(), expected, 0.01) << "frame " << frames + 1;
        if (speed == 0) break;
    }
    EXPECT_EQ(frames + 1, 180) << "the speed falls under one pixel a second after 3 s";
    EXPECT_NEAR(y(), 495.94f, 0.05f) << "the geometric sum of the steps";
    const float rest = y();
    step(10);
    EXPECT_EQ(y(), rest);
    EXPECT_EQ(scroll->velocity(), (Vector2{}));
}

TEST_F(ScrollRectTest, AFlingKeepsTheDragsSmoothedSpeed) {
    setY(300);
    step();
    press({375, 667});
    moveTo({375, 679});  // past the threshold: the drag begins here, from this point
    for (int i = 1; i <= 6; ++i) moveTo({375, 679 + 12.0f * i});
    EXPECT_FLOAT_EQ(y(), 300 + 72);
    // 12 pixels a frame is 720 a second; the speed closes a sixth of the gap every frame.
    const float speed = 720 * (1 - std::pow(5.0f / 6, 6));
    EXPECT_NEAR(scroll->velocity().y, speed, 0.05);
    release({375, 751});
    EXPECT_NEAR(y(), 372 + speed * kKeep * kFrame, 0.01) << "coasting starts at once";
    step(300);
    EXPECT_GT(y(), 372 + 7);
    EXPECT_EQ(scroll->velocity(), (Vector2{}));
}

TEST_F(ScrollRectTest, ElasticEdgesPullBackFrameByFrameWithoutOvershooting) {
    setY(-100);  // pulled 100 pixels down past the top edge
    step();
    // The first frames of the critically damped return (smooth time 0.1 s, from rest):
    // omega 20, decay 1 / (1 + x + 0.48 x^2 + 0.235 x^3) with x = 1/3.
    EXPECT_NEAR(y(), -95.554f, 0.01);
    step();
    EXPECT_NEAR(y(), -85.603f, 0.01);
    float last = y();
    for (int i = 0; i < 120; ++i) {
        step();
        ASSERT_GE(y(), last) << "always towards the edge";
        ASSERT_LE(y(), 0) << "never past it";
        last = y();
    }
    EXPECT_NEAR(y(), 0, 0.01);
}

TEST_F(ScrollRectTest, DraggingPastAnEdgeFollowsTheMovementType) {
    struct Case {
        ScrollRect::MovementType type;
        float expected;  // after dragging the content 200 pixels down from the top
        bool returns;    // to the edge after the release
    };
    // Elastic: 200 past the edge of a 400 high view shows (1 - 1 / (200 * 0.55 / 400 + 1)) *
    // 400 pixels of it.
    const Case cases[] = {
        {ScrollRect::MovementType::Elastic, -86.2745f, true},
        {ScrollRect::MovementType::Clamped, 0, true},
        {ScrollRect::MovementType::Unrestricted, -200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        scroll->movementType = c.type;
        setY(0);
        step();
        press({375, 667});
        moveTo({375, 655});
        moveTo({375, 455});
        EXPECT_NEAR(y(), c.expected, 0.01);
        release({375, 455});
        step(120);
        if (c.returns)
            EXPECT_NEAR(y(), 0, 0.01);
        else
            EXPECT_LT(y(), -200) << "nothing stops the fling";
    }
}

TEST_F(ScrollRectTest, NormalizedPositionScrollbarAndValueChanged) {
    GameObject& bar = world().createUiObject("Bar");
    auto& scrollbar = bar.addComponent<Scrollbar>();
    GameObject& handle = world().createUiObject("Handle");
    handle.transform().setParent(&bar.transform(), false);
    scrollbar.handleRect = handle.rectTransform();
    scrollbar.direction = Scrollbar::Direction::BottomToTop;
    scroll->verticalScrollbar = &scrollbar;
    scroll->setEnabled(false);  // hooks the scrollbar up when enabled again
    scroll->setEnabled(true);
    std::vector<Vector2> changes;
    scroll->onValueChanged.addListener([&](Vector2 v) { changes.push_back(v); });
    step();
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1) << "the top shows";
    EXPECT_FLOAT_EQ(scrollbar.size, 0.4f) << "400 of 1000 visible";
    EXPECT_FLOAT_EQ(scrollbar.value, 1);
    EXPECT_EQ(handle.rectTransform()->anchorMin(), (Vector2{0, 0.6f}));
    EXPECT_TRUE(changes.empty());

    scroll->setVerticalNormalizedPosition(0);
    EXPECT_FLOAT_EQ(y(), 600);
    step();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_FLOAT_EQ(changes[0].y, 0);
    EXPECT_FLOAT_EQ(scrollbar.value, 0);

    scrollbar.setValue(0.25f);  // dragging the bar moves the content
    EXPECT_FLOAT_EQ(y(), 450);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.25f);
}

TEST_F(ScrollRectTest, TheWheelScrollsAlongTheScrollingAxis) {
    setY(300);
    scroll->scrollSensitivity = 10;
    step();
    press({375, 667});
    release({375, 667});
    input->scroll({0, -3});  // the wheel turned towards the user shows what lies below
    step();
    EXPECT_FLOAT_EQ(y(), 330);
    input->scroll({-2, 0});  // sideways turns scroll a vertical-only view too
    step();
    EXPECT_FLOAT_EQ(y(), 310);
}
