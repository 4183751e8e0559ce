// The tavrin skeleton subcommand, run as the built binary on the example's skeletons.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>

#include "engine/testing/harness.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kProject = fs::path(TAVRIN_SOURCE_DIR) / "examples/guesthouse";
// Holds atlases and skeletons side by side, the layout that the bad-file test copies.
const fs::path kGroup = kProject / "Assets/Content/skeletons";

class SkeletonCommandTest : public ::testing::Test {
protected:
    // The exit code is -1 when the shell did not exit normally; out and err hold the full text of
    // both streams.
    struct Result {
        int exitCode;
        std::string out, err;
    };
    // The arguments reach the shell as they are, so callers put single quotes around their paths.
    // Each run truncates the same two files, which is why their text is read into the result
    // before returning.
    Result run(const std::string& args) const {
        const std::string command = std::string(TAVRIN_CLI) + " skeleton " + args + " >'" +
                                    dir_.file("out") + "' 2>'" + dir_.file("err") + "'";
        // system() gives a wait status, not an exit code, so it has to be unpacked: an exit with 1
        // typically arrives as 256.
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::readFile(dir_.file("out")),
                test::readFile(dir_.file("err"))};
    }
    test::TempDir dir_;
};

// The customer is content; the girl and the plane ship with the app, their atlas beside them.
TEST_F(SkeletonCommandTest, ListsEveryExampleSkeleton) {
    // Each shown string is a fragment to be found anywhere in the output, so order and other lines
    // are not checked, but the spaces between columns must match exactly.
    struct Case {
        const char* file;  // in the example project
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"Assets/Content/skeletons/skeletons/characters/Customer.json",
         {"skeleton characters/Customer: 16 bones, 15 slots, 5 skins, 4 animations",
          "  head                 parent torso, length 36", "  PM_2                 14 attachments",
          "  PM_idle              1.200 s", "  PL_walk              0.750 s, 2 events"}},
        {"app/skeletons/loading/RunningGirl.json", {"Run_broom", "Run_dinnerplate", "Run_spatula"}},
        {"app/skeletons/prelude/Plane.json",
         {"  Fly_plane            4.000 s", "  Plane_Idle           1.000 s"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Result r = run("'" + (kProject / c.file).string() + "'");
        // Stops the whole test on a failed run and shows the tool's own error, as searching its
        // output would then tell nothing.
        ASSERT_EQ(r.exitCode, 0) << r.err;
        for (const std::string& line : c.shown)
            EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    }
}

TEST_F(SkeletonCommandTest, BadFilesExitWithTheirPlace) {
    // A copy of the customer with a fault, beside the example (its atlas found around it) or
    // alone (its atlas given, or not).
    json customer = json::parse(test::readFile(kGroup / "skeletons/characters/Customer.json"));
    // The indexes here are the ones the expected message names: $.skins[1].attachments[0].sprite.
    customer["skins"][1]["attachments"][0]["sprite"] = "Hat_PM_1";
    // Follows the example's layout, with skeletons and atlases under one group folder, so the
    // atlas is found and the sprite is the only thing wrong.
    const fs::path inLayout = dir_.path() / "assets/people/skeletons/Bad.json";
    test::writeFile(inLayout, customer.dump());
    // The atlases sit in subfolders, which a plain copy would leave out. The copy creates only the
    // last folder of its target, so assets/people has to exist by now.
    fs::copy(kGroup / "atlases", dir_.path() / "assets/people/atlases",
             fs::copy_options::recursive);
    // An unchanged customer, used by two cases that differ only in --atlas. The assets folder made
    // above lies below this file, not around it.
    const fs::path alone = dir_.path() / "Good.json";
    fs::copy_file(kGroup / "skeletons/characters/Customer.json", alone);

    struct Case {
        const char* name;
        std::string args;
        int exitCode;
        std::string error;
    };
    const Case cases[] = {
        {"a sprite the atlas lacks", "'" + inLayout.string() + "'", 1,
         "Bad.json: $.skins[1].attachments[0].sprite: atlas skeletons/parts has no sprite "
         "\"Hat_PM_1\""},
        {"no atlas to be found", "'" + alone.string() + "'", 1,
         "Good.json: $.atlas: atlas skeletons/parts is not in the assets folder around the file"},
        {"its atlas given",
         "'" + alone.string() + "' --atlas '" + (kGroup / "atlases/skeletons/parts").string() + "'",
         0, ""},
        {"no such file", "'" + (dir_.path() / "None.json").string() + "'", 1,
         "None.json: cannot read it"},
        {"not JSON", "'" + (kGroup / "atlases/skeletons/parts/parts.png").string() + "'", 1,
         "parts.png: $: not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = run(c.args);
        // These checks don't stop the loop, so one failing case still lets the others run.
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace tavrin
