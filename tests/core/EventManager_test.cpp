/*
 * Pins down how the static event manager behaves when its listener lists change, above all in the
 * middle of a dispatch. Probes register listeners that write their names into one shared list, so
 * the order of calls can be compared as plain strings. The manager's lists outlive a single test,
 * which is why the fixture clears them at the end. Exceptions, nested events and destroyed
 * components are covered as well.
 */
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/EventManager.h"
#include "engine/scene/game_object.h"
#include "engine/testing/harness.h"

using namespace tavrin;

namespace {

constexpr GameEvent kEvt = GameEvent::ClickStage;

// Listener objects that record their calls by name and may act once, on their first call.
struct Probe {
    std::string name;
    std::vector<std::string>* calls = nullptr;
    std::function<void()> onFirstCall;
    std::vector<EventPayload> payloads;

    void hit(const EventPayload& para) {
        calls->push_back(name);
        payloads.push_back(para);
        // The action is taken out before it runs, so a later or nested call of this probe does not
        // repeat it.
        if (auto act = std::exchange(onFirstCall, nullptr)) act();
    }
    void other(const EventPayload&) {}
    Listener listener() { return Listener(this, &Probe::hit); }  // built afresh each time
};

class EventManagerTest : public ::testing::Test {
protected:
    ~EventManagerTest() override {
        // Listeners point to probes, which die with this fixture. Only events that have a name are
        // cleared here.
        for (const auto& [name, evt] : kGameEventNames) EventManager::offAll(evt);
    }
    Probe& probe(const std::string& name) {
        // A map keeps its elements in place as it grows, so references and listener pointers to
        // earlier probes stay valid.
        Probe& p = probes[name];
        p.name = name;
        p.calls = &calls;
        return p;
    }
    std::vector<std::string> dispatch(GameEvent evt = kEvt) {
        calls.clear();
        EventManager::sendEvent(evt);
        return calls;
    }

    test::Harness h;
    std::map<std::string, Probe> probes;
    std::vector<std::string> calls;
};

using Names = std::vector<std::string>;

TEST_F(EventManagerTest, ChangesMadeDuringADispatchTakeEffectAtOnce) {
    enum class Act { RemoveSelf, Remove, Add, OffAll, OffAllThenAdd };
    struct Case {
        const char* what;
        Names registered;
        std::string actor;  // acts on its first call
        Act act;
        std::string other;  // the listener removed or added
        Names first, second;
    };
    // The expected orders fit a walk by position over the live list. In row one a sits at position
    // 0 and removes itself, b moves down to 0, and position 1 is now c: b is missed once. In row
    // two b, at 1, removes a; c moves down to 1 and position 2 is past the end. After offAll the
    // running dispatch goes on with the old list.
    const Case cases[] = {
        {"removing itself skips the next listener once",
         {"a", "b", "c"},
         "a",
         Act::RemoveSelf,
         "",
         {"a", "c"},
         {"b", "c"}},
        {"removing an earlier listener skips the next one",
         {"a", "b", "c"},
         "b",
         Act::Remove,
         "a",
         {"a", "b"},
         {"b", "c"}},
        {"a listener removed further on is not called",
         {"a", "b", "c"},
         "a",
         Act::Remove,
         "c",
         {"a", "b"},
         {"a", "b"}},
        {"a listener added during the dispatch runs in it, last",
         {"a", "b"},
         "a",
         Act::Add,
         "d",
         {"a", "b", "d"},
         {"a", "b", "d"}},
        {"offAll does not stop the running dispatch",
         {"a", "b"},
         "a",
         Act::OffAll,
         "",
         {"a", "b"},
         {}},
        {"after offAll a new list starts, unseen by the running dispatch",
         {"a", "b"},
         "a",
         Act::OffAllThenAdd,
         "d",
         {"a", "b"},
         {"d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        probes.clear();
        // Must come before the next dispatch: the previous row's listeners still point to the
        // probes just cleared.
        EventManager::offAll(kEvt);
        for (const std::string& name : c.registered) EventManager::on(kEvt, probe(name).listener());
        // A row that names no other listener means the actor itself, which lets RemoveSelf share
        // the code of Remove.
        Probe& other = probe(c.other.empty() ? c.actor : c.other);
        const std::string actor = c.actor;
        // Set after registration, which works because the listener points to the probe and reads
        // the action when called.
        probe(actor).onFirstCall = [&, act = c.act] {
            switch (act) {
                case Act::RemoveSelf:
                case Act::Remove:
                    EventManager::off(kEvt, other.listener());
                    break;
                case Act::Add:
                    EventManager::on(kEvt, other.listener());
                    break;
                case Act::OffAll:
                    EventManager::offAll(kEvt);
                    break;
                case Act::OffAllThenAdd:
                    EventManager::offAll(kEvt);
                    EventManager::on(kEvt, other.listener());
                    break;
            }
        };
        EXPECT_EQ(dispatch(), c.first);
        // The action is spent by now, so the second run shows the list it left behind.
        EXPECT_EQ(dispatch(), c.second);
    }
}

TEST_F(EventManagerTest, SameObjectAndMemberMeansTheSameListener) {
    Probe& a = probe("a");
    Probe& b = probe("b");
    EventManager::on(kEvt, a.listener());
    EventManager::on(kEvt, b.listener());
    // A repeated listener is a second entry and is called twice.
    EventManager::on(kEvt, a.listener());
    EXPECT_EQ(dispatch(), (Names{"a", "b", "a"}));
    EventManager::off(kEvt, Listener(&a, &Probe::other));  // same object, another member
    EXPECT_EQ(dispatch(), (Names{"a", "b", "a"}));
    EventManager::off(kEvt, a.listener());  // a fresh listener removes only the earlier entry
    EXPECT_EQ(dispatch(), (Names{"b", "a"}));

    // A callable that is not bound to an object and member equals its own copies only.
    int lambdaCalls = 0;
    const Listener lambda([&](const EventPayload&) { ++lambdaCalls; });
    EventManager::on(kEvt, lambda);
    // The body is the same but it is another callable, so nothing is removed and the next dispatch
    // still counts 1.
    EventManager::off(kEvt, Listener([&](const EventPayload&) { ++lambdaCalls; }));
    dispatch();
    EXPECT_EQ(lambdaCalls, 1);
    EventManager::off(kEvt, lambda);
    dispatch();
    EXPECT_EQ(lambdaCalls, 1);
}

TEST_F(EventManagerTest, UnknownListenersAndEventsAreIgnored) {
    Probe& a = probe("a");
    EventManager::off(GameEvent::OnHide, a.listener());
    EventManager::offAll(GameEvent::OnHide);
    EventManager::on(kEvt, a.listener());
    EventManager::off(kEvt, probe("b").listener());
    EXPECT_EQ(dispatch(), Names{"a"});
    EventManager::off(kEvt, a.listener());
    EXPECT_EQ(dispatch(), Names{});
    EXPECT_NO_THROW(EventManager::luaEvent(1000));
    // An empty listener is refused at registration, and the list stays empty.
    EXPECT_THROW(EventManager::on(kEvt, Listener()), std::invalid_argument);
    EXPECT_EQ(dispatch(), Names{});
}

TEST_F(EventManagerTest, PayloadsReachEveryListenerUntouched) {
    Probe& a = probe("a");
    Probe& b = probe("b");
    EventManager::on(kEvt, a.listener());
    EventManager::on(kEvt, b.listener());
    LoadingData data{Loading::LoadingBundle, 42};
    EventManager::sendEvent(kEvt);
    EventManager::sendEvent(kEvt, Vector2{3, 4});
    // 5 is the number of kEvt, as the text arrives at the same listeners.
    EventManager::luaEvent(5, "text");
    EventManager::sendEvent(kEvt, &data);
    for (Probe* p : {&a, &b}) {
        ASSERT_EQ(p->payloads.size(), 4u);
        EXPECT_TRUE(p->payloads[0].empty());
        ASSERT_NE(p->payloads[1].vector2(), nullptr);
        EXPECT_EQ(p->payloads[1].vector2()->y, 4);
        ASSERT_NE(p->payloads[2].string(), nullptr);
        EXPECT_EQ(*p->payloads[2].string(), "text");
        // The payload carries the address, so the listener sees the sender's own object.
        EXPECT_EQ(p->payloads[3].object<LoadingData>(), &data);
    }
}

TEST_F(EventManagerTest, AnyNumberIsAnIdentifier) {
    // 14 has no name; luaEvent and sendEvent address the same list.
    Probe& a = probe("a");
    EventManager::on(static_cast<GameEvent>(14), a.listener());
    EventManager::luaEvent(14);
    EventManager::sendEvent(static_cast<GameEvent>(14));
    // Read directly because dispatch() would clear the list; one call came by each route.
    EXPECT_EQ(calls, (Names{"a", "a"}));
    // This number has no name, so the fixture's clean-up does not reach it, and its listener would
    // outlive the probe.
    EventManager::offAll(static_cast<GameEvent>(14));
}

TEST_F(EventManagerTest, AFailingListenerEndsTheDispatchAndReachesTheRaiser) {
    EventManager::on(kEvt, probe("a").listener());
    EventManager::on(kEvt, Listener([](const EventPayload&) { throw std::runtime_error("boom"); }));
    EventManager::on(kEvt, probe("c").listener());
    EXPECT_THROW(EventManager::sendEvent(kEvt), std::runtime_error);
    // The first listener ran before the throw; c, behind it, is cut off.
    EXPECT_EQ(calls, Names{"a"});
}

TEST_F(EventManagerTest, NestedDispatchesRunToCompletionInsideTheOuterOne) {
    EventManager::on(GameEvent::OnShow, probe("inner").listener());
    Probe& outer = probe("outer");
    outer.onFirstCall = [] { EventManager::sendEvent(GameEvent::OnShow); };
    EventManager::on(kEvt, outer.listener());
    EventManager::on(kEvt, probe("after").listener());
    EXPECT_EQ(dispatch(), (Names{"outer", "inner", "after"}));
}

namespace {
class ListeningComponent : public Component {
public:
    int calls = 0;
    void hit(const EventPayload&) { ++calls; }
};
}  // namespace

TEST_F(EventManagerTest, AListenerOnADestroyedObjectIsSkippedAndStillRemovable) {
    GameObject& object = h.world().createObject("Listener");
    auto& component = object.addComponent<ListeningComponent>();
    EventManager::on(kEvt, Listener(&component, &ListeningComponent::hit));
    EventManager::on(kEvt, probe("a").listener());
    EventManager::sendEvent(kEvt);
    EXPECT_EQ(component.calls, 1);
    object.destroy();
    // Destroyed but not yet released: the dispatch passes over the component, whose count can
    // still be read until the next step.
    EXPECT_EQ(dispatch(), Names{"a"});
    EXPECT_EQ(component.calls, 1);
    EventManager::off(kEvt, Listener(&component, &ListeningComponent::hit));
    h.step();  // releases the object's memory
    EXPECT_EQ(dispatch(), Names{"a"});
}

}  // namespace
