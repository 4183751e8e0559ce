#include "engine/base/current.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine/scene/world.h"

namespace {

struct Made {
    Made() { tavrin::CurrentInstance<Made>::enter(this); }
    ~Made() { tavrin::CurrentInstance<Made>::leave(this); }
};
using Current = tavrin::CurrentInstance<Made>;

TEST(CurrentInstance, TheLatestLiveInstanceIsCurrentWhateverOrderTheOthersLeave) {
    EXPECT_EQ(Current::get(), nullptr);
    EXPECT_THROW(Current::require("none made"), std::logic_error);
    std::optional<Made> first, second, third;
    first.emplace();
    second.emplace();
    third.emplace();
    EXPECT_EQ(Current::get(), &*third);
    second.reset();  // an earlier one leaving keeps the latest current
    EXPECT_EQ(Current::get(), &*third);
    third.reset();  // and the one before the latest is the live first, not the gone second
    EXPECT_EQ(&Current::require("none made"), &*first);
    first.reset();
    EXPECT_EQ(Current::get(), nullptr);
}

TEST(CurrentInstance, WorldsFollowTheSameRule) {
    std::optional<tavrin::World> outer, middle, inner;
    outer.emplace();
    middle.emplace();
    inner.emplace();
    middle.reset();
    inner.reset();
    EXPECT_EQ(&tavrin::World::current(), &*outer);
}

}  // namespace
