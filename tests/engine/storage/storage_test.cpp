/*
 * Exercises file storage on a real file system: atomic replacement, appending, positioned reads,
 * removal of stray temporaries, the key-value settings store and text resources looked up by name.
 * The failure cases check what stays on disk as well as the error, because a failed or interrupted
 * write must leave earlier data readable. Settings are checked through a second store on the same
 * path, which can only know what reached the file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/storage/storage.h"
#include "engine/testing/harness.h"

using namespace tavrin;
namespace fs = std::filesystem;

TEST(Storage, AtomicWriteAppendAndPositionedRead) {
    test::TempDir dir;
    const std::string path = dir.file("sub/file.bin");
    // The NUL in the middle shows that content is handled by length, not as a C string.
    storage::writeAtomic(path, std::string("abc\0def", 7));
    EXPECT_EQ(storage::readAll(path), std::string("abc\0def", 7));
    storage::append(path, "XYZ");
    // The file now holds 10 bytes, a to f with a NUL after c, then XYZ. Offset 6 is the f, so
    // three bytes read across the seam of the append.
    EXPECT_EQ(storage::readAt(path, 6, 3), "fXY");
    // Bytes 8 to 12 would pass the end at 10, and a short read is an error, not a partial result.
    EXPECT_THROW(storage::readAt(path, 8, 5), storage::StorageError);
    storage::writeAtomic(path, "new");
    EXPECT_EQ(storage::readAll(path), "new");
    // No temporary is left beside the file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("sub")), fs::directory_iterator{}), 1);
}

TEST(Storage, FailedReplaceReportsAndLeavesNoTemporary) {
    test::TempDir dir;
    // A folder under the target name makes the final rename fail.
    const std::string path = dir.file("target");
    fs::create_directories(path + "/inside");
    EXPECT_THROW(storage::writeAtomic(path, "new"), storage::StorageError);
    EXPECT_TRUE(fs::is_directory(path + "/inside"));
    // The single entry is the target folder itself, so no temporary remains next to it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);
}

TEST(Storage, LeftoversOfInterruptedWritesAreRemovedAndNothingElse) {
    test::TempDir dir;
    // Only a regular file whose name ends in .tmp followed by nothing but digits counts as a
    // leftover. The first two names qualify; the others lack the digits, have a letter after them
    // or have no such suffix.
    for (const char* name : {"game.dat.tmp123", "game.meta.tmp4294967295", "game.dat",
                             "settings.json.tmp", "a.tmp12x", "Lua.pack.part"})
        std::ofstream(dir.file(name)) << "x";
    // Matches the name pattern but is a folder, so it must stay.
    fs::create_directories(dir.file("folder.tmp5"));
    EXPECT_EQ(storage::removeWriteLeftovers(dir.str()), 2u);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        left.push_back(entry.path().filename().string());
    // Directory order is unspecified. Sorting by byte value puts the capital L first.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Lua.pack.part", "a.tmp12x", "folder.tmp5",
                                              "game.dat", "settings.json.tmp"}));
    EXPECT_EQ(storage::removeWriteLeftovers(dir.file("missing")), 0u);
}

TEST(SettingsStore, SurvivesRestartAndInterruptedWrites) {
    test::TempDir dir;
    const std::string path = dir.file("settings.json");
    {
        storage::SettingsStore store(path);
        EXPECT_FALSE(store.hasKey("bPreludeComplete"));
        store.setString("bPreludeComplete", "1");
        store.setString("名字", "值");
        store.setString("empty", "");
    }
    // An interrupted write leaves only a stray temporary; the store is intact.
    std::ofstream(path + ".tmp123") << "{\"bPreludeComplete\": \"garbage";
    storage::SettingsStore reopened(path);
    EXPECT_EQ(reopened.getString("bPreludeComplete"), "1");
    EXPECT_EQ(reopened.getString("名字"), "值");
    // A key stored with an empty value is still present, unlike one that was never set.
    EXPECT_TRUE(reopened.hasKey("empty"));
    EXPECT_EQ(reopened.getString("missing", "fallback"), "fallback");
    reopened.deleteKey("empty");
    // Reads the file through a new store while the old one is still alive, so the deletion must
    // already be on disk.
    EXPECT_FALSE(storage::SettingsStore(path).hasKey("empty"));
}

TEST(SettingsStore, CorruptFileStartsEmptyAndIsKeptAside) {
    test::Harness h;  // records the warning
    const std::string path = h.dataDir().file("s.json");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // store opens it.
    std::ofstream(path) << "{not json";
    storage::SettingsStore store(path);
    EXPECT_FALSE(store.hasKey("x"));
    EXPECT_TRUE(storage::exists(path + ".corrupt"));
    EXPECT_EQ(h.messagesOf(log::Kind::Warning).size(), 1u);
    store.setString("x", "1");
    // After the bad file is moved aside the store stays usable and writes a good one under the
    // original name.
    EXPECT_EQ(storage::SettingsStore(path).getString("x"), "1");
}

TEST(Storage, TextResourcesByName) {
    test::TempDir dir;
    std::ofstream(dir.file("Version.txt")) << "1.2.3";
    // The folder is shared state that outlives this test's objects, hence the reset at the end.
    storage::setResourceFolder(dir.str());
    EXPECT_EQ(storage::loadTextResource("Version").value_or(""), "1.2.3");
    EXPECT_FALSE(storage::loadTextResource("Missing").has_value());
    storage::setResourceFolder("");
}
