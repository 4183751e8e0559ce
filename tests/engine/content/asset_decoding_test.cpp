#include "engine/content/bundle.h"
#include "engine/content/catalog.h"
#include "tests/engine/content/content_fixture.h"
#include "tests/engine/scene/deep_files.h"

namespace tavrin::test {
namespace {

using content::Status;

// An app that ships one bundle, written by hand: publishing would refuse what it holds.
class HandMadeContentTest : public ContentTest {
protected:
    void ship(const std::vector<content::BundleEntry>& entries,
              const std::map<std::string, content::AssetType>& assets) {
        const std::string bytes = content::writeBundle(entries);
        content::Catalog catalog;
        catalog.id = "main";
        content::BundleInfo bundle{"deep", content::sha256Hex(bytes), bytes.size(), {}};
        writeFile(app_.path() / bundle.fileName(), bytes);
        catalog.bundles.emplace("deep", bundle);
        for (const auto& [address, type] : assets) catalog.assets[address] = {type, "deep", {}};
        writeFile(app_.path() / content::catalogFileName("main"), content::writeCatalog(catalog));
    }
};

TEST_F(HandMadeContentTest, ATemplateOrSceneNestedTooDeepFailsItsLoadNamingItEveryTime) {
    ship({{content::EntryKind::Template, "Deep", objectChain(30000)},
          {content::EntryKind::Scene, "DeepScene", R"({"objects": [)" + objectChain(30000) + "]}"}},
         {{"Deep", content::AssetType::Template}, {"DeepScene", content::AssetType::Scene}});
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
    EXPECT_EQ(harness().messagesOf(log::Kind::Error).size(), 4u);
}

}  // namespace
}  // namespace tavrin::test
