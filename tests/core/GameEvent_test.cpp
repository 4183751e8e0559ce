/*
 * Ties the event enum to its name table in both directions: each table entry must look up to its
 * own name, and each number from 0 to 352 must have a name unless it is listed as a gap. A second
 * test pins single events to fixed numbers, so that inserting or reordering enumerators shows up
 * as a failure.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/GameEvent.h"

TEST(GameEvent, NamesEveryValueOnceAndLeavesTheListedNumbersUnassigned) {
    EXPECT_EQ(kGameEventNames.size(), 326u);
    std::set<int> values;
    std::set<std::string_view> names;
    for (const auto& [name, value] : kGameEventNames) {
        values.insert(static_cast<int>(value));
        names.insert(name);
        EXPECT_EQ(gameEventName(value), name) << "lookup of " << name;
    }
    // A set drops repeats, so a size equal to the table's means that no number and no name occurs
    // twice.
    EXPECT_EQ(values.size(), 326u);
    EXPECT_EQ(names.size(), 326u);

    // The 353 numbers from 0 to 352 less these 27 gaps give the 326 entries counted above, which
    // leaves no room for an entry outside that range.
    const std::set<int> unassigned{14,  15,  18,  43,  44,  58,  65,  89,  97,
                                   106, 157, 165, 174, 197, 198, 199, 214, 217,
                                   233, 235, 236, 237, 265, 266, 267, 278, 284};
    for (int v = 0; v <= 352; ++v) {
        EXPECT_EQ(values.contains(v), !unassigned.contains(v)) << v;
        EXPECT_EQ(gameEventName(static_cast<GameEvent>(v)).has_value(), !unassigned.contains(v))
            << v;
    }
    EXPECT_FALSE(gameEventName(static_cast<GameEvent>(-1)));
    EXPECT_FALSE(gameEventName(static_cast<GameEvent>(353)));
}

TEST(GameEvent, ValuesTheNativeSideRaisesOrObserves) {
    struct Case {
        GameEvent evt;
        int value;
        const char* name;
    };
    const Case cases[] = {
        {GameEvent::Loading, 0, "Loading"},
        {GameEvent::GameInit, 4, "GameInit"},
        {GameEvent::ClickStage, 5, "ClickStage"},
        {GameEvent::MarketPressChange, 36, "MarketPressChange"},
        {GameEvent::ActiveScene, 137, "ActiveScene"},
        {GameEvent::LoadComplete, 147, "LoadComplete"},
        {GameEvent::PreludeComplete, 173, "PreludeComplete"},
        {GameEvent::onSceneMove, 176, "onSceneMove"},
        {GameEvent::OnHide, 190, "OnHide"},
        {GameEvent::OnShow, 191, "OnShow"},
        {GameEvent::ClickMap, 195, "ClickMap"},
        {GameEvent::UnloadScene, 220, "UnloadScene"},
        {GameEvent::RefreshStickCamMove, 224, "RefreshStickCamMove"},
        {GameEvent::rewardVideoReult, 273, "rewardVideoReult"},
        {GameEvent::CameraSizeChange, 293, "CameraSizeChange"},
        {GameEvent::GameBeginShow, 336, "GameBeginShow"},
        {GameEvent::BtnBuildCellCB, 352, "BtnBuildCellCB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int>(c.evt), c.value) << c.name;
        EXPECT_EQ(gameEventName(c.evt), c.name);
    }
    // Loading here is an enum of its own, not the event GameEvent::Loading pinned to 0 above.
    EXPECT_EQ(static_cast<int>(Loading::CheckingVersion), 0);
    EXPECT_EQ(static_cast<int>(Loading::LoadingScene), 4);
}
