// A customer's visit (house/Visit.lua) in the real VM, on the lobby's navigation mesh as the
// main scene bakes it and with the Guest template as published, stepped frame by frame.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/nav/nav.h"
#include "tests/lua/LuaHostFixture.h"

namespace fs = std::filesystem;
using namespace tavrin;

namespace {

const fs::path kExample = fs::path(TAVRIN_SOURCE_DIR) / "examples/guesthouse";
constexpr float kFrame = 1.0f / 60;

// Paths are relative to the example's folder. Malformed JSON makes the parse throw, so the test
// fails during set-up.
nlohmann::json readJson(const fs::path& relative) {
    return nlohmann::json::parse(test::readFile(kExample / relative));
}

// Member order matters: `mesh` is initialised from `t.h.loop()`, so `t` has to be declared before
// it and outlives it.
class VisitTest : public ::testing::Test {
protected:
    VisitTest()
        : t(luatest::LuaHost::Scripts{
              {luatest::scripts("Preload.lua"), ""},
              {luatest::scripts("index.lua"), ""},
              {luatest::scripts("house/Visit.lua"),
               test::readFile(kExample / "Assets/Scripts/Lua/house/Visit.lua")}}) {
        t.host().Preload();
        t.host().Init();
        mesh.build(scene.at("navigation").dump());
        guest = &t.h.world().instantiate(
            readJson("Assets/Content/house/templates/Templates/Guest.json"));
        // The chunk below reads `guest` as a global, so it has to be set first.
        t.vm().setGlobal("guest", &guest->transform());
        // Every event of the visit, in order, with the frame it came in.
        t.run(R"lua(
            Visit = require("house.Visit")
            frame, seen = 0, {}
            local function note(what) seen[#seen + 1] = { what = what, frame = frame } end
            visit = Visit.new(guest, "小林", {
                onArrive = function(v, stop) note("arrive " .. stop.name) end,
                onPay = function(v) note("pay") end,
                onLeave = function(v) note("leave") end,
            })
        )lua");
    }

    // One entry of the Lua `seen` list, copied out so the test can compare it in C++.
    struct Event {
        std::string what;
        int frame;
    };
    // Lua lists count from 1, so entry i of `seen` ends up at index i - 1 of the result.
    std::vector<Event> events() {
        std::vector<Event> list;
        const int n = t.run<int>("return #seen");
        for (int i = 1; i <= n; ++i)
            list.push_back({t.run<std::string>("return seen[" + std::to_string(i) + "].what"),
                            t.run<int>("return seen[" + std::to_string(i) + "].frame")});
        return list;
    }
    Vector3 at() const { return guest->transform().position(); }

    // Both the mesh and the furniture check in the test read this one copy, so they agree on where
    // the blockers are.
    nlohmann::json scene = readJson("Assets/Content/house/scenes/Main.lumo.json");
    luatest::LuaHost t;
    nav::NavMesh mesh{t.h.loop()};
    GameObject* guest = nullptr;
};

}  // namespace

TEST_F(VisitTest, AGuestWalksToEachStopInTurnStaysThereAndPaysOnceInTheRestaurant) {
    const auto stops = [&](int i, const char* key) {
        return t.run<double>("return Visit.Stops[" + std::to_string(i) + "]." + key);
    };
    // Read from the script, so changing the walking speed there does not break the limits below.
    const float speed = t.run<float>("return Visit.WalkSpeed");
    const auto blockers = scene.at("navigation").at("blockers");
    Vector3 last = at();
    EXPECT_NEAR(last.x, -5.2f, 1e-4f) << "in at the door";
    int frames = 0;
    // At most 3600 frames, a minute of game time, so a visit that gets stuck fails the assertion
    // after the loop instead of hanging.
    for (; frames < 60 * 60 && !t.run<bool>("return visit.done"); ++frames) {
        // The counter goes up before the tick, so the first tick's events carry frame 1 and events
        // of the same tick share a number.
        t.run("frame = frame + 1 Visit.tick(visit, " + std::to_string(kFrame) + ")");
        t.h.step(1, kFrame);
        const Vector3 now = at();
        const float step = std::hypot(now.x - last.x, now.y - last.y);
        // The extra 1e-3 absorbs rounding, including that of `kFrame`, which reaches Lua as
        // 0.016667.
        ASSERT_LE(step, speed * kFrame + 1e-3f) << "no jumps, frame " << frames;
        for (const auto& b : blockers) {
            const float dx = std::abs(now.x - b["center"][0].get<float>());
            const float dy = std::abs(now.y - b["center"][1].get<float>());
            // A point is inside only when it is within half the size on both axes; walking exactly
            // along an edge is allowed.
            ASSERT_FALSE(dx < b["size"][0].get<float>() / 2 && dy < b["size"][1].get<float>() / 2)
                << "walked through furniture at " << now.x << "," << now.y;
        }
        last = now;
    }
    ASSERT_TRUE(t.run<bool>("return visit.done")) << "the visit ends";

    const std::vector<Event> seen = events();
    const std::vector<std::string> order = {"arrive desk", "arrive room", "arrive restaurant",
                                            "pay",         "arrive door", "leave"};
    // Stops the test here on a wrong count, since the checks below index `seen` up to 4.
    ASSERT_EQ(seen.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(seen[i].what, order[i]);
    EXPECT_EQ(seen[2].frame, seen[3].frame) << "paying on arrival in the restaurant";
    // Between arriving at a stop and setting off again the guest stays for the stop's time,
    // to the frame; the next arrival is at least the walk away.
    for (int stop = 1; stop <= 3; ++stop) {
        SCOPED_TRACE(seen[stop - 1].what);
        // A stay of 2 seconds gives 120 frames. Taking off 1e-3 before rounding up keeps a
        // quotient just above 120 from becoming 121.
        const int stay = static_cast<int>(std::ceil(stops(stop, "stay") / kFrame - 1e-3));
        // After the restaurant, index 3 holds the payment, so the next arrival, at the door, is at
        // index 4.
        const int next = seen[stop == 3 ? 4 : stop].frame;
        const double dx = stops(stop + 1, "x") - stops(stop, "x");
        const double dy = stops(stop + 1, "y") - stops(stop, "y");
        // The straight line is the shortest possible walk, and going round furniture takes longer,
        // so this is a lower bound with one frame of slack. For example, a stay of 120 frames and
        // 3 units at 1.5 a second (another 120) require at least 239.
        EXPECT_GE(next - seen[stop - 1].frame, stay + std::hypot(dx, dy) / speed / kFrame - 1);
    }
    EXPECT_NEAR(at().x, -5.2f, 1e-4f) << "out at the door";
    // This is the visit's own list, not the global `seen` filled by the callbacks; the door is not
    // in it.
    EXPECT_EQ(t.run<std::string>("return table.concat(visit.seen, ',')"), "desk,room,restaurant");
}

TEST_F(VisitTest, AStopThatCannotBeReachedIsSkippedWithAWarning) {
    // The change lasts for this test alone, because each test gets a fresh fixture with its own
    // Lua host.
    t.run("Visit.Stops[2].x, Visit.Stops[2].y = 0, -1.5");  // inside the front desk
    // Replaces the fixture's visit before it has been ticked, using the same guest.
    t.run(
        "visit = Visit.new(guest, '阿梅', { onArrive = function(v, s) seen[#seen + 1] = "
        "{ what = s.name, frame = 0 } end })");
    t.run("seen = {}");
    // The world is not stepped here: the visit moves on by the time passed to `tick`.
    for (int i = 0; i < 60 * 60 && !t.run<bool>("return visit.done"); ++i)
        t.run("Visit.tick(visit, " + std::to_string(kFrame) + ")");
    // The room is missing but the restaurant after it is there, so one unreachable stop does not
    // end the visit.
    EXPECT_EQ(t.run<std::string>("return table.concat(visit.seen, ',')"), "desk,restaurant");
    EXPECT_NE(t.logText().find("Warning : 阿梅 cannot reach the room"), std::string::npos)
        << t.logText();
}
