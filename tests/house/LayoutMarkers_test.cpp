/*
 * Resets a marker on objects of different names and checks that the name is copied and the kind
 * follows from a case-sensitive prefix, empty when none matches.
 */
#include "house/LayoutMarkers.h"

#include <gtest/gtest.h>

#include "engine/testing/harness.h"

namespace {

TEST(NodeMarker, ResetNamesTheViewKindByTheFirstMatchingPrefix) {
    tavrin::test::Harness h;
    const std::pair<const char*, const char*> cases[] = {
        {"UIShop", "LuaUIView"},
        {"UIListOfThings", "LuaUIView"},
        {"CellItem", "LuaUICell"},
        {"ListOrders", "LuaUIList"},
        {"GameBoard", "LuaGameObject"},
        {"uiShop", ""},
        {"Panel", ""},
        {"", ""},
    };
    for (const auto& [name, kind] : cases) {
        SCOPED_TRACE(name);
        auto& n = h.world().createObject(name).addComponent<Node>();
        // Stale values prove that Reset overwrites both fields, even when the result is empty.
        n.extend = "stale";
        n.folder = "stale";
        n.Reset();
        EXPECT_EQ(n.nodeName, name);
        EXPECT_EQ(n.extend, kind);
        EXPECT_EQ(n.folder, "");
    }
}

}  // namespace
