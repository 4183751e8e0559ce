// `tavrin layout`, run as the built binary over the example's authoring scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/testing/harness.h"
#include "tests/tools/tavrin/CliSupport.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tavrin::test::readFile;
using tavrin::test::writeFile;

// Read from and copied, but not written to by these tests: the command runs on a temporary copy,
// and the layout files here serve as the expected result.
const fs::path kExample = fs::path(TAVRIN_SOURCE_DIR) / "examples/guesthouse";
// The files the command writes. The fixture does not copy them, so finding them in the temporary
// folder shows that the command made them.
constexpr const char* kOutputs[] = {"HouseConfig.json", "RoomWayConfig.json",
                                    "OrderPackConfig.json"};

// A project folder with the example's authoring scene and the two flower inputs.
class LayoutCommandTest : public ::testing::Test {
public:
    // Must stay above `scene`, whose initializer uses it.
    tavrin::test::TempDir root;
    fs::path scene = root / "Layout/HouseLayout.json";

    // Also called by hand for each broken scene. copy_file throws when its target exists, so both
    // folders must be removed before a second call.
    void SetUp() override {
        fs::create_directories(root / "Layout");
        fs::create_directories(root / "LayoutData");
        fs::copy_file(kExample / "Layout/HouseLayout.json", scene);
        for (const char* input : {"FlowerConfig.json", "FlowerPackConfig.json"})
            fs::copy_file(kExample / "LayoutData" / input, root / "LayoutData" / input);
    }
    // The command goes through a shell: the quotes keep paths with spaces whole, but a path must
    // not contain a single quote itself. The flags are left unquoted, so one string may hold
    // several.
    clitest::Result layout(const std::string& flags = "") const {
        return clitest::runCli("layout '" + scene.string() + "' --root '" + root.str() + "' " +
                               flags);
    }
    // Parses the scene, lets the caller change it and writes it back. The whole file is formatted
    // anew, so its text can differ from the example's beyond the edit.
    void editScene(const std::function<void(json&)>& edit) const {
        json data = json::parse(readFile(scene));
        edit(data);
        writeFile(scene, data.dump(1));
    }
};

TEST_F(LayoutCommandTest, WritesTheExamplesGoldenFilesByteForByte) {
    const auto r = layout();
    // Stops here on failure, since the loop below reads files that a failed run may not have
    // written.
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const char* file : kOutputs) {
        SCOPED_TRACE(file);
        EXPECT_EQ(readFile(root / "LayoutData" / file), readFile(kExample / "LayoutData" / file));
        EXPECT_NE(r.output.find("wrote " + (root / "LayoutData" / file).string()),
                  std::string::npos);
    }
    // The example is sound: nothing to warn about.
    EXPECT_EQ(r.output.find("找不到"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("请检查"), std::string::npos) << r.output;
}

TEST_F(LayoutCommandTest, ABrokenSceneFailsNamingTheFaultAndKeepsTheOldFiles) {
    // Objects of the example scene by index: 0 the house editor, 1 the rooms, 2 the order UI.
    struct Case {
        const char* name;
        // Receives the fixture rather than the JSON, because some faults are not edits of the
        // scene: one row writes text that cannot be parsed, another removes an input file.
        std::function<void(LayoutCommandTest&)> breakIt;
        const char* message;
    };
    const Case cases[] = {
        {"not JSON", [](LayoutCommandTest& t) { writeFile(t.scene, "{\"objects\": ["); },
         "HouseLayout.json: "},
        {"an unknown component type",
         [](LayoutCommandTest& t) {
             // One wrong type name near the start of the scene; the error has to quote it as
             // written.
             t.editScene([](json& s) { s["objects"][0]["components"][0]["type"] = "HouseEdit"; });
         },
         "unknown component type \"HouseEdit\""},
        {"a room without its bed spot",
         [](LayoutCommandTest& t) {
             t.editScene([](json& s) {
                 auto& points = s["objects"][1]["children"][1]["children"][0]["children"];
                 points.erase(points.begin());  // points/sleep of the second room
             });
         },
         "找不到节点房间2/points/sleep"},
        {"two staff positions of one name",
         [](LayoutCommandTest& t) {
             // Renames one position to a name already used in its group. Names serve as keys
             // there, so the second "front" has nowhere to go.
             t.editScene([](json& s) {
                 s["objects"][0]["children"][1]["children"][1]["components"][0]["fields"]["name"] =
                     "front";
             });
         },
         "the key \"front\" of 厨师 is already taken"},
        {"a missing flower list",
         [](LayoutCommandTest& t) { fs::remove(t.root / "LayoutData/FlowerConfig.json"); },
         "FlowerConfig.json: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's damage and makes room for SetUp to copy the files again.
        fs::remove_all(root / "Layout");
        fs::remove_all(root / "LayoutData");
        SetUp();
        // Marks the outputs once SetUp has made their folder. A run that wrote even one file
        // before finding the fault would replace its "old" and fail the check at the end of the
        // loop.
        for (const char* file : kOutputs) writeFile(root / "LayoutData" / file, "old");
        c.breakIt(*this);
        const auto r = layout();
        // Exactly 1, the command's own refusal: a crash would give another number.
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        for (const char* file : kOutputs) EXPECT_EQ(readFile(root / "LayoutData" / file), "old");
    }
}

TEST_F(LayoutCommandTest, PrintsTheRoutePreviews) {
    const auto r = layout("--lines");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Checks the heading and the first two of the twelve lines. The second starts where the first
    // ends, at (-3.5, -1.5), and moves by (-0.433, -0.25): a stroke of length 0.5, turned 30
    // degrees from the line, like one side of an arrowhead.
    EXPECT_NE(r.output.find("HouseEditor/wayPoints/前台排队: 12 lines\n"
                            "  line -6 -1.5 -3.5 -1.5\n"
                            "  line -3.5 -1.5 -3.9330127 -1.75\n"),
              std::string::npos)
        << r.output;
}

// The first reset may change the scene, so its result, not the example, is what the second reset
// is compared with.
TEST_F(LayoutCommandTest, ResetSavesTheSceneAndASecondResetChangesNothing) {
    ASSERT_EQ(layout("--reset").exitCode, 0);
    const std::string once = readFile(scene);
    const json data = json::parse(once);
    const json& tool = data["objects"][1]["components"][1];
    EXPECT_EQ(tool["type"], "RoomTool");
    EXPECT_EQ(tool["fields"]["offsets"], json::parse("[0, -10, -20]"));
    // The second room's bed: 3 + 50.
    const json& bed = data["objects"][1]["children"][1]["children"][1]["children"][0];
    EXPECT_EQ(bed["components"][0]["fields"]["sortingOrder"], 53);
    const json& list = data["objects"][2]["children"][0]["components"][0];
    EXPECT_EQ(list["fields"]["extend"], "LuaUIList");

    ASSERT_EQ(layout("--reset").exitCode, 0);
    // Compared as text, so a reset that merely reordered or reformatted the scene each time would
    // fail too.
    EXPECT_EQ(readFile(scene), once);
    // The layout files are the same as from the scene before the reset.
    for (const char* file : kOutputs)
        EXPECT_EQ(readFile(root / "LayoutData" / file), readFile(kExample / "LayoutData" / file));
}

}  // namespace
