/*
 * Checks packing, index reading and unpacking against real files in a scratch folder. The tests
 * write scripts, pack them, then compare the result with bytes built by hand or read it back
 * through the index, so packer and reader are not judged only by each other. Malformed packs are
 * built field by field to reach single checks in the parser. The index and the exclusion list are
 * static state of PackUtil, and reading an entry needs its position from that index, so tests call
 * prepare before GetData. The fixture clears that state after each test.
 */
#include "update/PackUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

#include "engine/log/log.h"
#include "tests/update/PackTestSupport.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using packtest::appendInt;
using packtest::Bytes;
using packtest::encodePack;
using packtest::readFile;
using packtest::scramble;
using packtest::Scripts;
using packtest::writeFile;

// The returned source gives the same key on each call, which makes the packed bytes predictable
// enough to compare in full.
PackUtil::KeySource constantKey(std::uint8_t key) {
    return [key] { return key; };
}

// An index entry with every field chosen by the test; `size` defaults to name bytes + 8.
struct RawEntry {
    std::string name;
    // Start and length are 64 bits wide here, but appendInt stores only the low 32 bits, so -1 is
    // written as four FF bytes.
    std::int64_t start;
    std::int64_t length;
    // Set this only to make the entry's stated size disagree with its real one.
    std::optional<std::int64_t> size = {};
};

// A pack file with explicit index fields followed by `dataSize` zero bytes.
Bytes rawPack(const std::vector<RawEntry>& entries, std::size_t dataSize,
              std::optional<std::int64_t> indexLength = {}) {
    constexpr std::uint8_t key = 0x5A;
    // Each entry costs its name plus 12 bytes: 4 for the size field, 4 for start and 4 for length.
    // "a.lua" therefore gives 5 + 12 = 17.
    std::int64_t trueLength = 0;
    for (const RawEntry& e : entries) trueLength += std::int64_t(e.name.size()) + 12;
    Bytes bytes{key};
    // An explicit indexLength changes only the stated number; the entries written after it stay
    // the same, so the header can lie about them.
    appendInt(bytes, indexLength.value_or(trueLength));
    for (const RawEntry& e : entries) {
        appendInt(bytes, e.size.value_or(std::int64_t(e.name.size()) + 8));
        bytes.insert(bytes.end(), e.name.begin(), e.name.end());
        appendInt(bytes, e.start);
        appendInt(bytes, e.length);
    }
    // Byte 0 is the key and must stay plain. The data is appended after this step, so the header
    // key does not touch it and it remains zero.
    scramble(bytes, 1, bytes.size(), key);
    bytes.resize(bytes.size() + dataSize, 0);
    return bytes;
}

// Gives each test its own folder and captures console output. Because dic, exFiles and the console
// sink outlive a test, TearDown has to reset them or one test's entries would be visible in the
// next.
class PackUtilTest : public ::testing::Test {
protected:
    packtest::TempDir dir;
    std::vector<std::string> consoleLines;
    log::ConsoleSink previousSink;

    void SetUp() override {
        // The sink captures this fixture, so it must be swapped back before the fixture is
        // destroyed; otherwise a later log line would write into a dead vector.
        previousSink =
            log::setConsoleSink([this](std::string_view line) { consoleLines.emplace_back(line); });
    }
    void TearDown() override {
        log::setConsoleSink(previousSink);
        PackUtil::dic.clear();
        PackUtil::exFiles.clear();
    }

    // Pack names are relative to this folder: a script at proj/Lua/a.lua is listed as "Lua/a.lua".
    fs::path root() const { return dir / "proj"; }
    fs::path out() const { return dir / "out.pack"; }
    void script(const std::string& rel, std::string_view text) { writeFile(root() / rel, text); }

    void pack(const std::vector<std::string>& folders, std::uint8_t headerKey = 0x5A,
              PackUtil::KeySource keys = constantKey(7),
              const std::vector<std::string>& exclude = {}) {
        PackUtil::pack(folders, root().string(), out(), exclude, headerKey, std::move(keys));
    }
    Bytes packedBytes() const {
        const std::string s = readFile(out());
        return Bytes(s.begin(), s.end());
    }
    // Keeps the iteration order of dic rather than sorting, because the order test compares it
    // with the order of packing.
    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (const auto& entry : PackUtil::dic) all.emplace_back(entry.first);
        return all;
    }
    // Files of the scratch folder whose name starts with the output's name.
    std::vector<std::string> outputLeftovers() const {
        // Matching by prefix instead of the exact name also finds a partial file that has
        // something appended to the output's name.
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (entry.path().filename().string().starts_with("out.pack"))
                found.push_back(entry.path().filename().string());
        return found;
    }
};

TEST_F(PackUtilTest, NoScriptsGiveHeaderOnly) {
    fs::create_directories(root() / "Lua");
    pack({"Lua"}, 0x5A);
    // The index length is 0, and each of its four zero bytes XORed with 0x5A gives 0x5A, the same
    // value as the key byte in front.
    EXPECT_EQ(packedBytes(), (Bytes{0x5A, 0x5A, 0x5A, 0x5A, 0x5A}));

    // prepare returns the header with the key removed. The explicit length 5 is needed because the
    // literal would otherwise end at its first zero byte.
    EXPECT_EQ(PackUtil::prepare(out()), std::string("\x5A\0\0\0\0", 5));
    EXPECT_TRUE(PackUtil::dic.empty());
}

// One script named with 7 UTF-8 bytes (5 characters) holding 3 bytes.
TEST_F(PackUtilTest, WorkedExampleLayout) {
    script("中.lua", "abc");
    pack({""}, 0x5A, constantKey(0x33));

    const std::string name = "中.lua";
    ASSERT_EQ(name.size(), 7u);
    // Index length is 7 + 12 = 19 and entry size is 7 + 8 = 15. The data then starts at 5 + 19 =
    // 24 and takes 4 bytes, one key byte plus three of text, so the file ends at 28.
    Bytes expected{0x5A, 19, 0, 0, 0, 15, 0, 0, 0};
    expected.insert(expected.end(), name.begin(), name.end());
    for (const std::uint8_t b : {24, 0, 0, 0, 4, 0, 0, 0}) expected.push_back(b);
    scramble(expected, 1, expected.size(), 0x5A);
    // Added after the scrambling, since script blocks use only their own entry key and not the
    // header key.
    for (const std::uint8_t b : {0x33, 'a' ^ 0x33, 'b' ^ 0x33, 'c' ^ 0x33}) expected.push_back(b);
    EXPECT_EQ(packedBytes(), expected);
    EXPECT_EQ(packedBytes().size(), 28u);
    EXPECT_NE(std::find(consoleLines.begin(), consoleLines.end(), "header 长度19"),
              consoleLines.end());

    PackUtil::prepare(out());
    EXPECT_EQ(PackUtil::GetData(name), (FileData{24, 4}));
    EXPECT_EQ(PackUtil::ReadEntry(out(), PackUtil::GetData(name)), "abc");
}

TEST_F(PackUtilTest, AnyHeaderKeyRoundTrips) {
    std::string big;
    // 31 is odd, so i * 31 % 256 runs through all 256 byte values, including zero and line
    // endings. Any text-mode conversion or stop at a zero byte would show up.
    for (int i = 0; i < 10000; ++i) big.push_back(static_cast<char>(i * 31 % 256));
    // Listed in packing order, a folder's own scripts before its subfolders, because encodePack
    // writes them as given and the comparison is byte for byte.
    const Scripts scripts = {{"Lua/empty.lua", ""},
                             {"Lua/main.lua", "print('hi')\n"},
                             {"Lua/sub/big.lua", big},
                             {"Lua/中文/角色.lua", "return { name = \"客人\" }"}};
    for (const auto& [name, text] : scripts) script(name, text);

    for (const int headerKey : {0, 1, 0x5A, 255}) {
        SCOPED_TRACE("header key " + std::to_string(headerKey));
        pack({"Lua"}, std::uint8_t(headerKey), constantKey(0x21));
        EXPECT_EQ(packedBytes(), encodePack(std::uint8_t(headerKey), scripts, 0x21));

        PackUtil::prepare(out());
        ASSERT_EQ(PackUtil::dic.size(), scripts.size());
        for (const auto& [name, text] : scripts) {
            ASSERT_TRUE(PackUtil::ContainFile(name)) << name;
            // The stored length counts the key byte in front of the text, so even the empty script
            // has length 1.
            EXPECT_EQ(PackUtil::GetData(name).length, std::int32_t(text.size()) + 1) << name;
            EXPECT_EQ(PackUtil::ReadEntry(out(), PackUtil::GetData(name)), text) << name;
        }
    }
    EXPECT_FALSE(PackUtil::ContainFile("Lua/missing.lua"));
    EXPECT_THROW(PackUtil::GetData("Lua/missing.lua"), PackError);
}

TEST_F(PackUtilTest, EntryKeyZeroStoresTextUnchanged) {
    script("Lua/a.lua", "local x = 1");
    pack({"Lua"}, 0x5A, constantKey(0));
    PackUtil::prepare(out());
    const FileData data = PackUtil::GetData("Lua/a.lua");
    const std::string file = readFile(out());
    // The key byte is still stored when it is 0, so the text begins one byte after start.
    EXPECT_EQ(file[data.start], '\0');
    EXPECT_EQ(file.substr(data.start + 1), "local x = 1");
}

TEST_F(PackUtilTest, SeededKeysAreReproducibleAndInRange) {
    for (int i = 0; i < 20; ++i)
        script("Lua/s" + std::to_string(i) + ".lua", "return " + std::to_string(i));
    // Each randomKeys call begins a fresh sequence, so seed 99 has to be passed again for the
    // second pack to repeat the first.
    pack({"Lua"}, 0x5A, PackUtil::randomKeys(99));
    const Bytes first = packedBytes();
    pack({"Lua"}, 0x5A, PackUtil::randomKeys(99));
    EXPECT_EQ(packedBytes(), first);
    pack({"Lua"}, 0x5A, PackUtil::randomKeys(100));
    EXPECT_NE(packedBytes(), first);

    // Every key from 0 to 254 occurs, 255 never does.
    auto keys = PackUtil::randomKeys(5);
    std::set<int> seen;
    // With 100000 draws each of the 255 values is expected about 392 times, so a missing one
    // points to a wrong range and not to chance.
    for (int i = 0; i < 100000; ++i) seen.insert(keys());
    EXPECT_EQ(seen.size(), 255u);
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 254);
}

TEST_F(PackUtilTest, ByteOrderMarkIsDropped) {
    script("Lua/bom.lua", "\xEF\xBB\xBFprint(1)");
    pack({"Lua"});
    PackUtil::prepare(out());
    // The three mark bytes are gone before the length is counted: 8 bytes of text plus the key
    // byte make 9.
    EXPECT_EQ(PackUtil::GetData("Lua/bom.lua").length, 9);
    EXPECT_EQ(PackUtil::ReadEntry(out(), PackUtil::GetData("Lua/bom.lua")), "print(1)");
}

TEST_F(PackUtilTest, OrderIsFolderArgumentsThenOwnScriptsThenSubfoldersByName) {
    for (const char* rel : {"B/b.lua", "B/a.lua", "B/sub/z.lua", "B/0sub/x.lua", "B/a/y.lua",
                            "A/only.lua", "B/notes.txt", "B/old.lua.bak", "B/skip_test.lua"})
        script(rel, "--");
    // B comes before A because the arguments keep their order, while inside B the names are
    // sorted: a.lua, b.lua, then 0sub, a, sub.
    pack({"B", "A"}, 0x5A, constantKey(1), {"_test.lua"});
    PackUtil::prepare(out());
    EXPECT_EQ(names(), (std::vector<std::string>{"B/a.lua", "B/b.lua", "B/0sub/x.lua", "B/a/y.lua",
                                                 "B/sub/z.lua", "A/only.lua"}));
    // pack leaves its exclusion argument in exFiles, the same list packFolder reads.
    EXPECT_EQ(PackUtil::exFiles, std::vector<std::string>{"_test.lua"});
}

TEST_F(PackUtilTest, FailedCollectionLeavesNoPack) {
    struct Case {
        const char* what;
        std::vector<std::string> folders;
    };
    script("Lua/sub/x.lua", "--");
    fs::create_directories(dir / "elsewhere");
    writeFile(dir / "elsewhere/y.lua", "--");
    fs::create_directories(root() / "Broken");
    // The link's target does not exist, so the script is found in the folder but cannot be opened.
    fs::create_symlink(root() / "Broken/missing-target", root() / "Broken/broken.lua");

    // "Lua" already includes sub/x.lua, so naming "Lua/sub" as well collects the same script
    // twice.
    for (const Case& c : std::vector<Case>{{"duplicate name", {"Lua", "Lua/sub"}},
                                           {"unreadable script", {"Broken"}},
                                           {"missing folder", {"Nope"}},
                                           {"folder outside the root", {"../elsewhere"}}}) {
        SCOPED_TRACE(c.what);
        // An older pack is put in place first, so the checks below show that a failed run removes
        // it too and leaves nothing that could pass for a current result.
        writeFile(out(), "old pack");
        EXPECT_THROW(pack(c.folders), PackError);
        EXPECT_FALSE(fs::exists(out()));
        EXPECT_EQ(outputLeftovers(), std::vector<std::string>{});
    }
}

TEST_F(PackUtilTest, MalformedPacksAreRejectedAndLeaveIndexEmpty) {
    // Control: one entry "a.lua" (index 17 bytes, data from 22) and 3 data bytes.
    const Bytes valid = rawPack({{"a.lua", 22, 3}}, 3);
    writeFile(dir / "valid.pack", valid);
    PackUtil::prepare(dir / "valid.pack");
    ASSERT_EQ(names(), std::vector<std::string>{"a.lua"});
    EXPECT_EQ(PackUtil::GetData("a.lua"), (FileData{22, 3}));

    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Each case departs from the control pack of 25 bytes. A size of 17 needs 4 + 17 = 21 bytes in
    // a 17-byte index, and 22 + 4 = 26 passes the end of the file. The repeated name uses start
    // 39, which is 5 + 2 * 17, so its positions are valid and only the duplicate is wrong.
    const std::vector<Case> cases = {
        {"header of 1 byte", Bytes(valid.begin(), valid.begin() + 1)},
        {"header of 4 bytes", Bytes(valid.begin(), valid.begin() + 4)},
        {"index length past the end", rawPack({{"a.lua", 22, 3}}, 3, 1000)},
        {"negative index length", rawPack({{"a.lua", 22, 3}}, 3, -1)},
        {"entry size field cut off by the index", rawPack({{"a.lua", 22, 3}}, 3, 2)},
        {"entry size below 8", rawPack({{"a.lua", 22, 3, 7}}, 3)},
        {"entry runs past the index", rawPack({{"a.lua", 22, 3, 17}}, 3)},
        {"data starts inside the index", rawPack({{"a.lua", 5, 3}}, 3)},
        {"negative start", rawPack({{"a.lua", -1, 3}}, 3)},
        {"zero length", rawPack({{"a.lua", 22, 0}}, 3)},
        {"negative length", rawPack({{"a.lua", 22, -5}}, 3)},
        {"data past the end", rawPack({{"a.lua", 22, 4}}, 3)},
        {"start + length beyond 32 bits", rawPack({{"a.lua", INT32_MAX, INT32_MAX}}, 3)},
        {"name listed twice", rawPack({{"a.lua", 39, 3}, {"a.lua", 39, 3}}, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Loading the good pack first fills dic, so finding it empty afterwards proves that the
        // failed prepare cleared it.
        PackUtil::prepare(dir / "valid.pack");
        ASSERT_FALSE(PackUtil::dic.empty());
        writeFile(dir / "bad.pack", c.bytes);
        EXPECT_THROW(PackUtil::prepare(dir / "bad.pack"), PackError);
        EXPECT_TRUE(PackUtil::dic.empty());
    }
}

TEST_F(PackUtilTest, EmptyFileGivesEmptyIndex) {
    writeFile(dir / "empty.pack", "");
    // A zero-byte file is accepted as a pack without entries, yet it must still drop what an
    // earlier prepare left behind; a missing file is an error.
    PackUtil::dic.insert("stale.lua", {5, 1});
    EXPECT_TRUE(PackUtil::prepare(dir / "empty.pack").empty());
    EXPECT_TRUE(PackUtil::dic.empty());
    EXPECT_THROW(PackUtil::prepare(dir / "no-such.pack"), PackError);
}

TEST_F(PackUtilTest, ReadEntryOutsideTheFileIsError) {
    script("Lua/a.lua", "abc");
    pack({"Lua"});
    // The pack has 30 bytes: 5 of header, 21 of index and 4 of data. A range from 20 to 120
    // therefore runs past its end.
    EXPECT_THROW(PackUtil::ReadEntry(out(), FileData{20, 100}), PackError);
    EXPECT_THROW(PackUtil::ReadEntry(out(), FileData{-1, 2}), PackError);
    EXPECT_THROW(PackUtil::ReadEntry(dir / "no-such.pack", FileData{5, 1}), PackError);
}

TEST_F(PackUtilTest, UnpackWritesEveryScript) {
    const Scripts scripts = {
        {"Lua/a.lua", "print(1)"}, {"Lua/empty.lua", ""}, {"Lua/中文/角色.lua", "return 2"}};
    for (const auto& [name, text] : scripts) script(name, text);
    script("Lua/bom.lua", "\xEF\xBB\xBFreturn 3");
    pack({"Lua"}, 0x5A, PackUtil::randomKeys(1));
    // The existing file is longer than its replacement, so the comparison fails if unpack
    // overwrites without truncating.
    writeFile(dir / "unpacked/Lua/a.lua", "older text, longer than the new one");

    PackUtil::unpack(out(), dir / "unpacked");
    for (const auto& [name, text] : scripts) EXPECT_EQ(readFile(dir / "unpacked" / name), text);
    EXPECT_EQ(readFile(dir / "unpacked/Lua/bom.lua"), "return 3");
}

TEST_F(PackUtilTest, UnpackRefusesNamesLeavingTheRoot) {
    const fs::path absolute = dir / "abs-evil.lua";
    // The last name has a zero byte after "sub/..", so code that treats it as a C string sees a
    // different path from code that uses its full length. Drive letters and backslashes must be
    // refused on whichever platform runs the test.
    for (const std::string& bad :
         {std::string("../evil.lua"), absolute.string(), std::string("C:/evil.lua"),
          std::string("sub\\..\\..\\evil.lua"), std::string("sub/../../evil.lua"), std::string(""),
          std::string("sub//evil.lua"), std::string("./evil.lua"),
          std::string("sub/..", 6) + std::string(1, '\0') + "/evil.lua"}) {
        SCOPED_TRACE(bad);
        // The harmless ok.lua comes first, so a missing output folder shows that all names are
        // checked before anything is written.
        writeFile(dir / "bad.pack", encodePack(0x5A, {{"ok.lua", "ok"}, {bad, "evil"}}, 9));
        EXPECT_THROW(PackUtil::unpack(dir / "bad.pack", dir / "out/root"), PackError);
        EXPECT_FALSE(fs::exists(dir / "out/root"));
        // From out/root, "../evil.lua" and "sub/../../evil.lua" both lead here.
        EXPECT_FALSE(fs::exists(dir / "out/evil.lua"));
        EXPECT_FALSE(fs::exists(absolute));
    }
}

TEST_F(PackUtilTest, UnpackNeverWritesThroughALinkInTheOutputFolder) {
    const fs::path outside = dir / "outside";
    fs::create_directories(outside);
    writeFile(outside / "victim.lua", "untouched");
    writeFile(dir / "p.pack",
              encodePack(0x5A, {{"a.lua", "first"}, {"sub/victim.lua", "evil"}}, 9));
    struct Case {
        const char* name;
        fs::path link;    // inside the output folder
        fs::path target;  // outside it
    };
    const Case cases[] = {
        {"linked folder", "sub", outside},
        {"linked file", "sub/victim.lua", outside / "victim.lua"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = dir / "out" / c.name;
        // For the linked file this creates a real "sub" folder, so the link is the last part of
        // the path; for the linked folder it creates only the output folder itself.
        fs::create_directories((out / c.link).parent_path());
        if (fs::is_directory(c.target))
            fs::create_directory_symlink(c.target, out / c.link);
        else
            fs::create_symlink(c.target, out / c.link);
        // Caught by hand because the message matters too: a PackError raised for some other reason
        // must not pass.
        try {
            PackUtil::unpack(dir / "p.pack", out);
            ADD_FAILURE() << "unpacked through a link";
        } catch (const PackError& e) {
            EXPECT_NE(std::string(e.what()).find("symbolic link"), std::string::npos) << e.what();
        }
        EXPECT_EQ(readFile(outside / "victim.lua"), "untouched");
        // a.lua precedes the linked entry in the pack, so its absence means links are looked for
        // before the first write.
        EXPECT_FALSE(fs::exists(out / "a.lua")) << "nothing is written";
    }
}

TEST_F(PackUtilTest, PackFolderWritesPlainLayout) {
    // The literal is split because a, b and c are hex digits and would otherwise be read as part
    // of the \xBF escape.
    script("Lua/a.lua",
           "\xEF\xBB\xBF"
           "abc");
    script("Lua/sub/b.lua", "xy");
    script("Lua/skip_test.lua", "no");
    // packFolder takes no exclusion argument, so the list is set directly; skip_test.lua must then
    // be absent from the output.
    PackUtil::exFiles = {"_test.lua"};
    std::ostringstream plain;
    PackUtil::packFolder(root() / "Lua", root().string(), plain);

    Bytes expected;
    for (const auto& [name, text] : Scripts{{"Lua/a.lua",
                                             "\xEF\xBB\xBF"
                                             "abc"},
                                            {"Lua/sub/b.lua", "xy"}}) {
        // Here each script is name length, name, text length and text, with no keys or index. The
        // byte order mark is kept, unlike in pack, so the first text counts 3 + 3 = 6 bytes.
        appendInt(expected, std::int64_t(name.size()));
        expected.insert(expected.end(), name.begin(), name.end());
        appendInt(expected, std::int64_t(text.size()));
        expected.insert(expected.end(), text.begin(), text.end());
    }
    const std::string written = plain.str();
    EXPECT_EQ(Bytes(written.begin(), written.end()), expected);
}

}  // namespace
}  // namespace tavrin
