/*
 * Runs the content system against a loopback server through first download, update, restart and
 * failure. The usual path is to check for catalog updates, update the catalogs, then download the
 * bundles behind the listed keys; the new catalog takes effect once those bundles are in the
 * cache. The tests change files in the published folder or swap the server between these steps,
 * then look at the operation's status, the cache folder, the log and the server's request count.
 * Restarts keep the cache folder, so state carries over from one system to the next within a test.
 */
#include <nlohmann/json.hpp>

#include "engine/content/hash.h"
#include "engine/scene/scene.h"
#include "tests/engine/content/content_fixture.h"

namespace tavrin::test {
namespace {

using content::Status;

TEST_F(RemoteContentTest, AnAppWithoutContentDownloadsItAllWithProgress) {
    // A large clip so that the transfer spans several frames.
    project_.set("sound/audio/music.wav",
                 makeWav({.channels = 2, .rate = 44100, .frames = 400000}));
    // The fixture has already published once without the music, so the project is published again
    // before the app first asks for the catalog.
    publish(remote_.path());

    // With no shipped and no cached catalog, initialization still succeeds and "main" exists with
    // no keys.
    auto& system = initialized(remoteOnly());
    ASSERT_EQ(system.resourceLocators().size(), 1u);
    EXPECT_TRUE(system.resourceLocators()[0].keys.empty());

    const auto updated = updateCatalogs(system);
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(updated[0].id, "main");
    // Five addresses come from the sample project (ui/icons, ui/Button, Crate, Main.lumo and
    // click), and music is the sixth.
    EXPECT_EQ(updated[0].keys.size(), 6u);
    // The new catalog takes effect once its bundles are here.
    EXPECT_TRUE(system.resourceLocators()[0].keys.empty());

    auto download = system.downloadDependencies(allKeys(updated));
    // Frames are stepped by hand instead of through finish(), to record the progress after each
    // one. The sorted check below allows equal neighbours but no step back.
    std::vector<float> seen{download->percentComplete()};
    for (int frame = 0; frame < 5000 && !download->isDone(); ++frame) {
        harness().step();
        seen.push_back(download->percentComplete());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(download->isDone());
    EXPECT_EQ(download->status(), Status::Succeeded) << download->error();
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 1.0f);
    // There are six assets but four bundles: music shares the sound group's bundle with click, so
    // it adds no request.
    EXPECT_EQ(bundleRequests(), 4u);
    EXPECT_EQ(system.resourceLocators()[0].keys, updated[0].keys);
    EXPECT_EQ(system.catalogUpdateFailure(), "");

    const auto cached = cachedFiles(cacheFolder());
    ASSERT_EQ(cached.size(), 4u);
    // A leftover ".part" file would show up here, as cachedFiles() lists every file whatever its
    // extension.
    for (const std::string& file : cached) EXPECT_TRUE(file.ends_with(".bundle")) << file;

    // Loads now come from the cache, not the server.
    auto button = system.loadTemplate("ui/Button");
    auto music = system.loadAudioClip("music");
    ASSERT_TRUE(finish(button) && finish(music));
    EXPECT_EQ(button->status(), Status::Succeeded) << button->error();
    EXPECT_EQ(music->status(), Status::Succeeded) << music->error();
    EXPECT_NEAR(music->result()->length(), 400000.0 / 44100, 1e-4);
    EXPECT_EQ(bundleRequests(), 4u);

    // After a restart without the server, the cached catalog and bundles serve the app.
    server_.reset();
    // remoteUrl_ still holds the old address, so the system has a remote configured that no longer
    // answers.
    auto& restarted = initialized(remoteOnly());
    EXPECT_EQ(restarted.resourceLocators()[0].keys.size(), 6u);
    auto scene = restarted.loadScene("Main.lumo");
    ASSERT_TRUE(finish(scene));
    EXPECT_EQ(scene->status(), Status::Succeeded) << scene->error();
}

TEST_F(RemoteContentTest, AnUnchangedCatalogHasNoUpdateAndAChangedOneDownloadsOnlyWhatChanged) {
    publish(app_.path());  // the app ships the same content as the server
    auto& system = initialized(settings());
    auto check = system.checkForCatalogUpdates();
    ASSERT_TRUE(finish(check));
    // An empty list means the check worked and found nothing new; a check that fails gives no list
    // at all.
    EXPECT_EQ(check->result(), std::optional(std::vector<std::string>{}));

    project_.set("props/templates/Crate.json", R"({"name": "Crate", "tag": "Heavy"})");
    publish(remote_.path());
    const auto updated = updateCatalogs(system);
    auto download = system.downloadDependencies(allKeys(updated));
    ASSERT_TRUE(finish(download));
    EXPECT_EQ(download->status(), Status::Succeeded) << download->error();
    // One request for props and one bundle request in total together prove that the other three
    // bundles were taken from what the app ships.
    ASSERT_EQ(
        server_->requestsTo("/content/" + bundleFile(remote_.path(), "props").filename().string())
            .size(),
        1u);
    EXPECT_EQ(bundleRequests(), 1u);

    auto crate = system.loadTemplate("Crate");
    ASSERT_TRUE(finish(crate));
    EXPECT_EQ(crate->result()->data->at("tag"), "Heavy");

    // The next start uses the updated catalog from the cache.
    auto& restarted = initialized(settings());
    auto again = restarted.checkForCatalogUpdates();
    ASSERT_TRUE(finish(again));
    // The app folder still ships the older Crate. An empty list therefore shows that the restart
    // preferred the cached catalog, which matches the server.
    EXPECT_EQ(again->result(), std::optional(std::vector<std::string>{}));
}

TEST_F(RemoteContentTest, ANewVersionOfABundleReplacesTheCachedOne) {
    auto& system = initialized(remoteOnly());
    auto first = system.downloadDependencies(allKeys(updateCatalogs(system)));
    ASSERT_TRUE(finish(first));
    const auto before = cachedFiles(cacheFolder());
    ASSERT_EQ(before.size(), 4u);

    project_.set("props/templates/Crate.json", R"({"name": "Crate", "layer": 2})");
    publish(remote_.path());
    auto second = system.downloadDependencies(allKeys(updateCatalogs(system)));
    ASSERT_TRUE(finish(second));
    EXPECT_EQ(second->status(), Status::Succeeded) << second->error();
    const auto after = cachedFiles(cacheFolder());
    // Still four files: the new props bundle came in and the one it replaced went out.
    ASSERT_EQ(after.size(), 4u);
    std::vector<std::string> changed;
    // Cached files are named by their hash, so an unchanged bundle has the same name in both lists
    // and drops out of the difference. set_difference needs sorted input, which cachedFiles()
    // returns.
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(changed));
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_TRUE(changed[0].starts_with("props/")) << changed[0];
}

TEST_F(RemoteContentTest, ABundleThatFailsItsHashCheckIsRejectedAndNotCached) {
    const fs::path props = bundleFile(remote_.path(), "props");
    std::string bytes = readFile(props);
    bytes[bytes.size() - 2] ^= 0x01;  // same size, other content
    writeFile(props, bytes);

    auto& system = initialized(remoteOnly());
    updateCatalogs(system);
    // Crate needs the props bundle alone, so the counts of one error and one request below belong
    // to that bundle.
    auto download = system.downloadDependencies({"Crate"});
    ASSERT_TRUE(finish(download));
    EXPECT_EQ(download->status(), Status::Failed);
    EXPECT_NE(download->error().find("failed its hash check"), std::string::npos)
        << download->error();
    const auto errors = harness().messagesOf(log::Kind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].condition.find("bundle props failed its hash check"), std::string::npos);
    EXPECT_TRUE(cachedFiles(cacheFolder()).empty());

    // The update was not applied: the app stays on its previous (empty) content.
    EXPECT_NE(system.catalogUpdateFailure().find("bundle props failed its hash check"),
              std::string::npos)
        << system.catalogUpdateFailure();
    // The catalog in force is still the empty one, so Crate is an unknown address and the load
    // must not bring the rejected bundle into the cache.
    auto crate = system.loadTemplate("Crate");
    ASSERT_TRUE(finish(crate));
    EXPECT_EQ(crate->status(), Status::Failed);
    EXPECT_EQ(crate->result(), nullptr);
    EXPECT_TRUE(cachedFiles(cacheFolder()).empty());
    EXPECT_EQ(bundleRequests(), 1u);  // a download from the first byte is not tried again
}

TEST_F(RemoteContentTest, ABundleOfAnotherSizeThanListedIsRejected) {
    const fs::path props = bundleFile(remote_.path(), "props");
    const std::string bytes = readFile(props);
    // One byte short, one byte too long, and 4 MiB too long, so that the excess also spans many
    // reads. The catalog keeps listing the original size and hash.
    const std::string variants[] = {bytes.substr(0, bytes.size() - 1), bytes + "x",
                                    bytes + std::string(4 << 20, 'x')};
    for (const std::string& served : variants) {
        SCOPED_TRACE(served.size());
        writeFile(props, served);
        fs::remove_all(cacheFolder());  // a first start each time
        auto& system = initialized(remoteOnly());
        updateCatalogs(system);
        auto download = system.downloadDependencies({"Crate"});
        ASSERT_TRUE(finish(download));
        EXPECT_EQ(download->status(), Status::Failed);
        // Only the bundle's name is checked, since the reason given may differ between a short and
        // a long answer.
        EXPECT_NE(download->error().find("bundle props"), std::string::npos) << download->error();
        EXPECT_TRUE(cachedFiles(cacheFolder()).empty());
    }
}

TEST_F(RemoteContentTest, ProgressCountsTheBytesReceivedOfAStalledDownload) {
    const fs::path props = bundleFile(remote_.path(), "props");
    const fs::path sound = bundleFile(remote_.path(), "sound");
    const std::string bytes = readFile(sound);
    server_->stall("/content/" + sound.filename().string(), bytes, bytes.size() / 2);

    auto& system = initialized(remoteOnly());
    updateCatalogs(system);
    auto download = system.downloadDependencies({"Crate", "click"});
    // All of props plus half of sound, over the size of both. With 1000 and 8000 bytes this would
    // be (1000 + 4000) / 9000, or about 0.56.
    const float expected =
        (fs::file_size(props) + bytes.size() / 2.0f) / (fs::file_size(props) + bytes.size());
    // The stalled answer keeps the download from finishing, so the loop waits for the expected
    // fraction, with a frame limit in case it is not reached.
    for (int frame = 0; frame < 5000 && download->percentComplete() < expected; ++frame) {
        harness().step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FLOAT_EQ(download->percentComplete(), expected);
    EXPECT_FALSE(download->isDone());

    server_.reset();  // ends the stalled answer
    ASSERT_TRUE(finish(download));
    EXPECT_EQ(download->status(), Status::Failed);
    EXPECT_FLOAT_EQ(download->percentComplete(), expected);  // never goes back
    // The bundle that arrived is stored; the one cut short keeps its part for the next try.
    const fs::path soundPart = cachedBundle("sound").string() + ".download.part";
    EXPECT_EQ(cachedFiles(cacheFolder()),
              (std::vector<std::string>{"props/" + cachedBundle("props").filename().string(),
                                        "sound/" + soundPart.filename().string()}));
    EXPECT_EQ(fs::file_size(soundPart), bytes.size() / 2);
}

TEST_F(RemoteContentTest, ACheckThatCannotReachTheServerYieldsNoList) {
    auto& system = initialized(remoteOnly());
    // remoteUrl_ is set in serve(), which is not called here, so the system still asks at the
    // address of the first server, which this assignment destroys.
    server_ = std::make_unique<HttpTestServer>();  // serves nothing
    auto check = system.checkForCatalogUpdates();
    ASSERT_TRUE(finish(check));
    EXPECT_EQ(check->status(), Status::Failed);
    // No value, rather than an empty list, so that a caller can tell "unknown" from "nothing to
    // update".
    EXPECT_EQ(check->result(), std::nullopt);
    EXPECT_NE(check->error().find("cannot check catalog main"), std::string::npos);
}

TEST_F(RemoteContentTest, ACatalogThatDoesNotMatchItsHashIsNotTaken) {
    // The published hash has the right length but belongs to no catalog here; the catalog file
    // itself is left as published.
    writeFile(remote_.path() / "catalog_main.hash", std::string(64, 'a'));
    auto& system = initialized(remoteOnly());
    // Called directly because the updateCatalogs() helper of the fixture expects the update to
    // succeed.
    auto update = system.updateCatalogs({"main"});
    ASSERT_TRUE(finish(update));
    EXPECT_EQ(update->status(), Status::Failed);
    EXPECT_NE(update->error().find("does not match its published hash"), std::string::npos);
    EXPECT_TRUE(update->result().empty());
    EXPECT_TRUE(system.resourceLocators()[0].keys.empty());
    EXPECT_FALSE(fs::exists(cacheFolder() / "catalogs" / "catalog_main.json"));
}

TEST_F(RemoteContentTest, AnUnusableCachedCatalogGivesWayToTheAppsOwn) {
    publish(app_.path());
    // The closing brace is left out, so the file does not parse as JSON.
    writeFile(cacheFolder() / "catalogs" / "catalog_main.json", R"({"format": 1, "id": "main")");
    auto& system = initialized(settings());
    // The five keys are those of the sample project, so they come from the catalog the app ships.
    // The damaged file is deleted, and the fallback logs one warning.
    EXPECT_EQ(system.resourceLocators()[0].keys.size(), 5u);
    EXPECT_FALSE(fs::exists(cacheFolder() / "catalogs" / "catalog_main.json"));
    EXPECT_EQ(harness().messagesOf(log::Kind::Warning).size(), 1u);
}

TEST_F(RemoteContentTest, ACachedBundleDamagedOnDiskIsDroppedAndDownloadedAgain) {
    auto& system = initialized(remoteOnly());
    ASSERT_EQ(updateAndDownload(system)->status(), Status::Succeeded);
    const fs::path cached = cachedBundle("props");
    ASSERT_TRUE(fs::exists(cached));
    std::string bytes = readFile(cached);
    // The size stays the same, so a look at the file's length would not notice the damage.
    bytes[bytes.size() - 1] ^= 0x01;
    writeFile(cached, bytes);

    // The damage comes to light when the bundle is next needed. That load fails and removes the
    // file, and the load after it finds the bundle missing and downloads it again.
    auto broken = system.loadTemplate("Crate");
    ASSERT_TRUE(finish(broken));
    EXPECT_EQ(broken->status(), Status::Failed);
    EXPECT_EQ(harness().messagesOf(log::Kind::Error).size(), 1u);
    EXPECT_FALSE(fs::exists(cached));

    auto crate = system.loadTemplate("Crate");
    ASSERT_TRUE(finish(crate));
    EXPECT_EQ(crate->status(), Status::Succeeded) << crate->error();
    // Compares the cached file with the published one, to show that the second load stored good
    // bytes and did not just succeed.
    EXPECT_EQ(content::sha256HexOfFile(cached),
              content::sha256Hex(readFile(bundleFile(remote_.path(), "props"))));
}

}  // namespace
}  // namespace tavrin::test
