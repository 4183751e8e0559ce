#include "engine/ui/event_system.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/engine/ui/ui_fixture.h"

using namespace tavrin;
using Log = std::vector<std::string>;

namespace {

class EventSystemTest : public test::UiTest {};

// Takes drags only, and hands those that start across its own direction (horizontal) to its
// parent's object, the way a list inside a paged view does.
class CrossDirectionHandOff : public Component,
                              public BeginDragHandler,
                              public DragHandler,
                              public EndDragHandler {
public:
    Log* log = nullptr;
    bool handedOff = false;
    void onBeginDrag(PointerEventData& d) override {
        handedOff = std::abs(d.delta.x) > std::abs(d.delta.y);
        forwardOr(d, PointerEventType::BeginDrag, "own begin");
    }
    void onDrag(PointerEventData& d) override { forwardOr(d, PointerEventType::Drag, "own drag"); }
    void onEndDrag(PointerEventData& d) override {
        forwardOr(d, PointerEventType::EndDrag, "own end");
    }
    void forwardOr(PointerEventData& d, PointerEventType type, const char* own) {
        if (handedOff)
            execute(transform().parent()->gameObject(), type, d);
        else
            log->push_back(own);
    }
};

}  // namespace

TEST_F(EventSystemTest, ATapEntersPressesReleasesClicksAndExits) {
    RectTransform& button = box("Button", {100, 100}, {100, 60});
    record(button);
    step();
    press({100, 100});
    EXPECT_EQ(log, (Log{"Button:enter", "Button:down", "Button:init"}));
    log.clear();
    release({105, 103});
    EXPECT_EQ(log, (Log{"Button:up", "Button:click", "Button:exit"}));
}

// Code reacting to a lift (a stage tap) asks whether the finger was over the UI: the answer
// holds for the frame of the lift, wherever the event system runs in that frame.
TEST_F(EventSystemTest, AFingerLiftedOverAnObjectIsOverItUntilTheNextFrame) {
    box("Panel", {100, 100}, {100, 60});
    step();
    EXPECT_FALSE(events->isPointerOverGameObject(0)) << "no finger down yet";
    press({100, 100});
    EXPECT_TRUE(events->isPointerOverGameObject(0));
    release({100, 100});
    EXPECT_TRUE(events->isPointerOverGameObject(0)) << "lifted over the panel this frame";
    step();
    EXPECT_FALSE(events->isPointerOverGameObject(0));
    press({100, 100});
    release({400, 400});
    EXPECT_FALSE(events->isPointerOverGameObject(0)) << "lifted off the panel";
}

// Which object: a full-screen surface behind everything is told from a panel in front.
TEST_F(EventSystemTest, TheObjectUnderAFingerIsKnownUntilTheFrameAfterItLifts) {
    GameObject& surface = box("Surface", {375, 667}, {750, 1334}).gameObject();
    GameObject& panel = box("Panel", {100, 100}, {100, 60}).gameObject();
    step();
    EXPECT_EQ(events->objectUnderPointer(0), nullptr) << "no finger down yet";
    press({100, 100});
    EXPECT_EQ(events->objectUnderPointer(0), &panel);
    release({100, 100});
    EXPECT_EQ(events->objectUnderPointer(0), &panel) << "lifted over the panel this frame";
    step();
    EXPECT_EQ(events->objectUnderPointer(0), nullptr);
    press({100, 100});
    release({400, 400});
    EXPECT_EQ(events->objectUnderPointer(0), &surface) << "lifted beside the panel";
}

TEST_F(EventSystemTest, PressAndReleaseOutcomes) {
    struct Case {
        const char* name;
        std::vector<Vector2> moves;  // after the press at (100, 100), one frame each
        Vector2 releaseAt;
        Log expected;  // after the press's own events
    };
    const Case cases[] = {
        {"moving less than the threshold still clicks",
         {{109, 100}},
         {109, 100},
         {"Button:up", "Button:click", "Button:exit"}},
        {"the threshold starts a drag; an object that drags and clicks still gets the click",
         {{106, 100}, {110, 100}, {130, 100}},
         {130, 100},
         {"Button:begin", "Button:drag", "Button:drag", "Button:up", "Button:click", "Button:end",
          "Button:exit"}},
        {"released outside: no click", {}, {400, 400}, {"Button:up", "Button:exit"}},
        {"leaving the button exits it at once",
         {{100, 100}, {300, 100}},
         {300, 100},
         {"Button:exit", "Button:begin", "Button:drag", "Button:up", "Button:end"}},
    };
    RectTransform& button = box("Button", {100, 100}, {100, 60});
    record(button);
    step();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        press({100, 100});
        log.clear();
        for (Vector2 m : c.moves) moveTo(m);
        release(c.releaseAt);
        EXPECT_EQ(log, c.expected);
        step();  // the release is over
    }
}

TEST_F(EventSystemTest, EventsGoToTheNearestHandlerUpTheHierarchy) {
    RectTransform& card = box("Card", {300, 300}, {200, 200});
    RectTransform& label = box("Label", {100, 100}, {50, 50}, &card);  // no handlers of its own
    record(card);
    RectTransform& icon = box("Icon", {25, 25}, {20, 20}, &label);
    auto& clicks = icon.gameObject().addComponent<test::ClickRecorder>();
    clicks.log = &log;
    step();
    // Pressing the icon: it has a click handler but no down handler, so the card takes the
    // down, and the click (a different handler) does not follow the press.
    press({300, 300});
    release({300, 300});
    EXPECT_EQ(log, (Log{"Card:enter", "Card:down", "Card:init", "Card:up", "Card:exit"}));
    log.clear();

    PointerEventData data;
    EXPECT_FALSE(execute(label.gameObject(), PointerEventType::Click, data))
        << "direct dispatch does not walk up";
    EXPECT_EQ(executeHierarchy(label.gameObject(), PointerEventType::Click, data),
              &card.gameObject());
    EXPECT_EQ(eventHandler(icon.gameObject(), PointerEventType::Click), &icon.gameObject());
    EXPECT_EQ(log, Log{"Card:click"});
}

TEST_F(EventSystemTest, EnterAndExitFollowThePointerAcrossNestedObjects) {
    RectTransform& panel = box("Panel", {300, 300}, {300, 300});
    RectTransform& left = box("Left", {75, 150}, {100, 100}, &panel);
    RectTransform& right = box("Right", {225, 150}, {100, 100}, &panel);
    record(panel);
    record(left);
    record(right);
    step();
    press({225, 300});  // over Left, inside Panel
    EXPECT_EQ(log, (Log{"Left:enter", "Panel:enter", "Left:down", "Left:init"}));
    log.clear();
    // Moving to Right leaves Left only; Panel, their shared parent, stays entered. Its drag
    // handler (Left's own) begins and runs.
    moveTo({375, 300});
    EXPECT_EQ(log, (Log{"Left:exit", "Right:enter", "Left:begin", "Left:drag"}));
    log.clear();
    release({375, 300});
    EXPECT_EQ(log, (Log{"Left:up", "Left:end", "Right:exit", "Panel:exit"}));
}

TEST_F(EventSystemTest, ACancelledTouchReleasesWithoutAClick) {
    RectTransform& button = box("Button", {100, 100}, {100, 60});
    record(button);
    step();
    press({100, 100});
    moveTo({140, 100});
    log.clear();
    harness->pause();
    harness->resume();
    step();
    EXPECT_EQ(log, (Log{"Button:up", "Button:end", "Button:exit"}));
}

TEST_F(EventSystemTest, AScriptedTapClicksAButtonAndDisabledOnesStayQuiet) {
    RectTransform& r = box("Buy", {375, 667}, {200, 80});
    auto& button = r.gameObject().addComponent<Button>();
    int clicks = 0;
    button.onClick.addListener([&] { ++clicks; });
    input->play(input::parseTouchScript("0.1:375,667 0.5:375,667 0.9:375,667"));
    step(20, 0.05f);  // 1 s
    EXPECT_EQ(clicks, 3);

    button.interactable = false;
    input->play(input::parseTouchScript("1.2:375,667"));
    step(10, 0.05f);
    EXPECT_EQ(clicks, 3);
    button.interactable = true;
    r.gameObject().addComponent<CanvasGroup>().interactable = false;
    input->play(input::parseTouchScript("1.7:375,667"));
    step(10, 0.05f);
    EXPECT_EQ(clicks, 3) << "a group that is not interactable turns its buttons off";
}

TEST_F(EventSystemTest, OfSeveralEventSystemsOnlyTheCurrentOneTakesTheTouches) {
    // As in the game: one event system kept from the first scene, one in the loaded scene.
    RectTransform& r = box("Buy", {375, 667}, {200, 80});
    record(r);
    auto& second = world().createObject("SecondEventSystem").addComponent<EventSystem>();
    step();
    const auto clicks = [&] { return std::count(log.begin(), log.end(), "Buy:click"); };
    const auto tap = [&] {
        press({375, 667});
        release({375, 667});
    };
    EXPECT_EQ(EventSystem::current(), &second);
    tap();
    EXPECT_EQ(clicks(), 1) << "one tap, one click";
    second.setEnabled(false);
    EXPECT_EQ(EventSystem::current(), events) << "the one enabled before takes over";
    tap();
    EXPECT_EQ(clicks(), 2);
    second.gameObject().destroy();
    events->setEnabled(false);
    EXPECT_EQ(EventSystem::current(), nullptr);
    tap();
    EXPECT_EQ(clicks(), 2) << "no event system, no clicks";
}

TEST_F(EventSystemTest, AHandlerMayHandADragOverToItsParent) {
    RectTransform& pager = box("Pager", {375, 667}, {700, 1200});
    record(pager);
    RectTransform& list = box("List", {350, 600}, {300, 800}, &pager);
    auto& handOff = list.gameObject().addComponent<CrossDirectionHandOff>();
    handOff.log = &log;
    step();
    // Horizontal first: the whole drag goes to the pager.
    press({375, 667});
    moveTo({390, 672});
    moveTo({420, 700});
    release({420, 700});
    // The drag takes over from the press: the pager, pressed, gets its up as the drag begins.
    EXPECT_EQ(log, (Log{"Pager:enter", "Pager:down", "Pager:begin", "Pager:up", "Pager:drag",
                        "Pager:drag", "Pager:end", "Pager:exit"}));
    log.clear();
    // Vertical first: the list keeps it.
    press({375, 667});
    moveTo({380, 682});
    release({380, 682});
    EXPECT_EQ(log, (Log{"Pager:enter", "Pager:down", "own begin", "Pager:up", "own drag", "own end",
                        "Pager:exit"}));
}

TEST_F(EventSystemTest, AThrowingHandlerIsReportedAndTheOthersStillRun) {
    struct Thrower : Component, PointerClickHandler {
        void onPointerClick(PointerEventData&) override { throw std::runtime_error("bad click"); }
    };
    RectTransform& r = box("Both", {100, 100}, {50, 50});
    r.gameObject().addComponent<Thrower>();
    auto& clicks = r.gameObject().addComponent<test::ClickRecorder>();
    clicks.log = &log;
    step();
    press({100, 100});
    release({100, 100});
    EXPECT_EQ(log, Log{"Both:click"});
    EXPECT_EQ(harness->messagesOf(log::Kind::Exception).size(), 1u);
}

TEST_F(EventSystemTest, ScrollGoesToTheNearestScrollHandlerUnderThePointer) {
    RectTransform& area = box("Area", {300, 300}, {200, 200});
    record(area);
    box("Item", {100, 100}, {50, 50}, &area);
    step();
    press({300, 300});  // puts the primary pointer there
    release({300, 300});
    log.clear();
    input->scroll({0, -2});
    step();
    EXPECT_EQ(log, Log{"Area:scroll"});
}

TEST(EventSystemStart, AnEventSystemMadeBeforeTheInputListensFromItsFirstUpdate) {
    test::Harness h;
    Screen::setSize(750, 1334);
    GameObject& root = h.world().createUiObject("Canvas");
    root.addComponent<Canvas>();
    GameObject& buy = h.world().createUiObject("Buy");
    buy.transform().setParent(&root.transform(), false);
    buy.addComponent<Image>();
    int clicks = 0;
    buy.addComponent<Button>().onClick.addListener([&] { ++clicks; });
    h.world().createObject("EventSystem").addComponent<EventSystem>();
    input::Input in(h.loop());
    in.play(input::parseTouchScript("0.1:375,667"));
    h.step(12);
    EXPECT_EQ(clicks, 1);
    Screen::setSize(1080, 2340);
}

// A screen's canvas hidden before its first frame and shown later takes taps like any other.
TEST_F(EventSystemTest, ACanvasTurnedOffAndOnAgainTakesTaps) {
    RectTransform& r = box("Close", {375, 667}, {200, 80});
    auto& button = r.gameObject().addComponent<Button>();
    int clicks = 0;
    button.onClick.addListener([&] { ++clicks; });
    canvas->gameObject().setActive(false);
    step(3);
    canvas->gameObject().setActive(true);
    step(3);
    EXPECT_EQ(hitNames({375, 667}), (std::vector<std::string>{"Close"}));
    input->play(input::parseTouchScript("1:375,667"));
    step(60, 0.05f);
    EXPECT_EQ(clicks, 1);
}
