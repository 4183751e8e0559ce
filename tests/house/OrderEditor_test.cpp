/*
 * Writes small config files into a temporary folder, builds pack layouts under an editor component
 * and compares the order file that its save produces. Each layout becomes one entry: the pack and
 * flower ids come from name matches, the positions from the slots' rects. A save that fails must
 * return false, log one error and leave the previous file alone, which shows because the fixture
 * seeds that file with text no save would write.
 */
#include "house/OrderEditor.h"

#include <gtest/gtest.h>

#include "engine/storage/storage.h"
#include "tests/house/LayoutFixture.h"

using namespace layouttest;
using nlohmann::json;

namespace {

json rect(const std::string& name, float x, float y, json children = json::array()) {
    if (children.is_null()) children = json::array();  // {} in a call reads as null
    return {{"name", name},
            {"rect", {{"anchoredPosition", {x, y}}}},
            {"children", std::move(children)}};
}

// The slots have to be the second child, so "bg" is there to fill the first place.
json layout(const std::string& name, json slots) {
    return rect(name, 0, 0, {rect("bg", 0, 0), rect("slots", 0, 0, std::move(slots))});
}

class OrderEditorTest : public ::testing::Test, public LayoutScene {
protected:
    // Entry order matters here: "red" stands before "red_big", so id 102 is never expected below.
    void SetUp() override {
        tavrin::storage::writeAtomic(root.file("LayoutData/FlowerPackConfig.json"),
                                     R"([{"res": "red", "id": 101}, {"res": "red_big", "id": 102},
                                         {"res": "big", "id": 103}])");
        tavrin::storage::writeAtomic(root.file("LayoutData/FlowerConfig.json"),
                                     R"([{"res": "rose", "id": 1}, {"res": "lily", "id": 2}])");
        tavrin::storage::writeAtomic(root.file("LayoutData/OrderPackConfig.json"), "old");
    }
    const OrderEditor& editor(json layouts) {
        json e = rect("Orders", 0, 0, std::move(layouts));
        e["components"] = {{{"type", "OrderEditor"}}};
        return *add(e).getComponent<OrderEditor>();
    }
    std::string written() const {
        return tavrin::test::readFile(root / "LayoutData/OrderPackConfig.json");
    }
};

TEST_F(OrderEditorTest, MatchesPacksAndFlowersByTheFirstNameTheyContain) {
    // The coordinates are exact binary fractions, so -62.5 and -55.25 reach the JSON text without
    // rounding digits. "rose_1" contains "rose" and gives id 1; "big_box" contains only "big",
    // hence pack 103 with an empty flower list, and its style 2 follows the order of the layouts.
    const auto& e =
        editor({layout("pack_red_big", {rect("rose_1", -62.5f, 40), rect("lily", 0, -55.25f)}),
                layout("big_box", {})});
    ASSERT_TRUE(e.save(root.path()));
    // "pack_red_big" holds both "red" and "red_big": the first entry of the file wins.
    EXPECT_EQ(written(), R"([
  {
    "pack": 101,
    "style": 1,
    "flowers": [
      {
        "x": -62.5,
        "y": 40.0,
        "id": 1
      },
      {
        "x": 0.0,
        "y": -55.25,
        "id": 2
      }
    ]
  },
  {
    "pack": 103,
    "style": 2,
    "flowers": []
  }
])");
}

TEST_F(OrderEditorTest, FailuresNameWhatIsWrongAndKeepTheOldFile) {
    struct Case {
        const char* name;
        json layouts;
        const char* packs;  // replaces FlowerPackConfig.json when set; "" removes it
        // Matched as a part of the logged line, so the cases for a missing or malformed file can
        // leave open what follows the file name.
        const char* error;
    };
    const Case cases[] = {
        {"an unmatched pack", {layout("crate", {})}, nullptr, "找不到对应的包装idcrate"},
        {"an unmatched flower",
         {layout("red", {rect("tulip_2", 0, 0)})},
         nullptr,
         "找不到花tulip_2"},
        {"a layout without its slots",
         {rect("red", 0, 0, {rect("bg", 0, 0)})},
         nullptr,
         "red: a pack layout holds its flower slots in its second child"},
        {"a slot that is not a rectangle",
         {layout("red", {point("rose", 0, 0)})},
         nullptr,
         "rose: a flower slot is an interface rectangle"},
        {"a missing pack file", {layout("red", {})}, "", "FlowerPackConfig.json: "},
        {"a pack file that is not JSON",
         {layout("red", {})},
         "[{\"res\": ",
         "FlowerPackConfig.json: "},
        {"an entry without an integer id",
         {layout("red", {})},
         R"([{"res": "red", "id": "7"}])",
         R"(FlowerPackConfig.json: an entry without a text "res" and an integer "id": {"id":"7","res":"red"})"},
        {"a file that is no list",
         {layout("red", {})},
         R"({"res": "red", "id": 7})",
         R"(FlowerPackConfig.json: expected a list)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the lines of earlier cases, because exactly one error is expected below.
        h.clearLog();
        if (c.packs) {
            const std::string file = root.file("LayoutData/FlowerPackConfig.json");
            if (*c.packs)
                tavrin::storage::writeAtomic(file, c.packs);
            else
                tavrin::storage::removeDurably(file);
        }
        EXPECT_FALSE(editor(c.layouts).save(root.path()));
        EXPECT_EQ(written(), "old");
        const auto errors = lines(tavrin::log::Kind::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
        // Puts back the pack file this case may have replaced or removed, so the next case starts
        // from the same folder.
        SetUp();
    }
}

}  // namespace
