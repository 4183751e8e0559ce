/*
 * Checks how object templates and scenes behave at and beyond the nesting limit. Texts built by
 * the helpers in deep_files.h are parsed and handed to the functions that read them: data far past
 * the limit must be refused with no object left behind, while a tree exactly at the limit must
 * work for building, searching, activating and cloning. The container count behind the check is
 * tested by itself on small and very deep values.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>

#include "engine/scene/registry.h"
#include "engine/scene/serialization.h"
#include "engine/testing/harness.h"
#include "tests/engine/scene/deep_files.h"

namespace tavrin::test {
namespace {

using nlohmann::json;

// Has no fields or hooks: it marks the leaf of a chain so that a search through the whole depth
// has something to find.
class Marker : public Component {};

// The function-local static is built on first use and outlives each Harness that is given its
// address.
ComponentRegistry& markerRegistry() {
    static ComponentRegistry registry = [] {
        ComponentRegistry r;
        r.add<Marker>("Marker");
        return r;
    }();
    return registry;
}

// Wraps the text of one object as the single entry of a scene's object list, so the scene is
// nested a little deeper than the bare template.
json sceneOf(const std::string& object) {
    return json::parse(R"({"name": "Deep", "objects": [)" + object + "]}");
}

TEST(SceneFiles, DataNestedPastTheLimitIsRefusedBeforeItIsRead) {
    const json deepTemplate = json::parse(objectChain(30000, "Marker"));
    const json deepScene = sceneOf(objectChain(30000, "Marker"));
    Harness h(&markerRegistry());
    World& world = h.world();
    struct Case {
        const char* name;
        std::function<void()> read;
    };
    // The lambdas capture by reference, so the parsed data and the world must stay alive until the
    // loop has run.
    const Case cases[] = {
        {"template", [&] { world.instantiate(deepTemplate); }},
        {"scene", [&] { world.loadSceneSingle("Deep", deepScene); }},
        {"template types", [&] { checkComponentTypes(world.registry(), deepTemplate, false); }},
        {"scene types", [&] { checkComponentTypes(world.registry(), deepScene, true); }},
    };
    // Keeper is moved out of reach of a single load, so the expected count is 1 in each case,
    // whether or not the reader would have replaced the scene.
    world.dontDestroyOnLoad(world.createObject("Keeper"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.read();
            // Reached when the reader returns normally; without it a missing exception would pass
            // unnoticed.
            ADD_FAILURE() << "read";
        } catch (const SceneError& e) {
            EXPECT_STREQ(e.what(), "objects nest more than 500 levels deep");
        }
        // Objects are freed late, so anything built and then destroyed has to be flushed before
        // the count means something.
        world.flushDestroyed();
        EXPECT_EQ(world.objectCount(), 1u);
    }
    // An object and its list of children are two containers, so 30000 chained objects nest about
    // 60000 levels deep.
    EXPECT_TRUE(nestsDeeperThan(deepTemplate, kMaxNesting));
}

TEST(SceneFiles, NestingIsMeasuredInContainers) {
    // A plain value counts 0 levels. The last text has 3: the outer object, the list in "a" and
    // the object inside that list; the empty object in "c" reaches just 2.
    const std::pair<const char*, std::size_t> cases[] = {
        {"1", 0}, {"[]", 1}, {R"({"a": [1, {"b": 2}], "c": {}})", 3}};
    for (const auto& [text, levels] : cases) {
        SCOPED_TRACE(text);
        const json data = json::parse(text);
        EXPECT_FALSE(nestsDeeperThan(data, levels));
        // The level count is unsigned, so 0 - 1 would wrap to a huge number; the guard skips that
        // case.
        if (levels > 0) EXPECT_TRUE(nestsDeeperThan(data, levels - 1));
    }
    const json deep = json::parse(nestedLists(30000));
    EXPECT_FALSE(nestsDeeperThan(deep, 30000));
    EXPECT_TRUE(nestsDeeperThan(deep, 29999));
}

TEST(SceneFiles, ATreeAtTheLimitIsBuiltSearchedActivatedAndCopied) {
    Harness h(&markerRegistry());
    World& world = h.world();
    // The chain holds exactly kMaxObjectDepth objects, the largest depth that must still be
    // accepted.
    GameObject& root = world.instantiate(json::parse(objectChain(kMaxObjectDepth, "Marker")));
    Marker* leaf = root.getComponentInChildren<Marker>();
    ASSERT_TRUE(leaf);
    EXPECT_EQ(leaf->gameObject().name(), "leaf");
    EXPECT_TRUE(leaf->isActiveAndEnabled());
    root.setActive(false);
    EXPECT_FALSE(leaf->isActiveAndEnabled());
    // Switching off the root hides the leaf from the default search, although the leaf's own
    // object was never switched off. Passing true includes inactive objects.
    EXPECT_EQ(root.getComponentInChildren<Marker>(), nullptr);
    EXPECT_EQ(root.getComponentInChildren<Marker>(true), leaf);
    root.setActive(true);
    EXPECT_TRUE(leaf->isActiveAndEnabled());

    GameObject& copy = world.clone(root);
    Marker* copiedLeaf = copy.getComponentInChildren<Marker>();
    ASSERT_TRUE(copiedLeaf);
    EXPECT_NE(copiedLeaf, leaf);

    // One level more, made by parenting, can be neither copied nor written.
    GameObject& holder = world.createObject("Holder");
    // The holder adds a level above the root, giving kMaxObjectDepth + 1. Parenting itself accepts
    // this; cloning and writing do not.
    root.transform().setParent(&holder.transform(), false);
    EXPECT_THROW(world.clone(holder), SceneError);
    EXPECT_THROW(writeObject(holder), SceneError);
}

}  // namespace
}  // namespace tavrin::test
