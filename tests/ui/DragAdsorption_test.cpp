#include "ui/DragAdsorption.h"

#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "tests/ui/UiKitFixture.h"
#include "ui/TouchWidgets.h"

using namespace tavrin;

namespace {

// One page is three items of 100 with 20 between them: 360 design units. The view shows one
// page; eight items make 960 units of content, so the last page (2) ends the content at the
// view's right edge (-600) rather than at -720.
constexpr float kItem = 100, kGap = 20, kPage = 360, kLastPageX = 360 - 960;
constexpr float kFrame = 0.025f;

// The list has no scrollbar: a release reads the view's own position.
class DragAdsorptionTest : public uikit::UiKitTest {
protected:
    DragAdsorptionTest() {
        Screen::setSize(1080, 1920);  // 1.44 pixels per design unit
        RectTransform& view = box("Shop", {375, 667}, {kPage, 200});
        scroll = &view.gameObject().addComponent<ScrollRect>();
        scroll->vertical = false;
        scroll->inertia = false;
        content = &box("Items", {0, 0}, {960, 0}, &view);
        content->setAnchorMax({0, 1});
        content->setPivot({0, 0.5f});
        content->setAnchoredPosition({0, 0});
        scroll->content = content;
        snap = &view.gameObject().addComponent<DragAdsorption>();
        snap->content = content;
        // The list's drag binding: the drag starts at the press and ends at the release.
        TouchHandler* touch = TouchHandler::get(view.gameObject());
        touch->onDown.addListener([this](Vector2) { snap->StartDrag(); });
        touch->onUp.addListener([this](Vector2) { snap->EndDrag(); });
        step();
        snap->InitListInfo(kItem, kGap, 2, [this] { ++turns; });
    }

    // A drag of `pixels` (positive: the finger goes right) over `frames` frames of kFrame,
    // then two seconds of gliding.
    void drag(float pixels, int frames) {
        const Vector2 from{540, 960};
        pointer(input::PointerPhase::Down, from, kFrame);
        for (int i = 1; i < frames; ++i)
            pointer(input::PointerPhase::Move, from + Vector2{pixels * i / frames, 0}, kFrame);
        pointer(input::PointerPhase::Up, from + Vector2{pixels, 0}, kFrame);
    }
    void glide() { step(120, 1.0f / 60); }
    float x() const { return content->anchoredPosition().x; }

    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    DragAdsorption* snap = nullptr;
    int turns = 0;
};

}  // namespace

TEST_F(DragAdsorptionTest, QuickOrLongDragsTurnThePageOthersGlideBack) {
    struct Case {
        const char* name;
        int startPage;
        float pixels;
        int frames;  // the release comes `frames` frames of 0.025 s after the press
        int page;
        float restX;
    };
    const Case cases[] = {
        {"a 0.05 s flick of 10 pixels left turns forward", 0, -10, 2, 1, -kPage},
        {"a slow 100 pixel drag glides back", 0, -100, 20, 0, 0},
        {"a slow 400 pixel drag turns (over a third of 1080)", 0, -400, 20, 1, -kPage},
        {"a quick flick right turns back", 1, 10, 2, 0, 0},
        {"turning onto the last page lands the content's end at the right edge", 1, -10, 2, 2,
         kLastPageX},
        {"the last page glides back to that edge too", 2, 100, 20, 2, kLastPageX},
        {"a quick tap that went nowhere stays on its page", 1, 0, 2, 1, -kPage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        snap->setCurPage(c.startPage);
        content->setAnchoredPosition(
            {c.startPage == 2 ? kLastPageX : -kPage * static_cast<float>(c.startPage), 0});
        turns = 0;
        drag(c.pixels, c.frames);
        EXPECT_EQ(snap->curPage(), c.page);
        EXPECT_EQ(turns, c.page != c.startPage ? 1 : 0);
        glide();
        EXPECT_NEAR(x(), c.restX, 0.05f);
    }
}

TEST_F(DragAdsorptionTest, TheGlideIsExponentialFrameByFrame) {
    drag(-400, 20);
    ASSERT_EQ(snap->newPos(), (Vector2{-kPage, 0}));
    for (int i = 0; i < 5; ++i) {
        const float before = x();
        step(1, 0.05f);
        EXPECT_NEAR(x() - before, (-kPage - before) * 0.25f, 1e-3f) << "a quarter at 0.05 s";
    }
    step(1, 0.5f);
    EXPECT_FLOAT_EQ(x(), -kPage) << "a frame of 0.2 s or more lands";
}

TEST_F(DragAdsorptionTest, AReleaseAgainstTheStartOfTheListLeavesItToTheView) {
    drag(300, 20);  // the finger goes right on page 0: the content is pulled past its start
    EXPECT_TRUE(snap->isDragging()) << "no glide until the next drag";
    EXPECT_EQ(snap->curPage(), 0);
    EXPECT_EQ(turns, 0);
    glide();
    EXPECT_NEAR(x(), 0, 0.5f) << "the view's elastic edge brings it back";
    drag(-400, 20);
    EXPECT_FALSE(snap->isDragging());
    EXPECT_EQ(snap->curPage(), 1);
}
