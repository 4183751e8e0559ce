/*
 * Edits Lua files on disk and checks that a watcher notices, republishes the pack and reloads the
 * module inside a running host. The fixture publishes the folder, initialises the host and then
 * builds the watcher, so the files present at that moment are its baseline. The game module
 * appends a word to its seen list on every tick, and that list shows which version of the code ran
 * in which frame.
 */
#include "tools/tavrin/script_watcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/lua/LuaHostFixture.h"

namespace fs = std::filesystem;
using luatest::LuaHost;
using tavrin::cli::ScriptWatcher;
using Names = std::vector<std::string>;

namespace {

// A project's script folder on disk, a host running it, and a watcher that republishes the
// folder as the host's pack.
class ScriptWatcherTest : public ::testing::Test {
protected:
    ScriptWatcherTest() {
        write("Assets/Framework/Lua/index.lua",
              "game = require('game')\nfunction tick() game.step() end");
        write("Assets/Scripts/Lua/game.lua",
              "local M = {seen = {}}\nfunction M.step() M.seen[#M.seen + 1] = 'old' end\nreturn M");
        republish();
        t.host().Init();
        watcher.emplace(root.path(), Names{"Assets/Framework/Lua", "Assets/Scripts/Lua"},
                        [this] { republish(); });
    }
    void write(const std::string& entry, const std::string& source) {
        // Both facts are taken before the write, which would replace the old timestamp. A new file
        // keeps its natural time, since its presence alone is the change.
        const fs::path path = root.path() / entry;
        fs::create_directories(path.parent_path());
        const bool existed = fs::exists(path);
        const auto before = existed ? fs::last_write_time(path) : fs::file_time_type{};
        tavrin::test::writeFile(path, source);
        // A file rewritten within the clock's resolution still reads as changed.
        if (existed) fs::last_write_time(path, before + std::chrono::seconds(1));
    }
    void republish() {
        ++publishes;
        // The pack is rebuilt from the whole folder, so a deleted file drops out of it. Keys are
        // relative to the root with forward slashes, such as "Assets/Scripts/Lua/game.lua".
        std::map<std::string, std::string> pack;
        for (const auto& e : fs::recursive_directory_iterator(root.path()))
            if (e.is_regular_file())
                pack[fs::relative(e.path(), root.path()).generic_string()] =
                    tavrin::test::readFile(e.path());
        t.storePack(pack);
    }
    // Frames until the watcher's next look, then that frame's reloads.
    Names pollFrames() {
        // Overwritten on each pass, so only the last frame's reloads are returned. The watcher
        // runs after the step, so reloaded code first ticks in the following step.
        Names reloaded;
        for (int i = 0; i < ScriptWatcher::kPollFrames; ++i) {
            t.h.step();
            reloaded = watcher->frame(t.host());
        }
        return reloaded;
    }
    Names seen() { return t.run<Names>("return game.seen"); }

    tavrin::test::TempDir root;
    LuaHost t;
    int publishes = 0;
    // Optional so that it can be built after the first publish and Init. Declared last, it is
    // destroyed before the members its callback uses.
    std::optional<ScriptWatcher> watcher;
};

TEST_F(ScriptWatcherTest, AChangedFileIsRepublishedAndItsModuleReloadedForTheNextFrame) {
    EXPECT_EQ(pollFrames(), Names{});
    // The one publish is the constructor's own.
    EXPECT_EQ(publishes, 1) << "nothing changed, nothing republished";
    const std::size_t before = seen().size();

    write("Assets/Scripts/Lua/game.lua",
          "local M = {seen = {}}\nfunction M.step() M.seen[#M.seen + 1] = 'new' end\nreturn M");
    EXPECT_EQ(pollFrames(), Names{"game"});
    EXPECT_EQ(publishes, 2);
    t.h.step();
    const Names after = seen();  // the same table, its entries kept
    // The polling frames all append "old" because the reload comes after the last of them, and the
    // extra step adds the single "new".
    ASSERT_EQ(after.size(), before + ScriptWatcher::kPollFrames + 1);
    EXPECT_EQ(after[before], "old");
    EXPECT_EQ(after.back(), "new");
}

TEST_F(ScriptWatcherTest, ASyntaxErrorKeepsTheOldModuleAndPrintsWhere) {
    t.h.clearLog();
    write("Assets/Scripts/Lua/game.lua", "local M = {\nreturn M");
    EXPECT_EQ(pollFrames(), Names{});
    EXPECT_THAT(t.h.consoleLines(), ::testing::Contains(::testing::HasSubstr("game:2:")));
    t.h.step();
    EXPECT_EQ(seen().back(), "old");
}

TEST_F(ScriptWatcherTest, NewAndRemovedFilesCountAsChanges) {
    write("Assets/Scripts/Lua/extra/shop.lua", "return {}");
    EXPECT_EQ(watcher->changedEntries(), Names{"Assets/Scripts/Lua/extra/shop.lua"});
    fs::remove(root.path() / "Assets/Scripts/Lua/extra/shop.lua");
    EXPECT_EQ(watcher->changedEntries(), Names{"Assets/Scripts/Lua/extra/shop.lua"});
    // Each call also moves the baseline, so a change is reported once.
    EXPECT_EQ(watcher->changedEntries(), Names{});
    // The name comes from the path alone, as the file is already gone: the Lua folder and
    // extension are dropped and slashes become dots.
    EXPECT_EQ(t.host().moduleName("Assets/Scripts/Lua/extra/shop.lua"), "extra.shop");
    EXPECT_EQ(t.host().moduleName("Assets/Other/x.lua"), std::nullopt);
}

TEST_F(ScriptWatcherTest, AFailedRepublishReloadsNothing) {
    // Built before the write so that the edit counts as a change for it. The fixture's own watcher
    // gets no frames here.
    ScriptWatcher failing{
        root.path(), {"Assets/Scripts/Lua"}, [] { throw std::runtime_error("bad project"); }};
    write("Assets/Scripts/Lua/game.lua", "return {}");
    Names reloaded;
    for (int i = 0; i < ScriptWatcher::kPollFrames; ++i) reloaded = failing.frame(t.host());
    EXPECT_EQ(reloaded, Names{});
    EXPECT_THAT(t.h.consoleLines(), ::testing::Contains(::testing::HasSubstr("bad project")));
    // Gives seen() a fresh entry from the module still loaded; back() needs a non-empty list.
    t.h.step();
    EXPECT_EQ(seen().back(), "old");
}

}  // namespace
