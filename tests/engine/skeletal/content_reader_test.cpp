/*
 * Follows skeletons through the whole content path: source files are published into bundles and a
 * catalog, the content system loads them by address, and renderers in instantiated templates pose
 * them. A skeleton names its atlas and a template names its skeleton, so publishing records these
 * dependencies and loading brings them in. Tests that load publish first and initialize the system
 * afterwards, and component types are registered before a template using them is instantiated. Two
 * tests also follow lifetime: a skeleton can be found while it is held and is gone once its
 * holders are released and unused assets unloaded.
 */
#include <nlohmann/json.hpp>

#include "engine/content/catalog.h"
#include "engine/skeletal/content_reader.h"
#include "engine/skeletal/renderers.h"
#include "engine/skeletal/skeleton.h"
#include "tests/engine/content/content_fixture.h"

namespace tavrin::test {
namespace {

using content::Status;
using nlohmann::json;

// A skeleton drawing from the sample project's "ui/icons" atlas.
constexpr const char* kWalker = R"({
  "atlas": "ui/icons",
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 2}],
  "slots": [{"name": "hand", "bone": "arm", "attachment": "hand"}],
  "skins": [{"name": "default", "attachments": [
    {"slot": "hand", "placeholder": "hand", "sprite": "star"}]}],
  "animations": [{"name": "wave", "bones": [{"bone": "arm", "rotate": [
    {"time": 0, "angle": 0}, {"time": 0.5, "angle": 45}]}]}]
})";

// Starts each test with the skeleton reader installed and Walker added to the sample project, so
// that publishing includes it without further setup.
class SkeletonContentTest : public ContentTest {
protected:
    SkeletonContentTest() {
        skeletal::installContentReader();
        // The first folder is the group, which also names the bundle; the path after skeletons/,
        // less its .json, is the address: people/Walker.
        project_.set("people/skeletons/people/Walker.json", kWalker);
    }
};

TEST_F(SkeletonContentTest, PublishesAndLoadsASkeletonWithItsAtlasByAddress) {
    const fs::path catalogFile = publish(app_.path());
    const content::Catalog catalog = content::parseCatalog(readFile(catalogFile), "main");
    const content::AssetInfo& info = catalog.assets.at("people/Walker");
    EXPECT_EQ(info.type, content::AssetType::Skeleton);
    // Taken from the skeleton's "atlas" field at publish time, so a load by address knows what
    // else it needs.
    EXPECT_EQ(info.dependencies, (std::vector<std::string>{"ui/icons"}));

    auto& system = initialized(settings(false));
    auto load = system.loadSkeleton("people/Walker");
    ASSERT_TRUE(finish(load));
    ASSERT_EQ(load->status(), Status::Succeeded) << load->error();
    auto data = load->result();
    EXPECT_EQ(data->address(), "people/Walker");
    auto atlas = system.loadAtlas("ui/icons");
    ASSERT_TRUE(finish(atlas));
    // The attachment's sprite name was resolved against the atlas during loading, so it equals the
    // sprite the atlas gives for "star".
    EXPECT_EQ(data->defaultSkin()->attachment(0, "hand")->sprite,
              atlas->result()->getSprite("star"));
    EXPECT_EQ(skeletal::SkeletonData::findLive("people/Walker"), data);

    // A template names the loaded skeleton by address.
    skeletal::registerSkeletalTypes(registry_);
    GameObject& walker = world().instantiate(
        json{{"name", "Walker"},
             {"components",
              {{{"type", "SkeletonRenderer"},
                {"fields", {{"skeletonData", "people/Walker"}, {"animationName", "wave"}}}}}}});
    // 15 frames of 1/60 s make 0.25 s, half way from the key at 0 s (0 degrees) to the one at 0.5
    // s (45), hence 22.5.
    harness().step(15, 1.0f / 60);
    auto* renderer = walker.getComponent<skeletal::SkeletonRenderer>();
    EXPECT_NEAR(renderer->skeleton()->findBone("arm")->pose.rotation, 22.5f, 1e-3);

    // The wrong kind for the address, and an address no catalog lists.
    auto asTemplate = system.loadTemplate("people/Walker");
    // finish is true for a load that failed as well; it tells that the load ended, and the error
    // tells how.
    ASSERT_TRUE(finish(asTemplate));
    EXPECT_NE(asTemplate->error().find("is a skeleton, not a template"), std::string::npos);
    auto missing = system.loadSkeleton("people/Runner");
    ASSERT_TRUE(finish(missing));
    EXPECT_EQ(missing->status(), Status::Failed);

    // Released and unused, it is freed with nothing else holding it.
    walker.destroy();
    harness().step();
    system.release(load);
    data.reset();
    // The holders have to go before this call: the walker with its renderer, the load handle and
    // the test's own `data`. The atlas handle is still held, but that does not keep the skeleton,
    // since the dependency runs from skeleton to atlas.
    system.unloadUnusedAssets();
    EXPECT_EQ(skeletal::SkeletonData::findLive("people/Walker"), nullptr);
}

// A template whose renderer names a skeleton depends on it: loading the template loads the
// skeleton (and its atlas) first, so the renderer finds its data when the template is made.
TEST_F(SkeletonContentTest, ATemplateNamingASkeletonLoadsItFirst) {
    const json guest{
        {"name", "Guest"},
        {"children",
         {{{"name", "Body"},
           {"components",
            {{{"type", "SkeletonRenderer"}, {"fields", {{"skeletonData", "people/Walker"}}}}}}}}}};
    project_.set("people/templates/Guest.json", guest.dump());
    const content::Catalog catalog = content::parseCatalog(readFile(publish(app_.path())), "main");
    // The renderer sits on the child Body, so the search for dependencies must go below the
    // template's root.
    EXPECT_EQ(catalog.assets.at("Guest").dependencies, (std::vector<std::string>{"people/Walker"}));

    auto& system = initialized(settings(false));
    auto load = system.loadTemplate("Guest");
    ASSERT_TRUE(finish(load));
    ASSERT_EQ(load->status(), Status::Succeeded) << load->error();
    skeletal::registerSkeletalTypes(registry_);
    GameObject& made = world().instantiate(*load->result()->data);
    harness().step();
    auto* renderer = made.getComponentInChildren<skeletal::SkeletonRenderer>();
    ASSERT_TRUE(renderer->skeletonData);
    EXPECT_EQ(renderer->skeletonData->address(), "people/Walker");

    // A skeleton the project lacks is refused when publishing.
    project_.set(
        "people/templates/Guest.json",
        json{{"name", "Guest"},
             {"components",
              {{{"type", "SkeletonRenderer"}, {"fields", {{"skeletonData", "people/No"}}}}}}}
            .dump());
    // A folder of its own keeps the refused publish apart from the good one in app_.
    TempDir out;
    try {
        content::publishContent(project_.folder(), out.path());
        ADD_FAILURE() << "published";
    } catch (const content::PublishError& e) {
        EXPECT_NE(std::string(e.what()).find("Guest.json names skeleton people/No, which the "
                                             "project lacks"),
                  std::string::npos)
            << e.what();
    }
}

// The template, its skeleton and the skeleton's atlas in three groups: the template's
// bundle needs the skeleton's, which needs the atlas's; a UI renderer in it plays the
// skeleton, and the template's handle holds the skeleton, released and freed with it.
TEST_F(SkeletonContentTest, ATemplateInAnotherGroupBringsTheSkeletonsBundlesAndHoldsIt) {
    skeletal::registerSkeletalTypes(registry_);
    project_.set("screens/templates/WalkerBadge.json",
                 R"({"name": "WalkerBadge", "children": [
{"name": "Figure", "components": [{"type": "UISkeletonRenderer",
  "fields": {"skeletonData": "people/Walker", "animationName": "wave"}}]}]})");
    const content::Catalog catalog = content::parseCatalog(readFile(publish(app_.path())), "main");
    // Each bundle lists just its direct need: screens reaches ui through people and does not name
    // it.
    EXPECT_EQ(catalog.bundles.at("screens").dependencies, std::vector<std::string>{"people"});
    EXPECT_EQ(catalog.bundles.at("people").dependencies, std::vector<std::string>{"ui"});

    // Nothing left over from an earlier test may be live, or the renderer could find its skeleton
    // without the template having brought it.
    ASSERT_EQ(skeletal::SkeletonData::findLive("people/Walker"), nullptr);
    auto& system = initialized(settings(false));
    auto load = system.loadTemplate("WalkerBadge");
    ASSERT_TRUE(finish(load));
    ASSERT_EQ(load->status(), Status::Succeeded) << load->error();
    GameObject& badge = world().instantiate(*load->result()->data);
    auto* figure = badge.getComponentInChildren<skeletal::UISkeletonRenderer>();
    ASSERT_NE(figure->skeletonData, nullptr);
    // Again 0.25 s into "wave", so 22.5 degrees, this time played by the UI renderer.
    harness().step(15, 1.0f / 60);
    EXPECT_NEAR(figure->skeleton()->findBone("arm")->pose.rotation, 22.5f, 1e-3);

    badge.destroy();
    harness().step();
    system.release(load);
    // One handle was released, yet three assets go: the template held the skeleton and the
    // skeleton the atlas, so a single unload must follow the chain to its end.
    EXPECT_EQ(system.unloadUnusedAssets(), 3u) << "the template, the skeleton and the atlas";
    EXPECT_EQ(skeletal::SkeletonData::findLive("people/Walker"), nullptr);
}

TEST_F(SkeletonContentTest, PublishingRefusesBrokenSkeletonsNamingTheFileAndPlace) {
    json badSprite = json::parse(kWalker);
    // The indices match the place the error must name, $.skins[0].attachments[0].sprite; "sun" is
    // a sprite that ui/icons lacks.
    badSprite["skins"][0]["attachments"][0]["sprite"] = "sun";
    json otherAtlas = json::parse(kWalker);
    otherAtlas["atlas"] = "ui/none";
    struct Case {
        const char* name;
        std::string file, bytes;
        const char* error;
    };
    const Case cases[] = {
        {"a sprite the atlas lacks", "Walker.json", badSprite.dump(),
         "Walker.json: $.skins[0].attachments[0].sprite: atlas ui/icons has no sprite \"sun\""},
        {"an atlas the project lacks", "Walker.json", otherAtlas.dump(),
         "Walker.json names atlas ui/none, which the project lacks"},
        {"not JSON", "Walker.json", "{", "Walker.json: $: not valid JSON"},
        {"not a .json file", "Walker.txt", kWalker, "Walker.txt: expected a .json file here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the fixture's Walker.json and the previous case's file, so that the bytes set
        // next are the group's only content. Without it the Walker.txt case would still have a
        // Walker.json beside it.
        project_.remove("people");
        project_.set("people/skeletons/people/" + c.file, c.bytes);
        TempDir out;
        try {
            content::publishContent(project_.folder(), out.path());
            ADD_FAILURE() << "published";
        } catch (const content::PublishError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
        // A refused publish must not leave a catalog behind in the output folder.
        EXPECT_FALSE(fs::exists(out.path() / "catalog_main.json"));
    }
}

TEST_F(SkeletonContentTest, WithoutTheReaderSkeletonsNeitherPublishNorLoad) {
    // Publishes while the reader is still installed, so that the load below fails for want of a
    // reader and not for want of content.
    publish(app_.path());
    auto& system = initialized(settings(false));
    // An empty reader takes the installed one away. The setting lives outside the fixture, so the
    // test's last line puts it back for whatever runs next.
    content::setSkeletonReader({});
    TempDir out;
    EXPECT_THROW(content::publishContent(project_.folder(), out.path()), content::PublishError);
    auto load = system.loadSkeleton("people/Walker");
    ASSERT_TRUE(finish(load));
    EXPECT_NE(load->error().find("no skeleton reader is installed"), std::string::npos);
    skeletal::installContentReader();
}

}  // namespace
}  // namespace tavrin::test
