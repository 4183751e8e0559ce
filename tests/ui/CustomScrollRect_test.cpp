/*
 * Exercises a scroll view nested in another one, where the direction of the first move decides
 * which of the two takes the drag. Without such an ancestor it has to behave exactly like the
 * standard scroll view. The fixture builds views of either type in the same layout, so the same
 * gesture can be played on both and the content positions compared. The nested view finds its
 * ancestor a frame after it starts, so tests step twice before dragging.
 */
#include "ui/CustomScrollRect.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/ui/UiKitFixture.h"

using namespace tavrin;

namespace {

float distance(Vector2 a, Vector2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

class CustomScrollRectTest : public uikit::UiKitTest {
protected:
    // A scroll view of `size` at `centre` whose content, `contentSize`, starts at the view's
    // top-left corner.
    template <class View>
    View& view(const std::string& name, Vector2 centre, Vector2 size, Vector2 contentSize,
               Transform* parent = nullptr) {
        RectTransform& r = box(name, centre, size, parent);
        auto& v = r.gameObject().addComponent<View>();
        // For a view 400 high and content 1200 high the centre is at 400 - 600 = -200, so the
        // content spans -800 to 400 and its top meets the view's.
        RectTransform& c =
            box(name + "Content", {contentSize.x / 2, size.y - contentSize.y / 2}, contentSize, &r);
        // Keeps the content's image from catching the press ahead of the view.
        c.gameObject().getComponent<Image>()->raycastTarget = false;
        v.content = &c;
        return v;
    }
};

}  // namespace

TEST_F(CustomScrollRectTest, TheFirstMoveDecidesWhetherTheListOrThePanelMoves) {
    struct Case {
        const char* name;
        Vector2 delta;  // of each move
        bool panelMoves;
    };
    const Case cases[] = {
        {"mostly across: the panel", {12, 5}, true},
        {"mostly along: the list", {5, 12}, false},
        {"a tie counts as along", {7, 7}, false},
    };
    // A vertical list inside a horizontally paged panel.
    auto& pages = view<ScrollRect>("Pages", {375, 667}, {600, 600}, {1800, 600});
    pages.vertical = false;
    pages.inertia = false;
    // The panel's lower left corner is at 75,367, so 300,300 inside it puts the list's centre at
    // 375,667, where the gestures press.
    auto& list =
        view<CustomScrollRect>("List", {300, 300}, {400, 400}, {400, 1200}, pages.content.get());
    list.horizontal = false;
    step();
    EXPECT_FALSE(list.m_Parent) << "bound one frame after start";
    step();
    ASSERT_EQ(list.m_Parent, &pages.transform());
    EXPECT_EQ(list.direction(), CustomScrollRect::Direction::Vertical);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read anew for each case, as the drags before it have left both contents displaced.
        const Vector2 panelAt = pages.content->anchoredPosition();
        const Vector2 listAt = list.content->anchoredPosition();
        const Vector2 from{375, 667};
        // The drag begins once 10 pixels from the press, with that frame's delta.
        const Vector2 to = from + c.delta * 3;
        // Moves of 12,5 and 5,12 are 13 pixels long and pass the threshold at once. The tie of 7,7
        // is about 9.9 long, so its drag begins only with the second move.
        gesture(from, {from + c.delta, from + c.delta * 2, to}, to);
        const bool panelMoved = distance(pages.content->anchoredPosition(), panelAt) > 1;
        const bool listMoved = distance(list.content->anchoredPosition(), listAt) > 1;
        EXPECT_EQ(panelMoved, c.panelMoves);
        EXPECT_EQ(listMoved, !c.panelMoves);
        EXPECT_TRUE(list.inertia) << "on from the first drag";
        // Any motion left over would count as movement in the next case.
        step(60);  // settle
    }
    list.setEnabled(false);
    list.setEnabled(true);
    EXPECT_FALSE(list.inertia) << "off whenever enabled";
}

TEST_F(CustomScrollRectTest, WithoutAnAncestorThatDragsItIsTheStandardScrollView) {
    const auto trajectory = [&](ScrollRect& v) {
        step(2);
        const Vector2 from{375, 667};
        gesture(from, {{375, 700}, {375, 760}, {375, 800}}, {375, 800});
        std::vector<Vector2> at;
        for (int i = 0; i < 30; ++i) {
            step();
            at.push_back(v.content->anchoredPosition());
        }
        // Clears the spot, since the second view is built in the same place and must get the same
        // touches.
        v.gameObject().destroy();
        return at;
    };
    auto& standard = view<ScrollRect>("Standard", {375, 667}, {400, 400}, {400, 1200});
    standard.horizontal = false;
    const std::vector<Vector2> expected = trajectory(standard);
    auto& custom = view<CustomScrollRect>("Custom", {375, 667}, {400, 400}, {400, 1200});
    custom.horizontal = false;
    const std::vector<Vector2> actual = trajectory(custom);
    EXPECT_FALSE(custom.m_Parent);
    // Exact equality over 30 frames, so even a small difference in the drag, the fling or the edge
    // handling shows.
    EXPECT_EQ(actual, expected);
    EXPECT_NE(expected.front(), expected.back()) << "the fling carries on after the release";
}

TEST_F(CustomScrollRectTest, AFrameTooShortToDivideByFlingsNothing) {
    auto& list = view<CustomScrollRect>("List", {375, 667}, {400, 400}, {400, 1200});
    list.horizontal = false;
    // Without limits no edge pulls the content back, which could hide a runaway position.
    list.movementType = ScrollRect::MovementType::Unrestricted;
    step(2);
    pointer(input::PointerPhase::Down, {375, 667});
    pointer(input::PointerPhase::Move, {375, 700});
    // Dividing 40 pixels by 1e-40 gives 4e41, beyond the largest float of about 3.4e38, so a plain
    // division would yield infinity.
    pointer(input::PointerPhase::Move, {375, 740}, 1e-40f);
    pointer(input::PointerPhase::Up, {375, 740});
    // Gives a bad velocity the frames it would need to reach the position.
    step(5);
    const Vector2 at = list.content->anchoredPosition();
    EXPECT_TRUE(std::isfinite(at.y)) << at.y;
    EXPECT_TRUE(std::isfinite(list.velocity().y));
}
