#include <chrono>

#include "tests/engine/content/content_fixture.h"

namespace tavrin::test {
namespace {

using content::Status;

class BundleCacheTest : public RemoteContentTest {
protected:
    // A start that takes the server's content, downloading what it lacks.
    content::ContentSystem& update(content::Settings s) {
        auto& system = initialized(std::move(s));
        auto download = updateAndDownload(system);
        EXPECT_EQ(download->status(), Status::Succeeded) << download->error();
        return system;
    }

    // Marks a cached bundle as last used `hoursAgo` hours ago.
    static void lastUsed(const fs::path& bundle, int hoursAgo) {
        fs::last_write_time(bundle,
                            fs::file_time_type::clock::now() - std::chrono::hours(hoursAgo));
    }
};

TEST_F(BundleCacheTest, BundlesNoCatalogListsLeaveTheCacheOnceAnUpdateIsAppliedUnlessInUse) {
    auto& system = update(remoteOnly());
    const fs::path sound = cachedBundle("sound"), oldProps = cachedBundle("props");
    auto click = system.loadAudioClip("click");
    ASSERT_TRUE(finish(click));
    const fs::path strayPart =
        cacheFolder() / "bundles" / "gone" / (std::string(64, 'a') + ".bundle.download.part");
    writeFile(strayPart, "partial");

    // The sound group leaves the project while its clip is loaded.
    project_.remove("sound");
    publish(remote_.path());
    auto download = updateAndDownload(system);
    ASSERT_EQ(download->status(), Status::Succeeded) << download->error();
    EXPECT_TRUE(fs::exists(sound));
    EXPECT_FALSE(fs::exists(strayPart.parent_path()));

    // Released and unloaded, it goes with the next applied update, as does the replaced props.
    system.release(click);
    system.unloadUnusedAssets();
    project_.set("props/templates/Crate.json", R"({"name": "Crate", "layer": 4})");
    publish(remote_.path());
    ASSERT_EQ(updateAndDownload(system)->status(), Status::Succeeded);
    EXPECT_FALSE(fs::exists(sound.parent_path()));
    EXPECT_FALSE(fs::exists(oldProps));
    EXPECT_EQ(cachedFiles(cacheFolder()),
              (std::vector<std::string>{"props/" + cachedBundle("props").filename().string(),
                                        "scenes/" + cachedBundle("scenes").filename().string(),
                                        "ui/" + cachedBundle("ui").filename().string()}));
}

TEST_F(BundleCacheTest, TheBudgetEvictsTheBundlesUsedLongestAgoButNeverOneInUse) {
    std::uint64_t firstTotal = 0;
    for (const char* group : {"props", "scenes", "sound", "ui"})
        firstTotal += fs::file_size(bundleFile(remote_.path(), group));
    content::Settings s = remoteOnly();
    s.cacheBudget = firstTotal;  // the first content fits exactly
    auto& system = update(s);
    EXPECT_EQ(cachedFiles(cacheFolder()).size(), 4u);

    auto button = system.loadTemplate("ui/Button");  // keeps the ui bundle in use
    ASSERT_TRUE(finish(button));
    const fs::path ui = cachedBundle("ui"), sound = cachedBundle("sound"),
                   scenes = cachedBundle("scenes");
    lastUsed(ui, 4);
    lastUsed(cachedBundle("props"), 3);
    lastUsed(sound, 2);
    lastUsed(scenes, 1);

    // A larger props bundle takes the cache over its budget.
    project_.set("props/templates/Crate.json",
                 R"({"name": "Crate", "tag": ")" + std::string(200, 'x') + R"("})");
    publish(remote_.path());
    ASSERT_EQ(updateAndDownload(system)->status(), Status::Succeeded);
    EXPECT_TRUE(fs::exists(ui));
    EXPECT_FALSE(fs::exists(sound));
    EXPECT_TRUE(fs::exists(scenes));
    EXPECT_TRUE(fs::exists(cachedBundle("props")));

    // An evicted bundle is downloaded again when it is needed.
    const std::size_t before = bundleRequests();
    auto click = system.loadAudioClip("click");
    ASSERT_TRUE(finish(click));
    EXPECT_EQ(click->status(), Status::Succeeded) << click->error();
    EXPECT_EQ(bundleRequests(), before + 1);
}

}  // namespace
}  // namespace tavrin::test
