/*
 * Builds rooms from JSON, lets the tool shift their sorting orders and reads the orders back as
 * one flat list. The resets run in sequence on the same scene, so each expectation rests on the
 * steps before it: first run, repeat, reordered rooms, then a serialized copy.
 */
#include "house/RoomTool.h"

#include <gtest/gtest.h>

#include "engine/render/render.h"
#include "engine/scene/serialization.h"
#include "engine/ui/canvas.h"
#include "tests/house/LayoutFixture.h"

using namespace layouttest;
using nlohmann::json;

namespace {

// The lamp is inactive and names no order, so it shows that hidden sprites are shifted too,
// starting from 0.
json room(const std::string& name, bool withCanvas) {
    json sprite = node("bed");
    sprite["components"] = {{{"type", "SpriteRenderer"}, {"fields", {{"sortingOrder", 3}}}}};
    json hidden = node("lamp");
    hidden["active"] = false;
    hidden["components"] = {{{"type", "SpriteRenderer"}}};
    json r = node(name, {sprite, hidden});
    if (withCanvas) {
        json sign = {{"name", "sign"}, {"rect", json::object()}};
        sign["components"] = {{{"type", "Canvas"}, {"fields", {{"sortingOrder", 2}}}}};
        r["children"].push_back(sign);
    }
    return r;
}

std::vector<int> orders(const tavrin::GameObject& rooms) {
    std::vector<int> out;
    for (auto* s : rooms.getComponentsInChildren<tavrin::SpriteRenderer>(true))
        out.push_back(s->sortingOrder);
    for (auto* c : rooms.getComponentsInChildren<tavrin::Canvas>(true))
        out.push_back(c->sortingOrder);
    return out;
}

TEST(RoomTool, OffsetsEachRoomOnceHoweverOftenItIsReset) {
    LayoutScene s;
    json tool = node("Rooms", {room("A", true), room("B", false), room("C", false)});
    tool["components"] = {{{"type", "RoomTool"}}};
    tavrin::GameObject& rooms = s.add(tool);
    auto& t = *rooms.getComponent<RoomTool>();

    // Sprites first (A's two, B's, C's), then A's canvas.
    t.Reset();
    // Sprite offsets are 60, 50 and 40 by child position: A gives 3 + 60 and 0 + 60, B 53 and 50.
    // The canvas in the first room keeps its 2.
    EXPECT_EQ(orders(rooms), (std::vector<int>{63, 60, 53, 50, 43, 40, 2}));
    EXPECT_EQ(s.lines(tavrin::log::Kind::Log).back(), "完成");
    t.Reset();
    EXPECT_EQ(orders(rooms), (std::vector<int>{63, 60, 53, 50, 43, 40, 2}));

    // Moved to the front, C takes the first room's offset; A and B move back by ten.
    rooms.transform().child(2)->setSiblingIndex(0);
    t.Reset();
    // The sprite numbers look unchanged because the list follows child order; the checks below
    // prove that C now holds the 63.
    EXPECT_EQ(orders(rooms), (std::vector<int>{63, 60, 53, 50, 43, 40, -8}));
    EXPECT_EQ(rooms.transform().child(0)->gameObject().name(), "C");
    EXPECT_EQ(rooms.transform()
                  .child(0)
                  ->gameObject()
                  .getComponentsInChildren<tavrin::SpriteRenderer>(true)[0]
                  ->sortingOrder,
              63);

    // The records travel with the scene: a copy reset again stays where it is.
    tavrin::GameObject& copy = s.h.world().instantiate(tavrin::writeObject(rooms));
    const std::vector<int> before = orders(copy);
    // Without the records the bed at 63 would take its 60 again and end at 123.
    copy.getComponent<RoomTool>()->Reset();
    EXPECT_EQ(orders(copy), before);
}

}  // namespace
