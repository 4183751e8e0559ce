// What an app ships beside its first scene: atlases and skeletons read from its folder and
// live at once, so the first scene's sprite and skeleton fields resolve.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/content/packaged.h"
#include "engine/render/render.h"
#include "engine/skeletal/content_reader.h"
#include "engine/skeletal/renderers.h"
#include "engine/testing/harness.h"
#include "tests/engine/content/test_files.h"

namespace tavrin::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The animation turns pole from 0 to 90 degrees within one second, which the test below relies on.
// The sprite red must exist in the atlas screens/parts.
constexpr const char* kFlag = R"({
  "atlas": "screens/parts",
  "bones": [{"name": "root"}, {"name": "pole", "parent": "root"}],
  "slots": [{"name": "cloth", "bone": "pole", "attachment": "cloth"}],
  "skins": [{"name": "default", "attachments": [
    {"slot": "cloth", "placeholder": "cloth", "sprite": "red"}]}],
  "animations": [{"name": "wave", "bones": [{"bone": "pole", "rotate": [
    {"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}]}]
})";

// Lays out an app folder by hand, without publishing. Under atlases, the path of the folder
// holding atlas.json is the address; under skeletons, it is the file's path without .json.
class PackagedContentTest : public ::testing::Test {
protected:
    PackagedContentTest() {
        // Installed before any load, so that the skeleton files find a reader.
        skeletal::installContentReader();
        writeFile(app_.path() / "atlases/screens/parts/page.png", makePng(8, 4));
        writeFile(app_.path() / "atlases/screens/parts/atlas.json",
                  R"({"sprites": [{"name": "red", "texture": "page.png", "rect": [0, 0, 4, 4]}]})");
        writeFile(app_.path() / "atlases/Logo/atlas.json",
                  R"({"sprites": [{"name": "logo", "texture": "logo.png"}]})");
        writeFile(app_.path() / "atlases/Logo/logo.png", makePng(2, 2));
        writeFile(app_.path() / "skeletons/loading/Flag.json", kFlag);
    }
    TempDir app_;
};

TEST_F(PackagedContentTest, AtlasesAndSkeletonsByTheirPathsAreLiveForTheFirstScene) {
    const content::PackagedContent packaged = content::loadPackagedContent(app_.path());
    // The order is by address with capitals first, so Logo is 0 and screens/parts is 1; the checks
    // below index by it.
    ASSERT_EQ(packaged.atlases.size(), 2u);
    EXPECT_EQ(packaged.atlases[0]->address(), "Logo");
    EXPECT_EQ(packaged.atlases[1]->address(), "screens/parts");
    ASSERT_EQ(packaged.skeletons.size(), 1u);
    EXPECT_EQ(packaged.skeletons[0]->address(), "loading/Flag");
    // Slot 0 is cloth, the sole slot in kFlag. The skeleton must share the atlas's own sprite, so
    // the pointers are compared.
    EXPECT_EQ(packaged.skeletons[0]->defaultSkin()->attachment(0, "cloth")->sprite,
              packaged.atlases[1]->getSprite("red"));

    // A first-scene object naming the skeleton plays it.
    ComponentRegistry registry;
    registerRenderTypes(registry);
    skeletal::registerSkeletalTypes(registry);
    Harness harness(&registry);
    GameObject& flag = harness.world().instantiate(
        json{{"name", "Flag"},
             {"components",
              {{{"type", "SkeletonRenderer"},
                {"fields", {{"skeletonData", "loading/Flag"}, {"animationName", "wave"}}}}}}});
    // 30 steps of 1/60 make half a second, halfway through the turn, hence 45 degrees. The
    // tolerance takes up the rounding of 30 added float steps.
    harness.step(30, 1.0f / 60);
    auto* renderer = flag.getComponent<skeletal::SkeletonRenderer>();
    ASSERT_NE(renderer->skeletonData, nullptr);
    EXPECT_NEAR(renderer->skeleton()->findBone("pole")->pose.rotation, 45, 1e-3);

    // An app without the folders ships nothing.
    TempDir bare;
    const content::PackagedContent none = content::loadPackagedContent(bare.path());
    EXPECT_TRUE(none.atlases.empty());
    EXPECT_TRUE(none.skeletons.empty());
}

// Loading stops with an exception whose text names the faulty file, followed by the place in its
// JSON where there is one, such as $.atlas.
TEST_F(PackagedContentTest, ABrokenFileIsNamed) {
    json otherAtlas = json::parse(kFlag);
    otherAtlas["atlas"] = "screens/none";
    // Empty bytes mean that the file is removed rather than written. The last error ends after the
    // file name, leaving the wording of the cause open.
    const struct {
        const char* name;
        const char* file;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"a skeleton naming an atlas the app lacks", "skeletons/loading/Flag.json",
         otherAtlas.dump(), "Flag.json: $.atlas: no atlas has the address screens/none"},
        {"a skeleton that is no JSON", "skeletons/loading/Flag.json", "{",
         "Flag.json: $: not valid JSON"},
        {"an atlas without its page", "atlases/screens/parts/page.png", "",
         "atlases/screens/parts/atlas.json: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir app;
        // A full copy for each case keeps app_ whole, so the one changed file is the sole fault.
        fs::copy(app_.path(), app.path(), fs::copy_options::recursive);
        if (c.bytes.empty())
            fs::remove(app.path() / c.file);
        else
            writeFile(app.path() / c.file, c.bytes);
        try {
            content::loadPackagedContent(app.path());
            // Reached only if nothing was thrown; without it a load that wrongly succeeds would
            // pass unnoticed.
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace tavrin::test
