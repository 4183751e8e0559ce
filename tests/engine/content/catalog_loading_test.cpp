/*
 * Checks when a published catalog replaces the one the app runs on. The fixture brings the cache
 * up to date and then publishes a changed props bundle, so each test begins with old content
 * cached and new content on the server. The tag of the Crate template and the bytes of the cached
 * catalog file tell which version is in force. Restarting the system over the same cache folder
 * stands for the next start of the app.
 */
#include <nlohmann/json.hpp>

#include <functional>

#include "tests/engine/content/content_fixture.h"

namespace tavrin::test {
namespace {

using content::Status;

// The app runs on content it downloaded earlier; the server then publishes a new version of
// the props bundle.
class CatalogUpdateTest : public RemoteContentTest {
protected:
    // The bundle's file name contains part of its hash, so props_ and propsUrl_ are worked out
    // after the second publish and name the new version. EXPECT is used because the ASSERT macros
    // return from the function, which a constructor does not allow.
    CatalogUpdateTest() {
        auto& first = initialized(remoteOnly());
        EXPECT_EQ(updateAndDownload(first)->status(), Status::Succeeded);
        oldCatalog_ = readFile(cachedCatalog());
        project_.set("props/templates/Crate.json", R"({"name": "Crate", "tag": "New"})");
        publish(remote_.path());
        props_ = bundleFile(remote_.path(), "props");
        propsUrl_ = "/content/" + props_.filename().string();
    }

    fs::path cachedCatalog() const { return cacheFolder() / "catalogs" / "catalog_main.json"; }

    // The tag of the Crate template the app loads now.
    std::string crateTag(content::ContentSystem& system) {
        auto crate = system.loadTemplate("Crate");
        EXPECT_TRUE(finish(crate));
        EXPECT_EQ(crate->status(), Status::Succeeded) << crate->error();
        if (!crate->result()) return "(none)";
        // The first version of Crate has no tag, so "Untagged" means the old content and "New" the
        // updated one.
        return crate->result()->data->value("tag", "Untagged");
    }

    // The cached catalog's exact bytes after the first update; a file that still equals them was
    // not replaced.
    std::string oldCatalog_;
    fs::path props_;
    std::string propsUrl_;
};

TEST_F(CatalogUpdateTest, ABundleThatCannotBeHadLeavesTheOldContentInForceUntilTheNextStart) {
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        const char* reason;
    };
    const Case cases[] = {
        {"wrong hash",
         [this] {
             // One flipped bit keeps the size, so the hash check is what must catch it.
             std::string bytes = readFile(props_);
             bytes[bytes.size() / 2] ^= 0x01;
             writeFile(props_, bytes);
         },
         "bundle props failed its hash check"},
        {"truncated",
         [this] {
             const std::string bytes = readFile(props_);
             server_->truncate(propsUrl_, bytes, bytes.size() / 2);
         },
         "cannot download bundle props"},
        {"server error",
         [this] {
             server_->onGet(propsUrl_, Reply{500, "down"});
         },
         "cannot download bundle props"},
    };
    const std::string published = readFile(props_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server drops the truncated or failing answer set up by the case before.
        serve();
        c.breakIt();
        auto& system = initialized(remoteOnly());
        auto download = updateAndDownload(system);
        EXPECT_EQ(download->status(), Status::Failed);
        EXPECT_NE(system.catalogUpdateFailure().find("catalog main keeps its previous version"),
                  std::string::npos)
            << system.catalogUpdateFailure();
        EXPECT_NE(system.catalogUpdateFailure().find(c.reason), std::string::npos)
            << system.catalogUpdateFailure();
        EXPECT_EQ(crateTag(system), "Untagged");  // the old bundle serves the game
        EXPECT_EQ(readFile(cachedCatalog()), oldCatalog_);

        // Each start on the old content tries the update again.
        auto& again = initialized(remoteOnly());
        EXPECT_EQ(crateTag(again), "Untagged");
        // The server's catalog still differs from the one in force, so the check must list "main"
        // again.
        auto check = again.checkForCatalogUpdates();
        ASSERT_TRUE(finish(check));
        EXPECT_EQ(check->result(), std::optional(std::vector<std::string>{"main"}));
        // Puts back the bundle that the "wrong hash" case damaged on disk, so the next case starts
        // from good bytes.
        writeFile(props_, published);
    }

    // Once the server is healthy, the next start takes the new content.
    serve();
    auto& healed = initialized(remoteOnly());
    auto download = updateAndDownload(healed);
    EXPECT_EQ(download->status(), Status::Succeeded) << download->error();
    EXPECT_EQ(healed.catalogUpdateFailure(), "");
    EXPECT_EQ(crateTag(healed), "New");
    EXPECT_NE(readFile(cachedCatalog()), oldCatalog_);
}

TEST_F(CatalogUpdateTest, ACatalogWhoseBundlesAreAllHereIsAppliedByTheUpdateItself) {
    // The server goes back to the content the cache already holds.
    project_.set("props/templates/Crate.json",
                 R"({"name": "Crate", "children": [{"name": "Lid"}]})");
    // Crate gets the same JSON as in the first publish, so the bundles have the hashes of those
    // already cached. The empty catalog written next makes the app look out of date although no
    // bundle is missing.
    publish(remote_.path());
    writeFile(cacheFolder() / "catalogs" / "catalog_main.json",
              R"({"format": 1, "id": "main", "bundles": {}, "assets": {}})");
    auto& system = initialized(remoteOnly());
    EXPECT_TRUE(system.resourceLocators()[0].keys.empty());
    const auto updated = updateCatalogs(system);
    EXPECT_EQ(system.resourceLocators()[0].keys, updated[0].keys);
    EXPECT_EQ(readFile(cachedCatalog()), oldCatalog_);
    EXPECT_EQ(crateTag(system), "Untagged");
    // The server has run since the constructor, whose update fetched one bundle for each of the
    // four groups; a fifth request would mean this update downloaded something it already had.
    EXPECT_EQ(bundleRequests(), 4u);  // only the first start's
}

}  // namespace
}  // namespace tavrin::test
