/*
 * Exercises callback lists from two sides: listeners added in code, and persistent calls read from
 * a template that reach component methods by name. The first test invokes a list directly; the
 * others build objects from JSON and, where that succeeds, click a Button whose onClick holds the
 * calls. The handlers of Shop write to the fixture's log, so the tests compare that log with the
 * order and target they expect.
 */
#include "engine/ui/callback_list.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/scene/serialization.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace tavrin;
using Log = std::vector<std::string>;

namespace {

// A component with message handlers that persistent calls reach by name.
class Shop : public Component {
public:
    // Shops are created by the world from templates and clones, where a test cannot hand them a
    // log. The static pointer gives them one to share, and the fixture sets it anew for each test.
    static inline Log* log = nullptr;
    void open(const std::string& page) { log->push_back(gameObject().name() + " open " + page); }
    void close() { log->push_back(gameObject().name() + " close"); }
};

class CallbackListTest : public test::UiTest {
protected:
    CallbackListTest() {
        // The templates below name the type and its messages as strings, so this registration must
        // come before the first instantiate().
        registry.add<Shop>("Shop").message("Open", &Shop::open).message("Close", &Shop::close);
        Shop::log = &log;
    }
};

}  // namespace

TEST_F(CallbackListTest, ListenersRunInOrderAndChangesTakeEffectNextTime) {
    Vector2Callbacks list;
    Log seen;
    const auto first =
        list.addListener([&](Vector2 p) { seen.push_back("first " + std::to_string(int(p.x))); });
    list.addListener([&](Vector2) { throw std::runtime_error("listener failed"); });
    list.addListener([&](Vector2) {
        seen.push_back("third");
        list.addListener([&](Vector2) { seen.push_back("added"); });
    });
    list.invoke({7, 0});
    EXPECT_EQ(seen, (Log{"first 7", "third"})) << "an error does not stop the others";
    EXPECT_EQ(harness->messagesOf(log::Kind::Exception).size(), 1u);
    seen.clear();
    list.removeListener(first);
    list.invoke({1, 0});
    // The listener added during the first invoke runs only now. The third one adds another in this
    // round too, but that one would wait for the next, hence a single "added".
    EXPECT_EQ(seen, (Log{"third", "added"}));
    list.removeAllListeners();
    seen.clear();
    list.invoke({1, 0});
    EXPECT_TRUE(seen.empty());
}

TEST_F(CallbackListTest, TemplatesCarryPersistentCallsThatFollowAClone) {
    // The second target names no component, only the object, and its method still reaches the Shop
    // there. The argument "3" stays a string, as Shop::open takes it.
    const auto data = nlohmann::json::parse(R"({
        "name": "Store",
        "children": [
            {"name": "Counter", "components": [{"type": "Shop"}]},
            {"name": "Buy", "components": [{"type": "Button", "fields": {"onClick": [
                {"target": {"ref": "Counter", "component": "Shop"}, "method": "Open", "argument": "3"},
                {"target": {"ref": "Counter"}, "method": "Close"}
            ]}}]}
        ]})");
    GameObject& store = world().instantiate(data);
    auto* buy = store.transform().find("Buy")->gameObject().getComponent<Button>();
    ASSERT_NE(buy, nullptr);
    ASSERT_EQ(buy->onClick.persistentCalls.size(), 2u);
    int runtime = 0;
    buy->onClick.addListener([&] { ++runtime; });
    PointerEventData data0;
    buy->onPointerClick(data0);
    EXPECT_EQ(log, (Log{"Counter open 3", "Counter close"}));
    EXPECT_EQ(runtime, 1) << "listeners added at run time run after the template's";

    GameObject& copy = world().clone(store);
    // The new name shows in the log which counter was reached; under equal names a call from the
    // copy to the original would go unnoticed.
    copy.transform().find("Counter")->gameObject().setName("Copied counter");
    log.clear();
    copy.transform().find("Buy")->gameObject().getComponent<Button>()->onPointerClick(data0);
    EXPECT_EQ(log, (Log{"Copied counter open 3", "Copied counter close"}))
        << "the copy's calls reach the copy's counter";
    EXPECT_EQ(runtime, 1) << "run-time listeners stay with the original";

    // Back to a template: the calls are written as they were read.
    const nlohmann::json written = writeObject(store);
    EXPECT_EQ(written["children"][1]["components"][0]["fields"]["onClick"][0]["method"], "Open");
    EXPECT_EQ(written["children"][1]["components"][0]["fields"]["onClick"][0]["argument"], "3");

    // Only the target goes; the button and its list stay, so the click still walks both calls.
    store.transform().find("Counter")->gameObject().destroy();
    log.clear();
    buy->onPointerClick(data0);
    EXPECT_TRUE(log.empty()) << "a call whose target is gone does nothing";
}

TEST_F(CallbackListTest, MalformedCallsAreSceneErrorsThatLeaveNothing) {
    const char* bad[] = {
        R"([{"method": "Open"}])",                    // no target
        R"([{"target": {"ref": ""}}])",               // no method
        R"([{"target": {"ref": ""}, "method": 3}])",  // method not a name
        R"([{"target": {"ref": ""}, "method": "Open", "argument": 3}])",
        R"([{"target": {"ref": "Nowhere"}, "method": "Open"}])",
        R"({"target": {"ref": ""}, "method": "Open"})",  // not a list
    };
    for (const char* calls : bad) {
        SCOPED_TRACE(calls);
        // Each fragment becomes the onClick value of an otherwise valid Button, so the call list
        // alone can be the reason for the error.
        const auto data = nlohmann::json::parse(std::string(R"({"components": [{"type": "Button",
            "fields": {"onClick": )") + calls + "}}]}");
        const std::size_t before = world().objectCount();
        EXPECT_THROW(world().instantiate(data), SceneError);
        // A frame has to pass before counting, since destroyed objects are released at its end.
        step();
        EXPECT_EQ(world().objectCount(), before) << "nothing is left behind";
    }
}
