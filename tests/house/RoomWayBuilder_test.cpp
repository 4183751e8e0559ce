/*
 * Checks the JSON a RoomWayBuilder component produces from a tree of rooms, and that a room with a
 * missing node blocks the save. The helpers build layout nodes, the fixture's scene turns them
 * into a component, and the tests then read its text, the file on disk and the error log.
 */
#include "house/RoomWayBuilder.h"

#include <gtest/gtest.h>

#include "engine/storage/storage.h"
#include "tests/house/LayoutFixture.h"

using namespace layouttest;
using nlohmann::json;

namespace {

json routes(const std::string& name, float x) {
    return node(name,
                {node("r1", {point("a", x, 1), point("b", x, 2)}), node("r2", {point("c", x, 3)})});
}

// Shifts leave by 0.5 and waitLift by 0.25 so that a swapped route shows in the output, while walk
// stays empty to cover a route without points. The default `without` matches no child, so the room
// is complete.
json room(const std::string& name, float x, const std::string& without = "") {
    json points = node("points");
    if (without != "sleep") points["children"].push_back(point("sleep", x, 9, 2));
    if (without != "way") points["children"].push_back(routes("way", x));
    if (without != "preSleep") points["children"].push_back(point("preSleep", x, 8));
    if (without != "leave") points["children"].push_back(routes("leave", x + 0.5f));
    if (without != "walk") points["children"].push_back(node("walk"));
    if (without != "waitLift") points["children"].push_back(routes("waitLift", x + 0.25f));
    return node(name, {points});
}

json builder(json rooms) {
    json b = node("Rooms", std::move(rooms));
    b["components"] = {{{"type", "RoomWayBuilder"}}};
    return b;
}

TEST(RoomWayBuilder, WritesEveryRoomsSixValuesWithoutTypes) {
    LayoutScene s;
    const auto& b = *s.add(builder({room("A", 1)})).getComponent<RoomWayBuilder>();
    const auto text = b.text();
    ASSERT_TRUE(text);
    // For x = 1, r1 gives the inner list of two points and r2 the list of one.
    const std::string way = R"([[{"x":1.0,"y":1.0},{"x":1.0,"y":2.0}],[{"x":1.0,"y":3.0}]])";
    EXPECT_EQ(
        *text,
        R"([{"sleep":{"x":1.0,"y":9.0},"enter":)" + way +
            R"(,"presleep":{"x":1.0,"y":8.0},"leave":[[{"x":1.5,"y":1.0},{"x":1.5,"y":2.0}],[{"x":1.5,"y":3.0}]],)"
            R"("walk":[],"wait":[[{"x":1.25,"y":1.0},{"x":1.25,"y":2.0}],[{"x":1.25,"y":3.0}]]}])");
}

TEST(RoomWayBuilder, ARoomWithoutANodeStopsTheSaveNamingIt) {
    for (const char* missing : {"sleep", "way", "preSleep", "leave", "walk", "waitLift"}) {
        SCOPED_TRACE(missing);
        LayoutScene s;
        const auto& b =
            *s.add(builder({room("A", 1), room("B", 2, missing)})).getComponent<RoomWayBuilder>();
        // Old content makes an untouched file distinguishable from a partly rewritten one; room A
        // is complete, so output for it alone would show here.
        tavrin::storage::writeAtomic(s.root.file("LayoutData/RoomWayConfig.json"), "old");
        EXPECT_FALSE(b.save(s.root.path()));
        EXPECT_EQ(tavrin::test::readFile(s.root / "LayoutData/RoomWayConfig.json"), "old");
        const auto errors = s.lines(tavrin::log::Kind::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], std::string("找不到节点B/points/") + missing +
                                 "; RoomWayConfig.json is not written");
    }
}

}  // namespace
