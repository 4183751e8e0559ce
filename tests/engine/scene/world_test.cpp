/*
 * Checks the world's handling of objects, components, scenes and JSON templates. Recorder
 * components write their hooks to a shared journal, so tests can compare the exact order of
 * lifecycle calls across frames; Door carries a field of each tested kind to follow values and
 * references through reading, writing and cloning. Many tests depend on destruction having two
 * stages: an object disappears from handles and searches at once, but its memory and its place in
 * the object count last until a step or an explicit flush.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/scene/serialization.h"
#include "engine/testing/harness.h"

using namespace tavrin;
using nlohmann::json;

namespace {

// Points at the log of the running JournalTest and is null otherwise, so a Recorder used elsewhere
// records nothing.
std::vector<std::string>* journal = nullptr;

// Records every hook it receives as "name:hook".
class Recorder : public Component {
public:
    // Prefix of the journal entries. Being a registered field, it can be set from a template,
    // which shows whether fields arrive before awake.
    std::string label = "r";
    void awake() override { note("awake"); }
    void onEnable() override { note("enable"); }
    void start() override { note("start"); }
    void update() override { note("update"); }
    void fixedUpdate() override { note("fixed"); }
    void lateUpdate() override { note("late"); }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }

private:
    void note(const char* hook) {
        if (journal) journal->push_back(label + ":" + hook);
    }
};

// Fields of every kind, for the JSON format.
enum class Mood { Calm = 0, Busy = 3 };
// The members start at values that differ from those in the templates wherever a test reads them
// back, so a field that was skipped shows up.
class Door : public Component {
public:
    bool open = false;
    int count = 0;
    float speed = 0;
    std::string label;
    Mood mood = Mood::Calm;
    Vector2 size;
    Vector3 target;
    Color tint;
    std::vector<int> steps;
    Handle<GameObject> partner;
    Handle<Door> otherDoor;
    Handle<Transform> anchor;
};

// Each test gets a new fixture and so an empty log. A Harness local to a test body is gone before
// TearDown runs, so hooks called while it shuts down still find a valid journal.
class JournalTest : public ::testing::Test {
protected:
    void SetUp() override { journal = &log; }
    void TearDown() override { journal = nullptr; }
    std::vector<std::string> log;
};

// Built once and shared by the tests that pass its address to a Harness. Each name given to field
// is the key used in JSON, tied to the member that holds the value; a name missing here is unknown
// to the reader.
ComponentRegistry& testRegistry() {
    static ComponentRegistry r = [] {
        ComponentRegistry reg;
        reg.add<Recorder>("Recorder").field("label", &Recorder::label);
        reg.add<Door>("Door")
            .field("open", &Door::open)
            .field("count", &Door::count)
            .field("speed", &Door::speed)
            .field("label", &Door::label)
            .field("mood", &Door::mood)
            .field("size", &Door::size)
            .field("target", &Door::target)
            .field("tint", &Door::tint)
            .field("steps", &Door::steps)
            .field("partner", &Door::partner)
            .field("otherDoor", &Door::otherDoor)
            .field("anchor", &Door::anchor);
        return reg;
    }();
    return r;
}

}  // namespace

TEST_F(JournalTest, LifecycleOrderAcrossFrames) {
    test::Harness h;
    auto& o = h.world().createObject("A");
    o.addComponent<Recorder>();
    // Adding a component to an active object runs awake and enable inside the call, while start
    // waits for the next frame.
    EXPECT_EQ(log, (std::vector<std::string>{"r:awake", "r:enable"}));
    log.clear();
    // No fixed step reaches a component before its start has run.
    h.step(1, 0.02f);
    EXPECT_EQ(log, (std::vector<std::string>{"r:start", "r:update", "r:late"}));
    log.clear();
    // Start ran in the previous frame, so a step of the same length now delivers the fixed update,
    // ahead of update.
    h.step(1, 0.02f);
    EXPECT_EQ(log, (std::vector<std::string>{"r:fixed", "r:update", "r:late"}));
}

TEST_F(JournalTest, InactiveObjectDefersAwakeAndDisableStopsUpdates) {
    test::Harness h;
    auto& o = h.world().createObject("A");
    o.setActive(false);
    // With the object inactive, even awake is held back, and the step that follows must leave the
    // log empty.
    auto& r = o.addComponent<Recorder>();
    h.step();
    EXPECT_TRUE(log.empty());
    // Activation runs the two postponed hooks straight away, before any step.
    o.setActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"r:awake", "r:enable"}));
    log.clear();
    // The component is switched off before its first frame, so start has not run yet and the step
    // adds neither start nor update.
    r.setEnabled(false);
    h.step();
    EXPECT_EQ(log, (std::vector<std::string>{"r:disable"}));
    log.clear();
    r.setEnabled(true);
    h.step(1, 0.001f);
    // Enable is repeated but awake is not. Start, still owed from before, comes in this first
    // enabled frame.
    EXPECT_EQ(log, (std::vector<std::string>{"r:enable", "r:start", "r:update", "r:late"}));
}

TEST_F(JournalTest, DestroyTakesEffectAtOnceAndFreesAtFrameEnd) {
    test::Harness h;
    auto& parent = h.world().createObject("P");
    auto& child = h.world().createObject("C");
    child.transform().setParent(&parent.transform());
    auto& r = child.addComponent<Recorder>();
    Handle<GameObject> parentHandle(&parent);
    Handle<Recorder> recorderHandle(&r);
    h.step();
    log.clear();
    // Taken as a baseline so that the test does not depend on objects the harness may have made
    // itself.
    const std::size_t before = h.world().objectCount();

    // Destroying the parent takes the child along: the hooks recorded are those of the component
    // on the child.
    parent.destroy();
    EXPECT_EQ(log, (std::vector<std::string>{"r:disable", "r:destroy"}));
    // The object still occupies memory here, yet the handle already compares equal to null, so
    // holders never see a destroyed object as live.
    EXPECT_TRUE(parentHandle == nullptr);
    EXPECT_TRUE(recorderHandle == nullptr);
    EXPECT_EQ(h.world().find("P"), nullptr);
    EXPECT_EQ(h.world().objectCount(), before) << "memory is released at the end of the frame";
    h.step();
    // Two objects go: the parent and the child that was destroyed with it.
    EXPECT_EQ(h.world().objectCount(), before - 2);
}

TEST(World, SingleLoadKeepsSurvivorsAndTheirChildren) {
    test::Harness h;
    auto& keeper = h.world().createObject("Keeper");
    auto& keeperChild = h.world().createObject("KeeperChild");
    // Parenting comes before the move to the survivors, so the child has to be carried along with
    // its parent.
    keeperChild.transform().setParent(&keeper.transform());
    h.world().dontDestroyOnLoad(keeper);
    Handle<GameObject> doomed(&h.world().createObject("Doomed"));

    // The explicit json::array keeps the value a list. From bare braces the library would guess
    // between list and object by looking at the contents.
    const json scene = {{"objects", json::array({{{"name", "Fresh"}}})}};
    h.world().loadSceneSingle("Next", scene);
    EXPECT_TRUE(doomed == nullptr);
    EXPECT_NE(h.world().find("Keeper"), nullptr);
    EXPECT_NE(h.world().find("Keeper/KeeperChild"), nullptr);
    EXPECT_NE(h.world().find("Fresh"), nullptr);
    EXPECT_EQ(h.world().activeScene().name(), "Next");
    // The child was never named in the call, but belongs to the survivors' scene because its root
    // does.
    EXPECT_EQ(&keeperChild.scene(), &h.world().survivorScene());
}

// Makes an object from its destroy hook, as a script's cleanup may.
class Spawner : public Component {
public:
    // Runs while its scene is being unloaded, so the new object lands in a scene that is already
    // on its way out.
    void onDestroy() override { world().createObject("Late"); }
};

// An unloaded scene has to stay in memory as long as an object belongs to it and must go
// afterwards. The loop shows that repeated loads do not pile up scenes; the second half keeps an
// old scene alive through an object created during the unloading.
TEST(World, UnloadedScenesAreFreedOnceNoObjectNamesThem) {
    test::Harness h;
    World& world = h.world();
    for (int i = 0; i < 100; ++i) {
        world.createObject("Old");
        // An empty JSON object is a valid scene without objects.
        world.loadSceneSingle("Scene" + std::to_string(i), json::object());
        // The step releases the destroyed object, and with it the last thing that held the
        // previous scene.
        h.step();
    }
    EXPECT_EQ(world.sceneCount(), 2u);  // the survivors' and the active one
    EXPECT_EQ(world.loadedScenes().size(), 2u);
    world.beginSingleLoad("Empty");  // nothing to destroy: freed all the same
    world.flushDestroyed();
    EXPECT_EQ(world.sceneCount(), 2u);

    world.createObject("Spawner").addComponent<Spawner>();
    // Copied into a string of its own because the scene that owns the name is about to be
    // unloaded.
    const std::string unloaded = world.activeScene().name();
    // Destroys the Spawner, whose hook creates "Late" in the scene being left.
    world.beginSingleLoad("Next");
    h.step();
    GameObject* late = world.find("Late");
    ASSERT_TRUE(late);
    EXPECT_EQ(late->scene().name(), unloaded);  // still named, so still held
    // The survivors' scene, the active "Next" and the old scene that "Late" still belongs to.
    EXPECT_EQ(world.sceneCount(), 3u);
    // With its last object gone, the old scene is released in the next step and the count returns
    // to 2.
    late->destroy();
    h.step();
    EXPECT_EQ(world.sceneCount(), 2u);
}

TEST(World, FindObjectOfTypeSkipsInactiveAndDisabled) {
    test::Harness h(&testRegistry());
    auto& a = h.world().createObject("A");
    auto& door = a.addComponent<Door>();
    door.setEnabled(false);
    auto& b = h.world().createObject("B");
    b.setActive(false);
    b.addComponent<Door>();
    // Both doors are ruled out, each for a different reason: the first is disabled itself, the
    // second sits on an inactive object.
    EXPECT_EQ(h.world().findObjectOfType<Door>(), nullptr);
    door.setEnabled(true);
    EXPECT_EQ(h.world().findObjectOfType<Door>(), &door);
    a.setTag("Player");
    EXPECT_EQ(h.world().findWithTag("Player"), &a);
}

// The result lists an object's own components in the order they were added, then goes down into
// each child before moving to the next sibling. An inactive object cuts off its whole branch
// unless inactive ones are asked for.
TEST(World, ComponentsInChildrenComeInHierarchyOrder) {
    test::Harness h(&testRegistry());
    // root(door) -> a(door, door) -> a1(door); root -> b (inactive, door) -> b1(door); c(door)
    auto& root = h.world().createObject("root");
    // Appends the new object as the last child, so siblings are ordered by the calls below. The
    // return type is spelled out because a plain lambda would drop the reference and try to return
    // a copy.
    auto under = [&](GameObject& parent, const char* name) -> GameObject& {
        auto& o = h.world().createObject(name);
        o.transform().setParent(&parent.transform());
        return o;
    };
    auto& a = under(root, "a");
    auto& a1 = under(a, "a1");
    auto& b = under(root, "b");
    auto& b1 = under(b, "b1");
    auto& c = under(root, "c");
    auto& d0 = root.addComponent<Door>();
    auto& d1 = a.addComponent<Door>();
    auto& d2 = a.addComponent<Door>();
    d2.setEnabled(false);  // disabled components are still found
    auto& d3 = a1.addComponent<Door>();
    auto& d4 = b.addComponent<Door>();
    auto& d5 = b1.addComponent<Door>();
    auto& d6 = c.addComponent<Door>();
    b.setActive(false);
    // Neither d4 nor d5 appears: b1 is not switched off itself, but lies under the inactive b.
    EXPECT_EQ(root.getComponentsInChildren<Door>(), (std::vector<Door*>{&d0, &d1, &d2, &d3, &d6}));
    EXPECT_EQ(root.getComponentsInChildren<Door>(true),
              (std::vector<Door*>{&d0, &d1, &d2, &d3, &d4, &d5, &d6}));
    // No step follows, so the search must already skip the destroyed component while its memory
    // still exists.
    d3.destroy();
    EXPECT_EQ(a.getComponentsInChildren<Door>(), (std::vector<Door*>{&d1, &d2}));
    // The rule also holds for the object the search starts from: b is inactive, so nothing is
    // found.
    EXPECT_TRUE(b.getComponentsInChildren<Door>().empty());
}

// Reads one field of each kind and follows references by path. Paths start below the template's
// root, and an empty path means the root itself; a "component" entry picks a component on the
// object found. The house's door refers to a gate that comes later in the text, so a reference may
// point forward.
TEST(SceneFiles, FieldsAndReferencesByPath) {
    test::Harness h(&testRegistry());
    const json tmpl = json::parse(R"({
      "name": "House", "tag": "Home", "layer": 5,
      "components": [{"type": "Door", "fields": {
          "open": true, "count": 7, "speed": 1.5, "label": "前门", "mood": 3,
          "size": [2, 3], "target": [1, 2, 3], "tint": [1, 0.5, 0, 1], "steps": [1, 2, 3],
          "partner": {"ref": "Garden/Gate"},
          "otherDoor": {"ref": "Garden/Gate", "component": "Door"},
          "anchor": {"ref": "", "component": "Transform"}}}],
      "children": [{"name": "Garden", "transform": {"position": [4, 0, 0]},
                    "children": [{"name": "Gate", "components": [{"type": "Door"}]}]}]
    })");
    GameObject& house = h.world().instantiate(tmpl);
    const Door& d = *house.getComponent<Door>();
    EXPECT_TRUE(d.open);
    EXPECT_EQ(d.count, 7);
    EXPECT_FLOAT_EQ(d.speed, 1.5f);
    EXPECT_EQ(d.label, "前门");
    // The enum is stored as its number, so 3 reads back as Busy.
    EXPECT_EQ(d.mood, Mood::Busy);
    EXPECT_EQ(d.size, (Vector2{2, 3}));
    EXPECT_EQ(d.target, (Vector3{1, 2, 3}));
    EXPECT_EQ(d.tint, (Color{1, 0.5f, 0, 1}));
    EXPECT_EQ(d.steps, (std::vector<int>{1, 2, 3}));
    GameObject* gate = &house.transform().find("Garden/Gate")->gameObject();
    EXPECT_EQ(d.partner.get(), gate);
    EXPECT_EQ(d.otherDoor.get(), gate->getComponent<Door>());
    // The empty path led to the house itself, and "Transform" could be named without being
    // registered in testRegistry.
    EXPECT_EQ(d.anchor.get(), &house.transform());
    EXPECT_EQ(house.tag(), "Home");
    EXPECT_EQ(house.layer(), 5);

    // Written back and read again, the template gives the same values.
    const json again = writeObject(house);
    // The written text holds paths rather than objects, so the copy's partner must be the copy's
    // own gate and not the one in the first house.
    GameObject& copy = h.world().instantiate(again);
    const Door& c = *copy.getComponent<Door>();
    EXPECT_EQ(c.label, "前门");
    EXPECT_EQ(c.partner.get(), &copy.transform().find("Garden/Gate")->gameObject());
}

TEST(SceneFiles, BadDataIsRejectedAndLeavesNothing) {
    // Each text breaks one thing: an unknown type, a value of the wrong kind, an unknown field, a
    // vector that is too short, a path that leads nowhere, a door reference that names no
    // component, children that are no list, and a position given as text.
    const char* bad[] = {
        R"({"components": [{"type": "NoSuchType"}]})",
        R"({"components": [{"type": "Door", "fields": {"count": "seven"}}]})",
        R"({"components": [{"type": "Door", "fields": {"nope": 1}}]})",
        R"({"components": [{"type": "Door", "fields": {"size": [1]}}]})",
        R"({"components": [{"type": "Door", "fields": {"partner": {"ref": "Missing"}}}]})",
        R"({"children": [{"name": "X", "components": [{"type": "Door", "fields": {"otherDoor": {"ref": ""}}}]}]})",
        R"({"children": 3})",
        R"({"transform": {"position": "here"}})",
    };
    test::Harness h(&testRegistry());
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // Measured again for each text, so an object left over from one case cannot hide in the
        // next.
        const std::size_t before = h.world().objectCount();
        EXPECT_THROW(h.world().instantiate(json::parse(text)), SceneError);
        // Whatever was built before the error is released by this step, after which the count must
        // be back at its baseline.
        h.step();
        EXPECT_EQ(h.world().objectCount(), before);
    }
}

// A handle to something inside the cloned tree has to point at the copy's counterpart, while one
// that leads out of the tree keeps its target. Partner covers the first case and anchor the
// second.
TEST(SceneFiles, CloneRemapsInnerReferencesAndKeepsOuterOnes) {
    test::Harness h(&testRegistry());
    GameObject& outside = h.world().createObject("Outside");
    GameObject& root = h.world().createObject("Root");
    GameObject& inner = h.world().createObject("Inner");
    inner.transform().setParent(&root.transform());
    Door& door = root.addComponent<Door>();
    door.partner = &inner;
    door.anchor = &outside.transform();
    door.label = "x";

    GameObject& copy = h.world().clone(root);
    const Door& cd = *copy.getComponent<Door>();
    EXPECT_NE(&copy, &root);
    EXPECT_EQ(cd.label, "x");
    EXPECT_EQ(cd.partner.get(), &copy.transform().child(0)->gameObject());
    EXPECT_EQ(cd.anchor.get(), &outside.transform());
}

// The label in the first entries is the one from the template, so fields are set before awake. The
// inactive child's Recorder would have logged "r:awake", and its absence shows that activity is
// settled before the hooks run.
TEST_F(JournalTest, TemplateComponentsAwakeWithFieldsSet) {
    test::Harness h(&testRegistry());
    h.world().instantiate(json::parse(
        R"({"components": [{"type": "Recorder", "fields": {"label": "set"}}],
            "children": [{"active": false, "components": [{"type": "Recorder"}]}]})"));
    EXPECT_EQ(log, (std::vector<std::string>{"set:awake", "set:enable"}));
}

TEST(World, HostMessagesReachNamedHandlers) {
    struct Receiver : Component {
        std::vector<std::string> got;
        void take(const std::string& s) { got.push_back(s); }
        void ping() { got.push_back("ping"); }
    };
    // Declared before the harness that uses it, so it is destroyed after it.
    ComponentRegistry reg;
    // Ties message names to methods; one handler takes a text and the other takes nothing,
    // matching the string or nullopt passed when sending.
    reg.add<Receiver>("Receiver").message("take", &Receiver::take).message("ping", &Receiver::ping);
    test::Harness h(&reg);
    auto& r = h.world().createObject("Root").addComponent<Receiver>();
    EXPECT_TRUE(h.world().sendMessage("Root", "take", std::string("a")));
    EXPECT_TRUE(h.world().sendMessage("Root", "ping", std::nullopt));
    // A message without a handler and an object that does not exist both give false instead of an
    // error, and neither adds to what was received.
    EXPECT_FALSE(h.world().sendMessage("Root", "missing", std::nullopt));
    EXPECT_FALSE(h.world().sendMessage("Nobody", "take", std::string("b")));
    EXPECT_EQ(r.got, (std::vector<std::string>{"a", "ping"}));
}

TEST(World, MoveToSceneTakesTheWholeHierarchy) {
    test::Harness h;
    auto& root = h.world().createObject("Root");
    auto& child = h.world().createObject("Child");
    child.transform().setParent(&root.transform());
    h.world().dontDestroyOnLoad(child);  // by any member: the root's hierarchy moves
    EXPECT_EQ(&root.scene(), &h.world().survivorScene());
    // Moves the tree back from the survivors; otherwise the single load below would spare it.
    h.world().moveToScene(root, h.world().activeScene());
    EXPECT_EQ(&child.scene(), &h.world().activeScene());
    h.world().beginSingleLoad("Next");
    // No step has run, so the destroyed child can still be asked for its state.
    EXPECT_TRUE(child.destroyed());
}
