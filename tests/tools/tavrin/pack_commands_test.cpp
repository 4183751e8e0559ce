// The tavrin pack / unpack / ls / md5 subcommands, run as the built binary.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "tests/update/PackTestSupport.h"
#include "update/PackUtil.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using packtest::readFile;
using packtest::writeFile;

// Quotes a path for the shell, so spaces in it do no harm. The path must not contain a single
// quote, which would end the quoting early.
std::string quote(const fs::path& path) {
    return "'" + path.string() + "'";
}

class PackCommandsTest : public ::testing::Test {
protected:
    packtest::TempDir dir;

    // Output and errors are kept apart, so a test can compare a listing exactly and look for
    // messages in the error text alone.
    struct Result {
        int exitCode;
        std::string out;
        std::string err;
    };
    // Each run overwrites the same two files, which is why their text is read into the result
    // before returning. The exit code is -1 when the shell did not exit normally.
    Result run(const std::string& args) const {
        const std::string command = quote(TAVRIN_CLI) + " " + args + " >" + quote(dir / "cli.out") +
                                    " 2>" + quote(dir / "cli.err");
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(dir / "cli.out"),
                readFile(dir / "cli.err")};
    }
    // The digest as md5sum prints it, independently of our own MD5 code.
    std::string md5sum(const fs::path& file) const {
        // md5sum prints 32 hex digits and then the file name. Only the digits are read, and the
        // array's 33rd byte stays zero to end the string. A short read or a failed start gives an
        // empty string, which the caller must rule out before comparing.
        const std::string command = "md5sum " + quote(file);
        FILE* pipe = ::popen(command.c_str(), "r");
        char digest[33] = {};
        const bool read = pipe && std::fread(digest, 1, 32, pipe) == 32;
        if (pipe) ::pclose(pipe);
        return read ? std::string(digest) : std::string();
    }
    // prepare() fills this static table, which outlives the fixture; without clearing, the entries
    // would still be there for the next test.
    void TearDown() override { PackUtil::dic.clear(); }
};

// Takes one pack through all four commands and checks each against something other than its own
// output: md5sum, PackUtil's table or the source texts.
TEST_F(PackCommandsTest, PackThenListUnpackAndDigest) {
    // Covers a nested folder, a name outside ASCII and an empty file, three cases a pack index
    // could get wrong.
    const packtest::Scripts scripts = {
        {"Lua/a.lua", "print(1)"}, {"Lua/sub/角色.lua", "return 2"}, {"Extra/e.lua", ""}};
    for (const auto& [name, text] : scripts) writeFile(dir / "proj" / name, text);
    // Matches the --exclude pattern, so it must be missing from the pack; the count of entries
    // compared with scripts.size() shows that.
    writeFile(dir / "proj/Lua/skip_test.lua", "no");
    // Shared by three runs so that they differ only in output file and key. The fixed seed is what
    // makes their bytes comparable.
    const std::string packArgs = "pack --root " + quote(dir / "proj") +
                                 " --folder Lua --folder Extra --exclude _test.lua --seed 7";

    const Result packed =
        run(packArgs + " -o " + quote(dir / "Lua.pack") + " --meta " + quote(dir / "Lua.meta"));
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    const std::string expectedMd5 = md5sum(dir / "Lua.pack");
    // Guards the comparisons below: without it, a missing md5sum would show up as a wrong digest.
    ASSERT_EQ(expectedMd5.size(), 32u);
    // The meta file holds the bare digest, while the md5 command ends it with a newline.
    EXPECT_EQ(readFile(dir / "Lua.meta"), expectedMd5);
    EXPECT_EQ(readFile(dir / "Lua.pack")[0], char(PackUtil::kDefaultHeaderKey));

    const Result md5 = run("md5 " + quote(dir / "Lua.pack"));
    EXPECT_EQ(md5.exitCode, 0);
    EXPECT_EQ(md5.out, expectedMd5 + "\n");

    PackUtil::prepare(dir / "Lua.pack");
    std::string listing;
    // Built in the table's own order, so ls has to print the entries in that order as well as with
    // the same offsets and lengths.
    for (const auto& [name, data] : PackUtil::dic)
        listing += std::string(name) + "\t" + std::to_string(data.start) + "\t" +
                   std::to_string(data.length) + "\n";
    const Result ls = run("ls " + quote(dir / "Lua.pack"));
    EXPECT_EQ(ls.exitCode, 0);
    EXPECT_EQ(ls.out, listing);
    EXPECT_NE(listing.find("Lua/sub/角色.lua\t"), std::string::npos);
    EXPECT_EQ(PackUtil::dic.size(), scripts.size());

    const Result unpacked = run("unpack " + quote(dir / "Lua.pack") + " -o " + quote(dir / "out"));
    ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err;
    for (const auto& [name, text] : scripts) EXPECT_EQ(readFile(dir / "out" / name), text);

    // The same seed gives the same bytes; another header key shows in the first byte.
    ASSERT_EQ(run(packArgs + " -o " + quote(dir / "again.pack")).exitCode, 0);
    EXPECT_EQ(readFile(dir / "again.pack"), readFile(dir / "Lua.pack"));
    ASSERT_EQ(run(packArgs + " --key 0x10 -o " + quote(dir / "keyed.pack")).exitCode, 0);
    EXPECT_EQ(readFile(dir / "keyed.pack")[0], '\x10');
}

// Each row must fail with a message and leave nothing behind, whether the argument parser or the
// command itself refuses it.
TEST_F(PackCommandsTest, BadInputFailsWithMessage) {
    writeFile(dir / "proj/Lua/a.lua", "--");
    // The length is given because the text contains zero bytes, which would otherwise end it. E8
    // 03 00 00, lowest byte first, is 0x3E8 = 1000, and no byte follows it.
    writeFile(dir / "corrupt.pack", std::string("\x00\xE8\x03\x00\x00", 5));  // index of 1000 bytes
    // Unpacked into `out`, this name would land one level up, in `dir` itself; the last check
    // looks for it there.
    writeFile(dir / "escape.pack", packtest::encodePack(1, {{"../escaped.lua", "x"}}, 0));
    const std::string root = " --root " + quote(dir / "proj");

    struct Case {
        std::string args;
        bool ourMessage;  // false: the argument parser's own message
    };
    // The last four rows fail on their arguments: a key above one byte, a negative seed, no
    // --root, and no -o. For these only a nonzero exit and some error text are required.
    for (const Case& c : std::vector<Case>{
             {"ls " + quote(dir / "missing.pack"), true},
             {"ls " + quote(dir / "corrupt.pack"), true},
             {"unpack " + quote(dir / "escape.pack") + " -o " + quote(dir / "out"), true},
             {"pack" + root + " --folder Nope -o " + quote(dir / "p.pack"), true},
             {"md5 " + quote(dir / "missing"), true},
             {"pack" + root + " --folder Lua --key 300 -o " + quote(dir / "p.pack"), false},
             {"pack" + root + " --folder Lua --seed -1 -o " + quote(dir / "p.pack"), false},
             {"pack --folder Lua -o " + quote(dir / "p.pack"), false},
             {"unpack " + quote(dir / "corrupt.pack"), false},
         }) {
        SCOPED_TRACE(c.args);
        const Result r = run(c.args);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_FALSE(r.err.empty());
        if (c.ourMessage) {
            EXPECT_TRUE(r.err.starts_with("tavrin: ")) << r.err;
        }
    }
    // All pack rows name this file, so a refused run must not leave even a partial one. Likewise
    // `out` must not appear: the bad name has to be found before anything is created.
    EXPECT_FALSE(fs::exists(dir / "p.pack"));
    EXPECT_FALSE(fs::exists(dir / "out"));
    EXPECT_FALSE(fs::exists(dir / "escaped.lua"));
}

}  // namespace
}  // namespace tavrin
