/*
 * Runs HouseEditor over small scenes built as JSON and compares the text or the file it produces.
 * The helpers nest ways and staff markers under a House object, make() loads that into the scene
 * and hands back its HouseEditor, and the tests call text() or save() on it. What was missing or
 * refused is read from the log, so the log lines are part of what is checked. The last test looks
 * at number formatting by itself.
 */
#include "house/HouseEditor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/storage/storage.h"
#include "tests/house/LayoutFixture.h"

using namespace layouttest;
using nlohmann::json;
using ::testing::Contains;
using ::testing::Not;

namespace {

json employee(const std::string& object, const std::string& name, float x, float y) {
    json e = point(object, x, y);
    // A braced list of string-and-value pairs becomes a JSON object, so the outermost braces are
    // what make components an array with one entry.
    e["components"] = {{{"type", "EmployeePoint"}, {"fields", {{"name", name}}}}};
    return e;
}

json editor(json ways, json more = json::array()) {
    json e = node("House", std::move(more));
    e["components"] = {{{"type", "HouseEditor"}}};
    // Inserting at an iterator needs an array, hence the empty array, not null, as the default of
    // `more`. wayPoints ends up ahead of the other children.
    e["children"].insert(e["children"].begin(), node("wayPoints", std::move(ways)));
    return e;
}

class HouseEditorTest : public ::testing::Test, public LayoutScene {
protected:
    // The object must carry a HouseEditor, as those from editor() do, because the result is
    // dereferenced.
    HouseEditor& make(const json& object) { return *add(object).getComponent<HouseEditor>(); }
};

TEST_F(HouseEditorTest, WritesEachWayInItsShapeInTheFilesOrder) {
    const json ways = {
        // Listed out of order: the file keeps its own.
        node("去往宾馆", {node("点", {point("a", 0, 0)}), node("b")}),
        node("餐厅入口", {node("点", {point("p1", 1, 2), point("p2", 1.5f, 2.25f, 2)})}),
        node("餐厅排队", {node("队列", {point("q", 3, 3)})}),
        node("吃饭路线", {node("路线1", {node("点", {point("e1", 0.1f, -1)})}),
                          node("路线3", {node("点", {point("e3", 0.3f, -1, 1)})}),
                          node("路线4", {node("点", {point("e4", 0.4f, -1)})})}),
    };
    const json staff = {node("staff", {employee("Front", "front", -1.25f, -1.5f),
                                       employee("Cook", "cook", 3.75f, 1.2f)})};
    const auto text = make(editor(ways, staff)).text();
    ASSERT_TRUE(text);
    // Three routes mean that the numbers 1, 2 and 3 are tried: pos1 and pos3 are written, 2 is
    // reported, and the route numbered 4, with its point e4, is left out. A type appears only for
    // the points that were given one.
    EXPECT_EQ(*text, R"({"enter":{"points":[{"x":1.0,"y":2.0},{"x":1.5,"y":2.25,"type":2}]},)"
                     R"("eatQueue":{},"enterHotel":[{"points":[{"x":0.0,"y":0.0}]},{"points":[]}],)"
                     R"("eat":{"pos1":{"points":[{"x":0.1,"y":-1.0}]},)"
                     R"("pos3":{"points":[{"x":0.3,"y":-1.0,"type":1}]}},)"
                     R"("front":{"x":-1.25,"y":-1.5},"cook":{"x":3.75,"y":1.2}})");

    const auto warnings = lines(tavrin::log::Kind::Warning);
    // 餐厅排队 exists but has no 点 child, so it is warned about and written as {}. The empty child b
    // of 去往宾馆 gives an empty points list and no warning.
    EXPECT_EQ(warnings, std::vector<std::string>{"此结点路径为空， 请检查餐厅排队"});
    const auto errors = lines(tavrin::log::Kind::Error);
    EXPECT_THAT(errors, Contains("找不到节点前台排队"));
    EXPECT_THAT(errors, Contains("找不到节点路线2"));       // tried: 1 to the child count
    EXPECT_THAT(errors, Not(Contains("找不到节点路线4")));  // never looked for
    EXPECT_THAT(errors, Contains("找不到节点取菜位置"));
    EXPECT_THAT(errors, Not(Contains("找不到节点餐厅入口")));
    // 30 of the 33 ways, one of the numbered ways and three of the four groups are missing.
    EXPECT_EQ(errors.size(), 30u + 1 + 3);
}

TEST_F(HouseEditorTest, StaffPositionsComeFromActiveMarkersAndMayNotRepeatAKey) {
    struct Case {
        const char* name;
        json staff;
        const char* refused;  // the key named in the error, or null when written
    };
    json resting = employee("Resting", "cook", 9, 9);
    resting["active"] = false;
    const Case cases[] = {
        {"an inactive marker is left out",
         {employee("Cook", "cook", 1, 1), node("off", {resting})},
         nullptr},
        {"two markers of one name",
         {employee("A", "cook", 1, 1), employee("B", "cook", 2, 2)},
         "cook"},
        {"a marker named like a route", {employee("A", "enter", 1, 1)}, "enter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.clearLog();
        // This way writes the key "enter", which the marker of the third case then repeats.
        const json ways = {node("餐厅入口", {node("点", {point("p", 0, 0)})})};
        const HouseEditor& e = make(editor(ways, c.staff));
        // The old text shows whether a refused save touched the file.
        tavrin::storage::writeAtomic(root.file("LayoutData/HouseConfig.json"), "old");
        const bool saved = e.save(root.path());
        const std::string written = tavrin::test::readFile(root / "LayoutData/HouseConfig.json");
        if (!c.refused) {
            EXPECT_TRUE(saved);
            EXPECT_EQ(json::parse(written)["cook"], json::parse(R"({"x":1.0,"y":1.0})"));
            continue;
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(written, "old");
        const auto errors = lines(tavrin::log::Kind::Error);
        // Ways absent from this small scene can log errors as well, so the refusal is looked for
        // in the last line.
        EXPECT_THAT(errors.back(), ::testing::HasSubstr(std::string("\"") + c.refused + "\""));
    }
}

TEST_F(HouseEditorTest, SavesUnderItsFolderOnlyInsideTheRoot) {
    HouseEditor& e = make(editor(json::array()));
    e.folder = "Data/Layout";
    ASSERT_TRUE(e.save(root.path()));
    // An absent way leaves no key at all, unlike one that is present but empty.
    EXPECT_EQ(tavrin::test::readFile(root / "Data/Layout/HouseConfig.json"), "{}");
    // The third path goes down one folder and up two, so it ends beside the root although it
    // starts inside it.
    for (const char* outside : {"../elsewhere", "/tmp", "Data/../../x"}) {
        SCOPED_TRACE(outside);
        e.folder = outside;
        h.clearLog();
        EXPECT_FALSE(e.save(root.path()));
        EXPECT_THAT(lines(tavrin::log::Kind::Error).back(), ::testing::HasSubstr("outside"));
    }
}

// Widened to double, 1.2f would print as 1.2000000476837158, so the digits have to be chosen for
// the float. A whole number keeps its .0, negative zero loses its sign, and a third takes eight
// digits.
TEST(LayoutNumbers, AreTheShortestTextOfTheSingleValue) {
    const std::pair<float, const char*> cases[] = {
        {1.2f, "1.2"},    {3, "3.0"},        {-0.0f, "0.0"},          {0.1f + 0.2f, "0.3"},
        {1e-7f, "1e-07"}, {-62.5f, "-62.5"}, {1.0f / 3, "0.33333334"}};
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(layoutNumber(value).dump(), text);
    }
}

}  // namespace
