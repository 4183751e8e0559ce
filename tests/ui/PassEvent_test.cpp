/*
 * Plays pointer gestures on covers that lie over other widgets and checks which events reach the
 * objects beneath. A test typically builds its boxes from the bottom up, adds the cover last,
 * steps a frame, plays a press, moves and a release, and compares the shared log with the exact
 * expected order. Creation order matters, because a box made later lies on top and is hit first.
 * The covers tested range from plain forwarding, through a variant that forwards less, to clicks
 * aimed at a named button, a list scrolled through its cover, and moves and releases passed to a
 * slot.
 */
#include "ui/PassEvent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "tests/ui/UiKitFixture.h"
#include "ui/TouchWidgets.h"

using namespace tavrin;
using uikit::Log;

namespace {

class PassEventTest : public uikit::UiKitTest {
protected:
    // A cover over the whole screen, on top of everything made before it.
    template <class T>
    T& cover(const std::string& name = "Cover") {
        return box(name, {375, 667}, {750, 1334}).gameObject().addComponent<T>();
    }
};

// Throws from the hit test once armed, `callsLeft` hit tests from now.
class FailingHitTest : public Component, public RaycastFilter {
public:
    // A negative count means disarmed, the state a new component starts in.
    int callsLeft = -1;
    bool raycastLocationValid(Vector2, const Camera*) override {
        // Set to 1, the first call passes and leaves 0, the second throws and leaves -1. One
        // failure therefore disarms the filter again, and later hit tests pass.
        if (callsLeft >= 0 && callsLeft-- == 0) throw std::runtime_error("hit test failed");
        return true;
    }
};

// Records presses, releases and clicks only: no drag handling of its own.
class PressRecorder : public Component,
                      public PointerDownHandler,
                      public PointerUpHandler,
                      public PointerClickHandler {
public:
    Log* log = nullptr;
    void onPointerDown(PointerEventData&) override { note("down"); }
    void onPointerUp(PointerEventData&) override { note("up"); }
    void onPointerClick(PointerEventData&) override { note("click"); }
    // An entry reads like "Item:down". The log must be set before the first event arrives, as it
    // is used without a null test.
    void note(const char* what) { log->push_back(gameObject().name() + ":" + what); }
};

}  // namespace

TEST_F(PassEventTest, TheWidgetBeneathSeesThePressAndAShortClick) {
    struct Case {
        const char* name;
        Vector2 releaseAt;  // pressed at (200, 200)
        Log expected;
    };
    // The drag threshold of 10 pixels separates the cases. A move of (7, 7) is sqrt(98), about 9.9
    // pixels, and still counts as a click; a move of exactly 10 starts a drag, which replaces the
    // click.
    const Case cases[] = {
        {"released 5 pixels away",
         {205, 200},
         {"Button:down", "Button:up", "Button:click", "Button:exit"}},
        {"released 9.9 pixels away",
         {207, 207},
         {"Button:down", "Button:up", "Button:click", "Button:exit"}},
        {"released 10 pixels away: the drag goes beneath, no click",
         {210, 200},
         {"Button:down", "Button:begin", "Button:drag", "Button:up", "Button:end", "Button:exit"}},
    };
    recorded("Button", {200, 200}, {200, 100});
    int coverClicks = 0;
    cover<PassEvent>().onClick.addListener([&] { ++coverClicks; });
    step();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the log is emptied between cases. The click counter runs on, so the three gestures
        // add up to 3 at the end, the drag of 10 pixels included.
        log.clear();
        gesture({200, 200}, {c.releaseAt}, c.releaseAt);
        EXPECT_EQ(forwarded(), c.expected);
    }
    EXPECT_EQ(coverClicks, 3) << "the cover's own clicks have no distance test";
}

TEST_F(PassEventTest, AWidgetLeftBeforeTheReleaseIsExitedAndTheOneBeneathGetsTheUp) {
    recorded("A", {200, 200}, {200, 100});
    recorded("B", {500, 200}, {200, 100});
    auto& pass = cover<PassEvent>();
    step();
    // The press goes to A, and the jump of 300 pixels starts a drag whose begin, drag, up and end
    // go to what lies under the pointer by then, which is B. A still gets its exit, between B's up
    // and end, and neither of them gets a click.
    gesture({200, 200}, {{500, 200}}, {500, 200});
    EXPECT_EQ(forwarded(),
              (Log{"A:down", "B:begin", "B:drag", "B:up", "A:exit", "B:end", "B:exit"}));
    EXPECT_FALSE(pass.clickThrough) << "a click pass empties the record";
}

TEST_F(PassEventTest, AWidgetUnderAnIgnoredAncestorIsNeverRecordedSoNeverClicked) {
    for (const bool ignore : {false, true}) {
        SCOPED_TRACE(ignore ? "under IgnoreEvent" : "plain");
        RectTransform& panel = box("Panel", {200, 200}, {300, 200});
        if (ignore) panel.gameObject().addComponent<IgnoreEvent>();
        // The panel spans x 50 to 350 and y 100 to 300, so an offset of (150, 100) from its lower
        // left corner puts the item's centre at (200, 200), where the pointer presses.
        recorded("Item", {150, 100}, {100, 100}, &panel);
        auto& pass = cover<PassEvent>();
        step();
        log.clear();
        pointer(input::PointerPhase::Down, {200, 200});
        // The press is forwarded in both runs. What differs is the record that the click relies
        // on, which stays null under the ignored ancestor.
        EXPECT_EQ(pass.clickThrough == nullptr, ignore);
        pointer(input::PointerPhase::Up, {200, 200});
        const Log clicked{"Item:down", "Item:up", "Item:click", "Item:exit"};
        const Log notClicked{"Item:down", "Item:up", "Item:exit"};
        EXPECT_EQ(forwarded(), ignore ? notClicked : clicked);
        // Both objects go before the next run, which builds its own panel and cover in the same
        // place.
        panel.gameObject().destroy();
        pass.gameObject().destroy();
    }
}

TEST_F(PassEventTest, AFailingPassLeavesTheCoverWorking) {
    RectTransform& button = recorded("Button", {200, 200}, {200, 100});
    auto& failing = button.gameObject().addComponent<FailingHitTest>();
    cover<PassEvent>();
    step();
    failing.callsLeft = 1;  // the event system's own hit test passes, the cover's fails
    tap({200, 200});
    // The exception ends up in the log as a single message instead of ending the test. The filter
    // has disarmed itself by now, so the second tap shows whether the cover kept any broken state.
    EXPECT_EQ(harness->messagesOf(log::Kind::Exception).size(), 1u);
    log.clear();
    tap({200, 200});
    EXPECT_EQ(forwarded(), (Log{"Button:down", "Button:up", "Button:click", "Button:exit"}));
}

TEST_F(PassEventTest, OutExitForwardsNoClickAndNoExit) {
    recorded("Button", {200, 200}, {200, 100});
    cover<PassEventOutExit>();
    step();
    // Press and release share one spot, which earns a click and an exit through a plain PassEvent.
    // Their absence here therefore comes from the type of cover and not from the distance.
    tap({200, 200});
    EXPECT_EQ(forwarded(), (Log{"Button:down", "Button:up"}));
}

TEST_F(PassEventTest, PassEventButtonClicksTheNamedButtonAnywhereUnderThePointer) {
    struct Case {
        const char* name;
        const char* coverName;
        const char* buttonName;
        Vector2 releaseAt;
        Log expected;
    };
    // The three targets share one place, with Shop on top of BuyButton and btnLandHome at the
    // bottom. "Buy" is found beneath Shop because the name decides before the depth; "Sell" fits
    // none and falls back to btnLandHome; the empty name fits anything, so the topmost target
    // wins. The last case releases 12 pixels away and forwards nothing.
    const Case cases[] = {
        {"by its name", "Cover", "Buy", {200, 200}, {"BuyButton:click"}},
        {"\"btnLand\" when no name matches", "Cover", "Sell", {200, 200}, {"btnLandHome:click"}},
        {"never its own object", "BuyCover", "Buy", {200, 200}, {"BuyButton:click"}},
        {"an empty name matches the first hit below", "Cover", "", {200, 200}, {"Shop:click"}},
        {"not after a long move", "Cover", "Buy", {200, 212}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GameObject*> made;
        for (const char* name : {"btnLandHome", "BuyButton", "Shop"}) {
            RectTransform& r = box(name, {200, 200}, {200, 200});
            r.gameObject().addComponent<test::ClickRecorder>().log = &log;
            made.push_back(&r.gameObject());
        }
        auto& pass = cover<PassEventButton>(c.coverName);
        pass.buttonName = c.buttonName;
        // The listener refers to this counter, which lives for one case only, so the cover has to
        // be destroyed along with the case.
        int coverClicks = 0;
        pass.onClick.addListener([&] { ++coverClicks; });
        made.push_back(&pass.gameObject());
        step();
        log.clear();
        gesture({200, 200}, {c.releaseAt}, c.releaseAt);
        EXPECT_EQ(log, c.expected);
        // The cover's own listeners run once per case, even after the 12 pixel move that forwards
        // nothing.
        EXPECT_EQ(coverClicks, 1);
        for (GameObject* o : made) o->destroy();
    }
}

TEST_F(PassEventTest, PassEventButtonDoesNotForwardAClickThatComesBackToIt) {
    auto& pass = cover<PassEventButton>();
    pass.buttonName = "btnLand";
    // The target has no click handler of its own: the forwarded click walks up to the cover.
    RectTransform& inner = box("btnLandInner", {200, 200}, {100, 100}, &pass.transform());
    int coverClicks = 0;
    pass.onClick.addListener([&] { ++coverClicks; });
    step();
    tap({200, 200});
    // If the returning click were handled like a fresh one, it would be counted again or forwarded
    // without end. A count of 1 rules out both.
    EXPECT_EQ(coverClicks, 1);
    // The target is recorded even though nothing on it handles the click.
    EXPECT_EQ(pass.clickThrough, &inner.gameObject());
}

TEST_F(PassEventTest, AListUnderItsCoverScrollsUntilThePointerLeavesTheCover) {
    // A vertical list whose items are covered by a ListPassEvent over the list's area.
    RectTransform& view = box("List", {375, 500}, {400, 400});
    auto& scroll = view.gameObject().addComponent<ScrollRect>();
    record(view);
    RectTransform& content = box("Content", {200, 0}, {400, 800}, &view);  // top at the top
    // The content's image must not take hits, so that a press lands on the item or on the list
    // itself.
    content.gameObject().getComponent<Image>()->raycastTarget = false;
    scroll.content = &content;
    scroll.horizontal = false;
    // Without inertia the content stops when the drag ends, so its position can be compared
    // exactly once the pointer has left the cover.
    scroll.inertia = false;
    // The content's lower edge lies at y -100 on the screen (300 - 400), so the item's centre is
    // at y 500, right under the press below.
    RectTransform& item = box("Item", {200, 600}, {380, 100}, &content);
    // The item has no drag handlers, so the drag entries counted below can only come from the
    // list.
    item.gameObject().addComponent<PressRecorder>().log = &log;
    auto& pass = box("Cover", {375, 500}, {400, 400}).gameObject().addComponent<ListPassEvent>();
    pass.targetObj = &view.gameObject();
    step();
    const auto count = [&](const std::string& e) { return std::count(log.begin(), log.end(), e); };

    pointer(input::PointerPhase::Down, {375, 500});
    EXPECT_EQ(log.back(), "Item:down");
    const float restY = content.anchoredPosition().y;
    // A move of 20 pixels is past the drag threshold, so the drag begins here, at y 520. The next
    // move to 560 therefore scrolls by 40 and not by the 60 pixels since the press.
    pointer(input::PointerPhase::Move, {375, 520});
    pointer(input::PointerPhase::Move, {375, 560});
    EXPECT_TRUE(pass.isBeginDrag);
    EXPECT_FLOAT_EQ(content.anchoredPosition().y - restY, 40)
        << "the list follows the finger from where the drag began";
    EXPECT_EQ(count("List:end"), 0);

    // The cover reaches from y 300 to 700, so 760 is outside it while the finger is still down.
    pointer(input::PointerPhase::Move, {375, 760});  // off the cover, above the list
    EXPECT_FALSE(pass.isCanDrag);
    EXPECT_EQ(count("List:end"), 1);
    const float leftAt = content.anchoredPosition().y;
    const auto drags = count("List:drag");
    pointer(input::PointerPhase::Move, {375, 800});
    EXPECT_EQ(count("List:drag"), drags) << "no drags reach the list after leaving the cover";
    EXPECT_FLOAT_EQ(content.anchoredPosition().y, leftAt);

    pointer(input::PointerPhase::Up, {375, 800});
    EXPECT_EQ(count("List:end"), 2) << "the release ends the list's drag once more";
    EXPECT_FALSE(pass.isBeginDrag);
    // The release gives isCanDrag back the value it lost when the pointer left the cover.
    EXPECT_TRUE(pass.isCanDrag);
    EXPECT_EQ(pass.eventName, "OnEndDrag");
}

TEST_F(PassEventTest, ClickThroughMovesAndReleasesTheMergeSlotBeneath) {
    RectTransform& slot = box("UIMergeSlot", {200, 200}, {200, 200});
    TouchHandler* handler = TouchHandler::get(slot.gameObject());
    Log seen;
    handler->onMove.addListener(
        [&](Vector2 p) { seen.push_back("move " + std::to_string(int(p.y))); });
    handler->onUp.addListener([&](Vector2 p) { seen.push_back("up " + std::to_string(int(p.y))); });
    GameObject& top = box("Cover", {375, 667}, {750, 1334}).gameObject();
    top.addComponent<ClickThrough>();
    top.addComponent<DownUpHandler>();  // takes the press, so the release comes back here
    step();
    gesture({200, 200}, {{200, 230}, {200, 250}}, {200, 250});
    EXPECT_EQ(seen, (Log{"move 230", "move 250", "up 250"}));

    seen.clear();
    // The name is the only thing changed, and the handler with its listeners stays in place. The
    // silence that follows shows that the slot is found by its name.
    slot.gameObject().setName("Slot");
    gesture({200, 200}, {{200, 230}}, {200, 230});
    EXPECT_TRUE(seen.empty()) << "no \"UIMerge\" hit, nothing to do";
}
