/*
 * Checks how a load fails when the bundle itself is accepted but an entry inside it cannot be
 * used. ship() writes a bundle and a catalog listing it into the app folder, and it has to run
 * before the content system starts there. The tests start the system without a remote URL, load by
 * address, step frames until the operations are done, and compare the status and the full error
 * text.
 */
#include "engine/content/bundle.h"
#include "engine/content/catalog.h"
#include "engine/skeletal/content_reader.h"
#include "tests/engine/content/content_fixture.h"
#include "tests/engine/scene/deep_files.h"

namespace tavrin::test {
namespace {

using content::Status;

// An app that ships one bundle, written by hand: publishing would refuse what it holds.
class HandMadeContentTest : public ContentTest {
protected:
    // The catalog takes its hash and size from the very bytes written, so the bundle agrees with
    // its listing and a failed load comes from the entry. Each address in `dependencies` should
    // also be in `assets`: indexing the map with an unlisted one would add an asset whose type was
    // not chosen here.
    void ship(const std::vector<content::BundleEntry>& entries,
              const std::map<std::string, content::AssetType>& assets,
              const std::map<std::string, std::vector<std::string>>& dependencies = {}) {
        const std::string bytes = content::writeBundle(entries);
        content::Catalog catalog;
        catalog.id = "main";
        content::BundleInfo bundle{"deep", content::sha256Hex(bytes), bytes.size(), {}};
        writeFile(app_.path() / bundle.fileName(), bytes);
        catalog.bundles.emplace("deep", bundle);
        for (const auto& [address, type] : assets) catalog.assets[address] = {type, "deep", {}};
        for (const auto& [address, needed] : dependencies)
            catalog.assets[address].dependencies = needed;
        writeFile(app_.path() / content::catalogFileName("main"), content::writeCatalog(catalog));
    }
};

TEST_F(HandMadeContentTest, ATemplateOrSceneNestedTooDeepFailsItsLoadNamingItEveryTime) {
    // At 30000 levels both entries are far past the limit of 1000 that the errors quote. The scene
    // wraps the same chain in its "objects" array, so the two kinds of entry meet the limit
    // separately.
    ship({{content::EntryKind::Template, "Deep", objectChain(30000)},
          {content::EntryKind::Scene, "DeepScene", R"({"objects": [)" + objectChain(30000) + "]}"}},
         {{"Deep", content::AssetType::Template}, {"DeepScene", content::AssetType::Scene}});
    // The second pass restarts the system on the same app folder, so the failure must come out the
    // same from a fresh start.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        auto& system = initialized(settings(false));
        auto deep = system.loadTemplate("Deep");
        auto scene = system.loadScene("DeepScene");
        ASSERT_TRUE(finish(deep) && finish(scene));
        EXPECT_EQ(deep->status(), Status::Failed);
        EXPECT_EQ(deep->error(), "template Deep: nests deeper than 1000 levels");
        EXPECT_EQ(scene->status(), Status::Failed);
        EXPECT_EQ(scene->error(), "scene DeepScene: nests deeper than 1000 levels");
    }
    // Two failed loads in each of two starts give 2 x 2 = 4 errors; the harness outlives the
    // restarts and keeps the messages of both.
    EXPECT_EQ(harness().messagesOf(log::Kind::Error).size(), 4u);
}

// A template may depend on a skeleton, but its sprites come from atlases only: one that names
// the skeleton's address as its atlas fails its load, the skeleton never read as an atlas.
TEST_F(HandMadeContentTest, ASpriteNamingASkeletonAsItsAtlasFailsTheLoad) {
    skeletal::installContentReader();
    ship({{content::EntryKind::Atlas, "icons",
           R"({"sprites": [{"name": "star", "texture": "page0.png"}]})"},
          {content::EntryKind::Texture, "icons/page0.png", makePng(4, 4)},
          {content::EntryKind::Skeleton, "Walker",
           R"({"atlas": "icons", "bones": [{"name": "root"}], "slots": [{"name": "s",
               "bone": "root", "attachment": "a"}], "skins": [{"name": "default",
               "attachments": [{"slot": "s", "placeholder": "a", "sprite": "star"}]}]})"},
          {content::EntryKind::Template, "Badge",
           R"({"name": "Badge", "components": [{"type": "Image",
               "fields": {"sprite": {"atlas": "Walker", "sprite": "star"}}}]})"}},
         {{"icons", content::AssetType::Atlas},
          {"Walker", content::AssetType::Skeleton},
          {"Badge", content::AssetType::Template}},
         {{"Walker", {"icons"}}, {"Badge", {"Walker"}}});
    auto& system = initialized(settings(false));
    // The skeleton loads first and by itself, which proves that Walker and its atlas are good. The
    // failure of Badge can then only come from how it refers to Walker.
    auto skeleton = system.loadSkeleton("Walker");
    ASSERT_TRUE(finish(skeleton));
    ASSERT_EQ(skeleton->status(), Status::Succeeded) << skeleton->error();
    auto badge = system.loadTemplate("Badge");
    ASSERT_TRUE(finish(badge));
    EXPECT_EQ(badge->status(), Status::Failed);
    // Walker is listed as a dependency of Badge, but as a skeleton, so it does not count as an
    // atlas the template may name.
    EXPECT_EQ(badge->error(),
              "template Badge: names atlas Walker, which the catalog does not list as its "
              "dependency");
}

}  // namespace
}  // namespace tavrin::test
