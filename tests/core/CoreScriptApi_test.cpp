#include "core/CoreScriptApi.h"

#include <gtest/gtest.h>

#include "tests/lua/LuaHostFixture.h"

namespace {

using luatest::framework;
using luatest::LuaHost;

TEST(CoreScriptApi, ATimerEntryAScriptKeepsStaysReadableOnceItLeavesTheList) {
    LuaHost t({{framework("index.lua"), ""}});
    t.run(R"(
        onceTag = tavrin.Timer.SetTimeout(0.5, function() end)
        once = tavrin.Timer.GetTimer(onceTag)
        cleared = tavrin.Timer.GetTimer(tavrin.Timer.SetInterval(0.25, function() end, 0))
        live = tavrin.Timer.GetTimer(tavrin.Timer.SetInterval(1, function() fired = true end, 2))
        live.life = 0.25  -- the live entry: the schedule changes with it
    )");
    t.h.step(1, 0.25f);
    EXPECT_TRUE(t.run<bool>("return fired"));
    t.run("tavrin.Timer.ClearTimer(cleared.tag)");
    t.h.step(2, 0.25f);

    // The timeout fired its last time and the interval was cleared: both are out of the list,
    // and both still read as they last stood.
    EXPECT_TRUE(t.run<bool>("return tavrin.Timer.GetTimer(once.tag) == nil"));
    EXPECT_TRUE(t.run<bool>("return tavrin.Timer.GetTimer(cleared.tag) == nil"));
    EXPECT_EQ(t.run<std::string>(R"(
        return table.concat({tostring(once.tag == onceTag), once.count, once.life, cleared.count,
            cleared.life, live.count}, ' ')
    )"),
              "true 0 0.5 -1 0.25 0");
}

}  // namespace
