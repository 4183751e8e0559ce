/*
 * Checks the small touch components: callbacks for press, move, release and click, a button with a
 * distance limit, and a button that repeats while held. Listeners write what they receive into a
 * local log or counter, a gesture is played on a box, and the result is compared with the exact
 * expected sequence. The tests that run several cases reuse one widget, so they also show that
 * nothing is carried over from one press to the next.
 */
#include "ui/TouchWidgets.h"

#include <gtest/gtest.h>

#include "app/GameConst.h"
#include "tests/ui/UiKitFixture.h"

using namespace tavrin;
using uikit::Log;

namespace {

class TouchWidgetsTest : public uikit::UiKitTest {};

// Coordinates are cut to whole numbers, which keeps the expected strings short. The positions used
// with it are whole already, so nothing is lost.
std::string at(const char* what, Vector2 p) {
    return std::string(what) + " " + std::to_string(static_cast<int>(p.x)) + "," +
           std::to_string(static_cast<int>(p.y));
}

}  // namespace

TEST_F(TouchWidgetsTest, TouchHandlerCallsBackOncePerPressWithThePointerPosition) {
    RectTransform& r = box("Pad", {200, 200}, {200, 200});
    TouchHandler* touch = TouchHandler::get(r.gameObject());
    EXPECT_EQ(TouchHandler::get(r.gameObject()), touch) << "get adds no second one";
    Log seen;
    touch->onDown.addListener([&](Vector2 p) { seen.push_back(at("down", p)); });
    touch->onMove.addListener([&](Vector2 p) { seen.push_back(at("move", p)); });
    touch->onUp.addListener([&](Vector2 p) { seen.push_back(at("up", p)); });
    touch->onClick.addListener([&] { seen.push_back("click"); });
    step();

    struct Case {
        const char* name;
        std::vector<Vector2> moves;
        Vector2 release;
        Log expected;
    };
    // The pad spans 100 to 300 on both axes. A move of 50 pixels inside it still ends in a click,
    // so this click has no distance limit. At (500, 250) the pointer is outside: the up comes
    // first, the same position is still reported as a move, and the real release adds neither a
    // second up nor a click.
    const Case cases[] = {
        {"a tap: one up, though release and exit both come",
         {},
         {200, 200},
         {"down 200,200", "up 200,200", "click"}},
        {"a drag inside",
         {{200, 230}, {200, 250}},
         {200, 250},
         {"down 200,200", "move 200,230", "move 200,250", "up 200,250", "click"}},
        {"leaving is the release",
         {{200, 250}, {500, 250}},
         {500, 250},
         {"down 200,200", "move 200,250", "up 500,250", "move 500,250"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        gesture({200, 200}, c.moves, c.release);
        EXPECT_EQ(seen, c.expected);
    }

    // This drops the down, move and up listeners, so the tap after it can leave nothing but the
    // click.
    touch->clear();
    seen.clear();
    tap({200, 200});
    EXPECT_EQ(seen, Log{"click"}) << "clear keeps the click listeners";
}

TEST_F(TouchWidgetsTest, DownUpHandlerAndUIClick) {
    RectTransform& r = box("Pad", {200, 200}, {200, 200});
    auto& downUp = r.gameObject().addComponent<DownUpHandler>();
    auto& click = r.gameObject().addComponent<UIClick>();
    Log seen;
    downUp.onDown.addListener([&](Vector2 p) { seen.push_back(at("down", p)); });
    downUp.onUp.addListener([&](Vector2 p) { seen.push_back(at("up", p)); });
    click.onClick.addListener([&] { seen.push_back("click"); });
    step();
    // The two components sit on one object and both get their events. The up carries the position
    // of the release, 205, and not that of the press.
    gesture({200, 200}, {{205, 200}}, {205, 200});
    EXPECT_EQ(seen, (Log{"down 200,200", "up 205,200", "click"}));
}

TEST_F(TouchWidgetsTest, StrictButtonClicksWithinTheButtonDistanceInteractableOrNot) {
    struct Case {
        const char* name;
        Vector2 release;  // pressed at (200, 200)
        bool interactable;
        bool clicks;
    };
    // The limit is 10 pixels and includes 10 itself. An offset of (6, 8) is sqrt(36 + 64) = 10 and
    // clicks; (6, 8.1) is about 10.08 and does not. The last case shows that the interactable flag
    // does not stop the click.
    const Case cases[] = {
        {"released where pressed", {200, 200}, true, true},
        {"exactly the distance away", {206, 208}, true, true},
        {"just beyond it", {206, 208.1f}, true, false},
        {"not interactable", {200, 200}, false, true},
    };
    auto& button = box("Buy", {200, 200}, {200, 200}).gameObject().addComponent<StrictButton>();
    int clicks = 0;
    button.onClick.addListener([&] { ++clicks; });
    step();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicks = 0;
        button.interactable = c.interactable;
        gesture({200, 200}, {c.release}, c.release);
        EXPECT_EQ(clicks, c.clicks ? 1 : 0);
    }
    // A release 18 pixels away fails the default limit of 10, so the click below proves that the
    // value is read anew and not kept from the button's start.
    GameConst::ButtonDistance = 20;
    clicks = 0;
    gesture({200, 200}, {{200, 218}}, {200, 218});
    EXPECT_EQ(clicks, 1) << "the distance is the build setting's";
    // The setting is global and would otherwise carry over into later tests.
    GameConst::Reset();
}

TEST_F(TouchWidgetsTest, MarketButtonRepeatsEveryTenthOfASecondWhileHeld) {
    GameObject& row = box("Row", {375, 667}, {750, 1334}).gameObject();
    RectTransform& r = box("Plus", {200, 200}, {100, 100}, &row.transform());
    auto& button = r.gameObject().addComponent<MarketButton>();
    button.isAdd = true;
    std::vector<std::pair<std::int64_t, float>> events;
    EventManager::on(GameEvent::MarketPressChange, Listener([&](const EventPayload& p) {
                         const auto* d = p.object<MarketPressData>();
                         ASSERT_NE(d, nullptr);
                         events.emplace_back(d->id, d->data);
                     }));
    step();
    const auto held = [&](int frames) {
        std::vector<int> at;  // frames after which an event came
        // The press goes straight to the input without a frame of its own, so frame 1 of the loop
        // is the first to see it and the frame numbers count from the press.
        input->pointer(0, input::PointerPhase::Down, 200, 200);
        for (int frame = 1; frame <= frames; ++frame) {
            const std::size_t before = events.size();
            step(1, 0.05f);
            if (events.size() > before) at.push_back(frame);
        }
        pointer(input::PointerPhase::Up, {200, 200}, 0.05f);
        return at;
    };
    // At 0.05 s a frame, 0.1 s is reached every second frame: 2, 4 and 6. Frame 7 leaves half an
    // interval over.
    EXPECT_EQ(held(7), (std::vector<int>{2, 4, 6}));
    // The frame that carries the release is the eighth and would complete 0.4 s, yet it adds no
    // fourth event.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].first, row.instanceId()) << "the parent's id";
    EXPECT_EQ(events[0].second, 1);
    EXPECT_EQ(button.state, 1);
    events.clear();
    // The 0.05 s left over from the first hold must not count here, or this single frame would
    // complete an interval and fire.
    EXPECT_TRUE(held(1).empty()) << "released before 0.1 s";
    button.isAdd = false;
    // Two frames make exactly one interval, so a single event comes, now with the sign turned by
    // isAdd.
    held(2);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].second, -1);

    // Disabled while held: the release never reaches it, and enabling it again must not
    // find it still held.
    events.clear();
    pointer(input::PointerPhase::Down, {200, 200}, 0.05f);
    button.setEnabled(false);
    pointer(input::PointerPhase::Up, {200, 200}, 0.05f);
    button.setEnabled(true);
    // Half a second is time for about five events if the button still believed it was held.
    step(10, 0.05f);
    EXPECT_TRUE(events.empty());
}
