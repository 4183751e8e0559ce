/*
 * Drives the game's start-up from a local HTTP server and checks what it stores, requests, logs
 * and reports. PipelineTest publishes a small project into a folder the server hands out; start()
 * launches EntryManager and run() steps frames until it has an outcome. The stages under test are
 * the script pack sync (meta, then pack), the preload script, the version check, and then the
 * content update and completion callback. A test that starts more than once destroys the
 * pipeline's object and steps a frame in between, because the pipeline is a singleton. The last
 * tests call the version parser and the pack store directly.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <fstream>

#include <fmt/format.h>

#include "app/GameConst.h"
#include "app/SingleTon.h"
#include "app/StartScreens.h"
#include "app/Utils.h"
#include "core/EventManager.h"
#include "engine/base/text.h"
#include "engine/content/content.h"
#include "engine/content/publish.h"
#include "engine/storage/digest.h"
#include "engine/storage/storage.h"
#include "lua/LuaManager.h"
#include "tests/app/GameServicesFixture.h"
#include "tests/engine/storage/TestKeys.h"
#include "update/EntryManager.h"
#include "update/PackUtil.h"
#include "update/Paths.h"
#include "update/Publisher.h"

using namespace tavrin;
namespace fs = std::filesystem;

namespace {

using test::writeFile;

// A small game project: a preload script that records which pack it came from, and three
// content groups, each its own catalog.
void writeProject(const fs::path& dir, const std::string& build) {
    // The project's own catalog "a" covers Assets/A alone. The groups under Assets/B and Assets/C
    // reach the server only through publishMoreCatalogs().
    writeFile(dir / "project.json", R"({"channel": "HaoYou", "version": "1.0.0",
        "catalog": "Release", "scriptFolders": ["Assets/Scripts/Lua"], "assets": "Assets/A",
        "catalogId": "a"})");
    // The build name appears in this script and nowhere else, so it is what makes the packs of two
    // builds differ, and the global it sets tells which pack was run.
    writeFile(dir / "Assets/Scripts/Lua/Preload.lua", "preloadedFrom = '" + build + "'\n");
    writeFile(dir / "Assets/A/house/templates/Desk.json", R"({"name": "Desk"})");
    writeFile(dir / "Assets/A/house/scenes/Main.lumo.json",
              R"({"objects": [{"name": "Start", "components": [
                  {"type": "LoadScene", "fields": {"sceneName": "Main.lumo"}}]}]})");
    writeFile(dir / "Assets/B/garden/templates/Flower.json", R"({"name": "Flower"})");
    writeFile(dir / "Assets/C/villa/templates/Pool.json", R"({"name": "Pool"})");
}

// Stands in for the update dialog and counts how often it is asked to show itself.
struct FakePrompt : Component, UpdatePrompt {
    int shown = 0;
    void show() override { ++shown; }
    void UpdateDownload(int, int) override {}
    void Retry() override {}
};

// Keeps the remote folder, the server, the game services and the pipeline of one test together,
// with a record of the progress events and completions.
class PipelineTest : public ::testing::Test {
protected:
    PipelineTest() : services(&server) {
        writeProject(project.path(), "first");
        publish();
        server.serveFolder("/", remote.path());
        // The deployment is static, so the current one is copied and only its content server is
        // pointed at the local one. This has to happen before start().
        Deployment d = Deployment::current();
        d.contentServer = server.baseUrl();
        Deployment::set(d);
        GameConst::Reset();
        services.host.answer("ShowToast");
        // Each payload is copied, so the record stays valid after the event has been handled.
        EventManager::on(GameEvent::Loading, Listener([this](const EventPayload& p) {
                             progress.push_back(*p.object<LoadingData>());
                         }));
    }
    ~PipelineTest() override {
        // Listeners are kept statically, and the Loading one captures this fixture, so they must
        // go before the fixture does.
        EventManager::offAll(GameEvent::Loading);
        EventManager::offAll(GameEvent::GameInit);
        EventManager::offAll(GameEvent::ActiveScene);
        EventManager::offAll(GameEvent::LoadComplete);
    }

    // Publishes the project as it is on disk now. Tests rewrite the project and call this again to
    // put another build on the server.
    void publish() { publishProject({project.path(), remote.path(), 7}, test::gameRegistry()); }
    fs::path remoteFile(const std::string& relative) const {
        return remote.path() / "tavrin" / relative;
    }
    // Publishes the other content groups as catalogs "b" and "c" beside "a".
    void publishMoreCatalogs() {
        const fs::path folder = remoteFile("HaoYou/Release/content");
        content::publishContent(project.path() / "Assets/B", folder, {"b"});
        content::publishContent(project.path() / "Assets/C", folder, {"c"});
    }

    void start(std::vector<std::string> catalogs = {"a"}, Component* prompt = nullptr) {
        content::Settings settings;
        settings.appFolder = appFolder.path();
        settings.catalogIds = std::move(catalogs);
        // A function and not a fixed string: the address, channel and catalog path are read from
        // GameConst when it is called.
        settings.remoteUrl = [] {
            return GameConst::RemoteAddress +
                   contentFolderOf(GameConst::Channel, GameConst::CatalogPath);
        };
        contentSystem = std::make_unique<content::ContentSystem>(settings, services.http);
        contentSystem->attach(services.harness.loop());
        pipeline = SingleTon<EntryManager>::Instance();
        pipeline->Async(
            [this] {
                // Counted before the throw, so a bring-up that fails still shows as one
                // completion.
                ++completions;
                if (completionRaises) throw std::runtime_error("no bring-up today");
            },
            Handle<Component>(prompt));
    }
    // Runs until the pipeline has ended one way or another (a failed version check never
    // ends: then until the requests are over).
    void run() {
        services.stepUntil(
            [this] { return pipeline->outcome() != EntryManager::Outcome::Running; });
        services.settle();
    }
    std::size_t requestsFor(const std::string& file) const {
        std::size_t n = 0;
        // The slash makes the whole file name match, and matching at the end keeps a request for
        // Lua.pack.sig out of the count for Lua.pack. Counts grow over the whole test, so loops
        // compare them with a value taken before the start.
        for (const auto& r : server.requests()) n += r.path.ends_with("/" + file);
        return n;
    }
    std::vector<int> progressOf(Loading stage) const {
        std::vector<int> out;
        for (const auto& p : progress)
            if (p.state == stage) out.push_back(p.progress);
        return out;
    }
    std::string preloadedFrom() {
        // Read from the Lua environment and not from the stored file, so it proves which pack's
        // preload really ran.
        return SingleTon<LuaManager>::Instance()->luaEnv->global<std::string>("preloadedFrom");
    }
    std::string logText() const {
        const std::string path = storage::dataRoot() + "/log.txt";
        return storage::exists(path) ? storage::readAll(path) : "";
    }
    std::string remoteMeta() const {
        // The published meta is the pack's MD5 digest as text, without a byte-order mark.
        return storage::readAll(remoteFile("HaoYou/1.0.0/Release/Lua.meta").string());
    }
    std::string storedMeta() const {
        // The mark is stripped so that the text can be compared with remoteMeta() or a digest.
        return std::string(text::withoutBom(storage::readAll(UpdatePaths::storedMeta())));
    }

    test::TempDir project, remote, appFolder;
    // Member order matters: services takes the server's address and contentSystem uses the
    // services' HTTP client, so each is built after what it needs and destroyed before it.
    test::HttpTestServer server;
    test::GameServices services;
    std::unique_ptr<content::ContentSystem> contentSystem;
    // Not owned here: the component lives in the harness world and ends with its game object.
    EntryManager* pipeline = nullptr;
    std::vector<LoadingData> progress;
    int completions = 0;
    bool completionRaises = false;
};

}  // namespace

TEST_F(PipelineTest, FirstStartDownloadsThePackAndCompletes) {
    start();
    run();
    EXPECT_EQ(pipeline->outcome(), EntryManager::Outcome::Completed);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(requestsFor("Lua.pack"), 1u);
    EXPECT_EQ(preloadedFrom(), "first");
    EXPECT_EQ(storedMeta(), remoteMeta());
    // The stored meta carries a byte-order mark; the pack is the published bytes.
    EXPECT_TRUE(storage::readAll(UpdatePaths::storedMeta()).starts_with(text::kUtf8Bom));
    EXPECT_EQ(Utils::GetFileMd5(UpdatePaths::storedPack()), remoteMeta());
    // CheckingLua is reported when a pack is downloaded; the next test expects none of it when the
    // stored pack is current.
    EXPECT_FALSE(progressOf(Loading::CheckingLua).empty());
    EXPECT_EQ(progressOf(Loading::CheckingVersion).back(), 100);
    EXPECT_NE(logText().find("md5False"), std::string::npos);
}

TEST_F(PipelineTest, EqualMetaMakesNoPackRequest) {
    // Pack and meta are stored just as a finished store leaves them, the mark included. Both must
    // agree with the server for the download to be skipped.
    storage::writeAtomic(UpdatePaths::storedPack(),
                         storage::readAll(remoteFile("HaoYou/1.0.0/Release/Lua.pack").string()));
    storage::writeAtomic(UpdatePaths::storedMeta(), std::string(text::kUtf8Bom) + remoteMeta());
    start();
    run();
    EXPECT_EQ(requestsFor("Lua.pack"), 0u);
    EXPECT_TRUE(progressOf(Loading::CheckingLua).empty());
    EXPECT_FALSE(progressOf(Loading::CheckingUpdate).empty());
    EXPECT_EQ(preloadedFrom(), "first");
    EXPECT_NE(logText().find("lua no change"), std::string::npos);
    EXPECT_EQ(completions, 1);
}

TEST_F(PipelineTest, StoredMetaThatDiffersOrLacksItsPackMeansADownload) {
    struct Case {
        const char* name;
        bool upperCaseMeta;  // the stored text differs only in letter case
        bool removePack;     // the stored meta is current but its pack is gone
    };
    for (const Case c : {Case{"letter case", true, false}, Case{"missing pack", false, true}}) {
        SCOPED_TRACE(c.name);
        std::string meta = remoteMeta();
        // The digests are compared as exact text, so the same digest in capitals counts as another
        // one and leads to a download.
        if (c.upperCaseMeta)
            for (char& ch : meta)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        storage::writeAtomic(UpdatePaths::storedPack(), "stale pack");
        storage::writeAtomic(UpdatePaths::storedMeta(), meta);
        if (c.removePack) fs::remove(UpdatePaths::storedPack());
        const std::size_t before = requestsFor("Lua.pack");
        start();
        run();
        EXPECT_EQ(requestsFor("Lua.pack"), before + 1);
        EXPECT_EQ(Utils::GetFileMd5(UpdatePaths::storedPack()), remoteMeta());
        EXPECT_EQ(pipeline->outcome(), EntryManager::Outcome::Completed);
        pipeline->gameObject().destroy();
        services.harness.step();
    }
}

TEST_F(PipelineTest, VersionCheckPassesEqualAndStopsForNewer) {
    struct Case {
        const char* remoteVersion;
        EntryManager::Outcome outcome;
        int promptShown;
    };
    // Utils::versionToInt reads these as 10000, 912 and 10001, against 10000 for the project's
    // 1.0.0. White space around the text is ignored, and an older remote version passes like an
    // equal one.
    const Case cases[] = {{"1.0.0\n", EntryManager::Outcome::Completed, 0},
                          {" 0.9.12 ", EntryManager::Outcome::Completed, 0},
                          {"1.0.1", EntryManager::Outcome::UpdateRequired, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remoteVersion);
        writeFile(remoteFile("HaoYou/Release/Version.txt"), c.remoteVersion);
        progress.clear();
        completions = 0;
        // A request for this hash is the sign that the content update began, so the count before
        // the start is needed to see whether this case added one.
        const std::size_t catalogChecks = requestsFor("catalog_a.hash");
        auto& prompt = services.harness.world().createObject("Tips").addComponent<FakePrompt>();
        start({"a"}, &prompt);
        run();
        EXPECT_EQ(pipeline->outcome(), c.outcome);
        EXPECT_EQ(prompt.shown, c.promptShown);
        const bool passes = c.outcome == EntryManager::Outcome::Completed;
        EXPECT_EQ(completions, passes ? 1 : 0) << "OnInit runs only when the version passes";
        EXPECT_EQ(requestsFor("catalog_a.hash") > catalogChecks, passes)
            << "no content update after the prompt";
        pipeline->gameObject().destroy();
        services.harness.step();
    }
}

TEST_F(PipelineTest, UnreachableMetaEndsStartUpWithTheToastEvenWithAStoredPack) {
    // A stored pair is no fallback: without an answer for the meta, start-up ends and the old pack
    // is left in place unused.
    storage::writeAtomic(UpdatePaths::storedPack(), "old pack");
    storage::writeAtomic(UpdatePaths::storedMeta(), "old meta");
    fs::remove(remoteFile("HaoYou/1.0.0/Release/Lua.meta"));
    start();
    run();
    EXPECT_EQ(pipeline->outcome(), EntryManager::Outcome::ScriptSyncFailed);
    EXPECT_EQ(completions, 0);
    const auto toasts = services.host.callsTo("ShowToast");
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].args, std::vector<std::string>{"网络不佳，请退出重试"});
    EXPECT_NE(logText().find("Error : check remote md5 failed"), std::string::npos);
    EXPECT_EQ(storage::readAll(UpdatePaths::storedPack()), "old pack");
}

TEST_F(PipelineTest, PackNotMatchingItsDigestIsNotStored) {
    storage::writeAtomic(UpdatePaths::storedPack(), "old pack");
    storage::writeAtomic(UpdatePaths::storedMeta(), "old meta");
    // The server hands out other bytes than the ones the published digest names.
    writeFile(remoteFile("HaoYou/1.0.0/Release/Lua.pack"), "tampered bytes");
    start();
    run();
    EXPECT_EQ(pipeline->outcome(), EntryManager::Outcome::ScriptSyncFailed);
    // Both old files survive, so the digest has to be checked before either of them is replaced.
    EXPECT_EQ(storage::readAll(UpdatePaths::storedPack()), "old pack");
    EXPECT_EQ(storage::readAll(UpdatePaths::storedMeta()), "old meta");
    EXPECT_NE(logText().find("download remote lua failed"), std::string::npos);
    EXPECT_EQ(services.host.callsTo("ShowToast").size(), 1u);
}

TEST_F(PipelineTest, UnreachableVersionFileStopsQuietly) {
    fs::remove(remoteFile("HaoYou/Release/Version.txt"));
    start();
    run();
    EXPECT_EQ(pipeline->outcome(), EntryManager::Outcome::VersionCheckFailed);
    // Thirty more frames give a pipeline that wrongly went on the time to show it. Unlike a failed
    // script sync, this failure shows the player no toast.
    services.harness.step(30);
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(services.host.callsTo("ShowToast").empty());
    EXPECT_NE(logText().find("版本比对失败"), std::string::npos);
    EXPECT_TRUE(progressOf(Loading::LoadingBundle).empty());
    EXPECT_EQ(progressOf(Loading::CheckingVersion).back(), 0) << "no progress after the failure";
}

TEST_F(PipelineTest, AnErrorInThePreloadOrTheBringUpEndsStartUpAndIsReportedOnce) {
    struct Case {
        const char* name;
        bool preloadRaises;  // else the completion callback (the bring-up) raises
        EntryManager::Outcome outcome;
        bool versionChecked;
    };
    const Case cases[] = {
        {"preload", true, EntryManager::Outcome::PreloadFailed, false},
        {"bring-up", false, EntryManager::Outcome::BringUpFailed, true},
    };
    // Set for both cases: when the preload raises, the callback is not reached, so the one error
    // counted is the preload's.
    completionRaises = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(project.path() / "Assets/Scripts/Lua/Preload.lua",
                  c.preloadRaises ? "error('no preload today')\n" : "preloadedFrom = 'ok'\n");
        // The changed script gives a new pack and meta, so the next start downloads and runs it
        // instead of the stored one.
        publish();
        // The harness keeps messages across starts; clearing them lets each case expect exactly
        // one exception.
        services.harness.clearLog();
        const std::size_t versionChecks = requestsFor("Version.txt");
        start();
        run();
        EXPECT_EQ(pipeline->outcome(), c.outcome);
        // The version file is asked for after the preload has run, so a failed preload must leave
        // this count unchanged.
        EXPECT_EQ(requestsFor("Version.txt") > versionChecks, c.versionChecked);
        const auto errors = services.harness.messagesOf(log::Kind::Exception);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(
            errors[0].condition.find(c.preloadRaises ? "no preload today" : "no bring-up today"),
            std::string::npos)
            << errors[0].condition;
        pipeline->gameObject().destroy();
        services.harness.step();
    }
}

TEST_F(PipelineTest, SafeMethodRestartsProgressPerLocatorAndNeverSends100) {
    publishMoreCatalogs();
    GameConst::loadingMethod = LoadingBundleMethod::Safe;
    start({"a", "b", "c"});
    run();
    // Set back before the first assertion, since the method is static and a failing ASSERT leaves
    // the test at once.
    GameConst::loadingMethod = LoadingBundleMethod::Fast;
    EXPECT_EQ(pipeline->outcome(), EntryManager::Outcome::Completed);
    const std::vector<int> values = progressOf(Loading::LoadingBundle);
    ASSERT_FALSE(values.empty());
    // A drop in the values marks the next of the three locators. The upper bounds are then 33, 66
    // and 100 in whole numbers, and the value 100 itself must not be sent.
    int locator = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0 && values[i] < values[i - 1]) ++locator;  // the next locator starts over
        EXPECT_LE(values[i], (locator + 1) * 100 / 3) << "value " << i;
        EXPECT_NE(values[i], 100);
    }
    // Three locators allow two restarts at most.
    EXPECT_LE(locator, 2);
}

TEST_F(PipelineTest, TwoGameInitEventsLoadTheMainSceneOnce) {
    start();
    run();
    ASSERT_EQ(pipeline->outcome(), EntryManager::Outcome::Completed);
    int loadComplete = 0;
    EventManager::on(GameEvent::LoadComplete,
                     Listener([&](const EventPayload&) { ++loadComplete; }));
    // The second event arrives while the first load may still be going on and must not start
    // another one, which would show as a second LoadComplete or a second 100 for the scene.
    EventManager::sendEvent(GameEvent::GameInit);
    EventManager::sendEvent(GameEvent::GameInit);
    services.stepUntil(
        [this] { return services.harness.world().activeScene().name() == "Main.lumo"; });
    EventManager::sendEvent(GameEvent::ActiveScene);
    services.harness.step(3);
    EXPECT_EQ(loadComplete, 1);
    int sceneDone = 0;
    for (const auto& p : progress)
        sceneDone += p.state == Loading::LoadingScene && p.progress == 100;
    EXPECT_EQ(sceneDone, 1);
}

TEST_F(PipelineTest, InterruptedStoreNeverStartsOnAMismatchedPack) {
    // A first start stores the "first" build; then a second build is published and the store
    // of its pack is cut off at many points, as a killed process would leave it.
    start();
    run();
    // Read raw, with the byte-order mark, so that writing them back restores the exact files of
    // the first store.
    const std::string oldPack = storage::readAll(UpdatePaths::storedPack());
    const std::string oldMeta = storage::readAll(UpdatePaths::storedMeta());
    writeProject(project.path(), "second");
    publish();
    const std::string newPack =
        storage::readAll(remoteFile("HaoYou/1.0.0/Release/Lua.pack").string());
    pipeline->gameObject().destroy();
    services.harness.step();

    // The last value is the full size, which selects the other crash state: the whole new pack
    // already in place under the old meta.
    for (std::size_t cut : {std::size_t(0), std::size_t(1), newPack.size() / 3, newPack.size() / 2,
                            newPack.size() - 1, newPack.size()}) {
        SCOPED_TRACE(cut);
        // The crash left the old pair and a partial temporary, or (cut at the end) the new
        // pack renamed into place before its meta.
        storage::writeAtomic(UpdatePaths::storedMeta(), oldMeta);
        storage::writeAtomic(UpdatePaths::storedPack(), cut == newPack.size() ? newPack : oldPack);
        writeFile(UpdatePaths::storedPack() + ".tmp42", newPack.substr(0, cut));
        // The server now offers the second build, so each of these states must end in a whole
        // second pack under its own meta.
        start();
        run();
        EXPECT_EQ(pipeline->outcome(), EntryManager::Outcome::Completed);
        // The index now read is the second build's.
        const FileData preload = PackUtil::GetData("Assets/Scripts/Lua/Preload.lua");
        EXPECT_NE(PackUtil::ReadEntry(UpdatePaths::storedPack(), preload).find("second"),
                  std::string::npos);
        // The stored pack and stored meta must be a pair again, whatever the crash left.
        EXPECT_EQ(Utils::GetFileMd5(UpdatePaths::storedPack()), storedMeta());
        pipeline->gameObject().destroy();
        services.harness.step();
    }
}

TEST_F(PipelineTest, OversizedTextsFailTheirCheck) {
    struct Case {
        const char* file;
        EntryManager::Outcome outcome;
        const char* logLine;
    };
    const Case cases[] = {
        {"HaoYou/1.0.0/Release/Lua.meta", EntryManager::Outcome::ScriptSyncFailed,
         "check remote md5 failed"},
        {"HaoYou/Release/Version.txt", EntryManager::Outcome::VersionCheckFailed, "版本比对失败"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string original = storage::readAll(remoteFile(c.file).string());
        // The real text followed by white space: it would still read as the same text.
        writeFile(remoteFile(c.file), original + std::string(64 * 1024, ' '));
        start();
        run();
        EXPECT_EQ(pipeline->outcome(), c.outcome);
        EXPECT_EQ(completions, 0);
        EXPECT_NE(logText().find(c.logLine), std::string::npos);
        EXPECT_NE(logText().find("the 4096 bytes allowed"), std::string::npos);
        // Put back before the next case: with the meta still oversized, start-up would end at the
        // script sync and not get as far as the version file.
        writeFile(remoteFile(c.file), original);
        pipeline->gameObject().destroy();
        services.harness.step();
    }
}

TEST_F(PipelineTest, InterruptedPackDownloadResumesWithOneRangeRequest) {
    const std::string packPath = "/tavrin/HaoYou/1.0.0/Release/Lua.pack";
    const std::string pack = storage::readAll(remoteFile("HaoYou/1.0.0/Release/Lua.pack").string());
    // The place where an unfinished download is kept between starts.
    const std::string part = UpdatePaths::root() + "/Lua.pack.part";
    struct Case {
        std::size_t cut;
        bool otherPack;  // the kept part is of another build: joined, it fails the digest
    };
    const Case cases[] = {
        {1, false}, {pack.size() / 2, false}, {pack.size() - 1, false}, {pack.size() / 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cut << (c.otherPack ? " other pack" : ""));
        // Without a stored pair the pack has to be fetched, so the kept part comes into use.
        fs::remove(UpdatePaths::storedPack());
        fs::remove(UpdatePaths::storedMeta());
        writeFile(part, c.otherPack ? std::string(c.cut, 'z') : pack.substr(0, c.cut));
        const std::size_t before = server.requestsTo(packPath).size();
        start();
        run();
        EXPECT_EQ(pipeline->outcome(), EntryManager::Outcome::Completed);
        EXPECT_EQ(preloadedFrom(), "first");
        EXPECT_EQ(Utils::GetFileMd5(UpdatePaths::storedPack()), remoteMeta());
        EXPECT_FALSE(fs::exists(part));
        const auto requests = server.requestsTo(packPath);
        // A good part needs one request for the rest. A foreign one needs two: the joined bytes
        // fail the digest, and the pack is then fetched whole. The assertion also guards the
        // indexing below.
        ASSERT_EQ(requests.size(), before + (c.otherPack ? 2 : 1));
        // The range is open-ended and starts at the number of bytes already held: with 1 byte kept
        // it is "bytes=1-".
        EXPECT_EQ(requests[before].header("Range"), "bytes=" + std::to_string(c.cut) + "-");
        // The second attempt asks for the whole file, so nothing of the foreign part can get into
        // it.
        if (c.otherPack) EXPECT_EQ(requests[before + 1].header("Range"), "");
        pipeline->gameObject().destroy();
        services.harness.step();
    }
}

TEST_F(PipelineTest, StoredPackUnderAnotherBuildsMetaIsNeverRun) {
    // A kill between the two renames of a store left the second build's pack under the first
    // build's meta, and the server serves the first build again.
    const std::string firstMeta = remoteMeta();
    writeProject(project.path(), "second");
    publish();
    const std::string secondPack =
        storage::readAll(remoteFile("HaoYou/1.0.0/Release/Lua.pack").string());
    writeProject(project.path(), "first");
    publish();
    // The test rests on this: publishing the same project again gives the same digest, so the
    // stored meta looks current although the pack under it is not.
    ASSERT_EQ(remoteMeta(), firstMeta);
    storage::writeAtomic(UpdatePaths::storedPack(), secondPack);
    storage::writeAtomic(UpdatePaths::storedMeta(), std::string(text::kUtf8Bom) + firstMeta);
    start();
    run();
    EXPECT_EQ(pipeline->outcome(), EntryManager::Outcome::Completed);
    EXPECT_EQ(preloadedFrom(), "first");
    // The metas agree, so the meta alone would have meant no download. The one request shows that
    // the stored pack's own digest is checked as well.
    EXPECT_EQ(requestsFor("Lua.pack"), 1u);
    EXPECT_EQ(Utils::GetFileMd5(UpdatePaths::storedPack()), firstMeta);
}

TEST_F(PipelineTest, DownloadedPackThatDoesNotOpenIsNotStored) {
    start();
    run();
    ASSERT_EQ(pipeline->outcome(), EntryManager::Outcome::Completed);
    const std::string goodPack = storage::readAll(UpdatePaths::storedPack());
    const std::string goodMeta = storage::readAll(UpdatePaths::storedMeta());
    // The length is given because the literal contains zero bytes and would otherwise end at the
    // first one.
    const std::string indexPastItsEnd("\0\xe8\x03\0\0abc", 8);  // an index of 1000 bytes
    const std::pair<const char*, std::string> cases[] = {
        {"index past its end", indexPastItsEnd},
        {"cut in half", goodPack.substr(0, goodPack.size() / 2)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // Each bad pack is published with its own digest as the meta, so only opening it
        // tells it apart.
        writeFile(remoteFile("HaoYou/1.0.0/Release/Lua.pack"), bytes);
        writeFile(remoteFile("HaoYou/1.0.0/Release/Lua.meta"), storage::md5Hex(bytes));
        // The previous pipeline is removed only now, because the first pass still has the one from
        // the good start above.
        pipeline->gameObject().destroy();
        services.harness.step();
        start();
        run();
        EXPECT_EQ(pipeline->outcome(), EntryManager::Outcome::ScriptSyncFailed);
        // The pair of the good start must survive both attempts, so a pack is opened before it
        // replaces the stored one.
        EXPECT_EQ(storage::readAll(UpdatePaths::storedPack()), goodPack);
        EXPECT_EQ(storage::readAll(UpdatePaths::storedMeta()), goodMeta);
        EXPECT_NE(logText().find("download remote lua failed"), std::string::npos);
        EXPECT_NE(logText().find("does not open"), std::string::npos);
        // The refused download must not be left lying under its working name either.
        EXPECT_FALSE(fs::exists(UpdatePaths::root() + "/Lua.pack"));
    }
}

TEST_F(PipelineTest, LeftoversOfInterruptedStoresAreRemovedBeforeTheSync) {
    const std::string root = UpdatePaths::root();
    const std::vector<std::string> leftovers = {root + "/game.dat.tmp1234",
                                                root + "/game.meta.tmp99", root + "/Lua.pack"};
    for (const auto& file : leftovers) writeFile(file, std::string(1000, 'x'));
    // Not named like a leftover of a store, so the clean-up has to leave it alone.
    writeFile(root + "/notes.txt", "kept");
    // The meta's answer notes how many leftovers were still there when the sync asked.
    std::atomic<int> seen{-1};
    const std::string meta = remoteMeta();
    // Replaces the plain file answer for the meta, so the count is taken at the moment of the
    // sync's request and proves the clean-up came before it.
    server.onGet("/tavrin/HaoYou/1.0.0/Release/Lua.meta", [&](const test::RecordedRequest&) {
        int n = 0;
        for (const auto& file : leftovers) n += fs::exists(file);
        seen = n;
        return test::Reply{200, meta};
    });
    start();
    run();
    EXPECT_EQ(pipeline->outcome(), EntryManager::Outcome::Completed);
    EXPECT_EQ(seen, 0);
    for (const auto& file : leftovers) EXPECT_FALSE(fs::exists(file)) << file;
    EXPECT_TRUE(fs::exists(root + "/notes.txt"));
}

TEST_F(PipelineTest, FailedBundleDownloadIsLoggedAndStartUpGoesOn) {
    // The catalog stays on the server and only its bundles go, so the content update finds work to
    // do and then fails to fetch it.
    for (const auto& entry : fs::directory_iterator(remoteFile("HaoYou/Release/content")))
        if (entry.path().extension() == ".bundle") fs::remove(entry.path());
    start();
    run();
    EXPECT_EQ(pipeline->outcome(), EntryManager::Outcome::Completed);
    EXPECT_NE(logText().find("Error : bundle download failed: "), std::string::npos) << logText();
}

TEST_F(PipelineTest, WithAKeySetOnlyAValidlySignedPackIsTaken) {
    const auto keys = test::makeKeyPair(project.path() / "key.pem");
    const auto otherKeys = test::makeKeyPair(project.path() / "other.pem");
    const fs::path signature = remoteFile("HaoYou/1.0.0/Release/Lua.pack.sig");
    // ThenReplaced signs with the right key and then swaps the pack and meta, leaving the
    // signature of the old bytes.
    enum class Signed { No, WithTheKey, WithAnotherKey, ThenReplaced };
    struct Case {
        const char* name;
        bool keySet;
        Signed how;
        EntryManager::Outcome outcome;
    };
    const Case cases[] = {
        {"no key, unsigned", false, Signed::No, EntryManager::Outcome::Completed},
        {"key, signed", true, Signed::WithTheKey, EntryManager::Outcome::Completed},
        {"key, unsigned", true, Signed::No, EntryManager::Outcome::ScriptSyncFailed},
        {"key, signed by another", true, Signed::WithAnotherKey,
         EntryManager::Outcome::ScriptSyncFailed},
        {"key, pack and meta replaced after signing", true, Signed::ThenReplaced,
         EntryManager::Outcome::ScriptSyncFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with nothing stored, so a download is needed and a pack found
        // afterwards must come from this start. An earlier case's signature is removed too.
        fs::remove(UpdatePaths::storedPack());
        fs::remove(UpdatePaths::storedMeta());
        fs::remove(signature);
        writeProject(project.path(), "first");
        PublishSettings settings{project.path(), remote.path(), 7};
        // Publishing without a signing key writes no signature file, which is checked just below.
        if (c.how != Signed::No)
            settings.signingKey =
                c.how == Signed::WithAnotherKey ? otherKeys.privateKeyFile : keys.privateKeyFile;
        const PublishResult published = publishProject(settings, test::gameRegistry());
        EXPECT_EQ(fs::exists(signature), c.how != Signed::No);
        if (c.how == Signed::ThenReplaced) {
            // Another build's pack with its matching meta, under the first build's signature.
            const std::string sig = storage::readAll(signature.string());
            writeProject(project.path(), "second");
            // This publish is unsigned. The first build's signature is then written beside the
            // second build's pack, whose own digest matches its meta, so only the signature check
            // can refuse it.
            publish();
            writeFile(signature, sig);
        }
        // Set before start(), and set in each case, because the static deployment would otherwise
        // keep the key of the case before.
        Deployment d = Deployment::current();
        d.packPublicKey = c.keySet ? keys.publicKeyPem : "";
        Deployment::set(d);
        const std::size_t signatureRequests = requestsFor("Lua.pack.sig");
        start();
        run();
        EXPECT_EQ(pipeline->outcome(), c.outcome);
        // The signature is asked for once when a key is set and not at all without one.
        EXPECT_EQ(requestsFor("Lua.pack.sig"), signatureRequests + (c.keySet ? 1 : 0));
        const bool taken = c.outcome == EntryManager::Outcome::Completed;
        EXPECT_EQ(storage::exists(UpdatePaths::storedPack()), taken);
        if (!taken) EXPECT_NE(logText().find("download remote lua failed"), std::string::npos);
        pipeline->gameObject().destroy();
        services.harness.step();
    }
}

TEST(VersionToInt, ParsesThreeNumbers) {
    // The value is the first number times 10000 plus the second times 100 plus the third, so
    // 1.2.10 gives 10000 + 200 + 10. A third number of 100 carries over, so 1.0.100 equals 1.1.0.
    // Spaces around the numbers and a fourth number are ignored.
    const std::pair<const char*, int> good[] = {
        {"1.0.0", 10000}, {"1.2.10", 10210},        {"2.0.0", 20000},  {"1.0.100", 10100},
        {"1.1.0", 10100}, {" 1 . 2 . 3 \n", 10203}, {"1.2.3.4", 10203}};
    for (const auto& [text, value] : good) EXPECT_EQ(Utils::versionToInt(text), value) << text;
    // Missing, empty, negative or partly numeric parts give no value here, and an exception from
    // versionToInt.
    for (const char* bad : {"", "1.0", "1..0", "a.b.c", "1.0.x", "-1.0.0", "1.0.0x"})
        EXPECT_FALSE(Utils::tryVersionToInt(bad).has_value()) << bad;
    EXPECT_THROW(Utils::versionToInt("1.0"), std::invalid_argument);
}

// A child process stores a new pack and is killed by the kernel the moment a write would take
// a file past `cut` bytes, as a crash at that byte would leave it. Whatever the cut, the
// stored pack is whole and never stands under the meta of another pack. A pack smaller than
// its meta puts the kill between the store's two renames.
TEST(UnZipLua, KilledAtAnyByteNeverLeavesAMismatchedPair) {
    test::Harness h;  // no threads: the child process may run freely after fork
    // The component is made directly in the harness world, because only its store function is
    // called and no start-up runs.
    EntryManager& pipeline = h.world().createObject("Pipeline").addComponent<EntryManager>();
    std::string oldPack(5000, 'o'), largePack;
    // The pattern repeats after 251 bytes, which does not line up with powers of two, so lost or
    // shifted blocks would change the content.
    for (int i = 0; i < 70000; ++i) largePack.push_back(static_cast<char>(i * 131 % 251));
    const std::string tinyPack = "tiny pack";  // 9 bytes; the stored meta takes 35
    const std::string oldMd5 = storage::md5Hex(oldPack);
    struct Case {
        const std::string* newPack;
        std::size_t cut;
    };
    std::vector<Case> cases;
    // The cuts lie at the start, around 4096 bytes, in the middle and one byte short. The last is
    // beyond the pack's size, so that store runs to its end.
    for (std::size_t cut : {std::size_t(0), std::size_t(1), std::size_t(4095), std::size_t(4096),
                            std::size_t(30000), largePack.size() - 1, largePack.size() + 64})
        cases.push_back({&largePack, cut});
    // A limit of 9 lets the pack through and stops the meta at once after that many bytes; 34
    // stops it one byte short, and 35 lets both through.
    for (std::size_t cut : {std::size_t(9), std::size_t(20), std::size_t(34), std::size_t(35)})
        cases.push_back({&tinyPack, cut});

    for (const Case& c : cases) {
        const std::string& newPack = *c.newPack;
        const std::string newMd5 = storage::md5Hex(newPack);
        SCOPED_TRACE(testing::Message() << newPack.size() << " bytes cut at " << c.cut);
        // Stores the old pair again in the parent, which has no size limit, so each case starts
        // from the same files.
        pipeline.unZipLua(oldPack, oldMd5);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The kill is expected, so no core file should be written for it.
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            // The limit holds for each file separately, not for the sum. The kernel lets a file
            // grow up to it and sends SIGXFSZ for a write beyond.
            const rlimit size{c.cut, c.cut};
            ::setrlimit(RLIMIT_FSIZE, &size);
            // The default action ends the process. Had the signal been ignored, the write would
            // merely fail and the store could handle the error.
            std::signal(SIGXFSZ, SIG_DFL);
            // The child leaves through _exit, so it runs none of the parent's destructors or test
            // reporting. Code 2 marks an exception, which the parent counts as a failure.
            try {
                pipeline.unZipLua(newPack, newMd5);
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // Two endings are accepted: killed by the file size signal, or finished with code 0.
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
        EXPECT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0));

        const std::string pack = storage::readAll(UpdatePaths::storedPack());
        // A missing meta reads as empty text and matches neither digest. That state is allowed,
        // since it claims nothing about the pack.
        const std::string meta =
            storage::exists(UpdatePaths::storedMeta())
                ? std::string(text::withoutBom(storage::readAll(UpdatePaths::storedMeta())))
                : "";
        EXPECT_TRUE(pack == oldPack || pack == newPack) << "the stored pack is whole";
        // If the kill falls after the new pack is in place, the old meta may no longer stand
        // there, and the new one may appear only over the new pack.
        if (meta == newMd5) EXPECT_EQ(pack, newPack);
        if (meta == oldMd5) EXPECT_EQ(pack, oldPack);
        // This works both ways: a finished store must show the new meta, and a killed one must
        // not.
        EXPECT_EQ(meta == newMd5, !killed) << "a killed store leaves the new pair unused";
    }
}
