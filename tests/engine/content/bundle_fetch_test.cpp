#include "tests/engine/content/content_fixture.h"

namespace tavrin::test {
namespace {

using content::Status;

class BundleFetchTest : public RemoteContentTest {
protected:
    BundleFetchTest() {
        props_ = bundleFile(remote_.path(), "props");
        propsUrl_ = "/content/" + props_.filename().string();
        bytes_ = readFile(props_);
        cachedProps_ = cachedBundle("props");
    }

    fs::path part() const { return cachedProps_.string() + ".download.part"; }

    // A first start whose download of the props bundle the server cuts after `offset` bytes.
    void cutAt(std::size_t offset) {
        server_->truncate(propsUrl_, bytes_, offset);
        auto& system = initialized(remoteOnly());
        auto download = updateAndDownload(system);
        ASSERT_EQ(download->status(), Status::Failed);
        EXPECT_NE(download->error().find("cannot download bundle props"), std::string::npos)
            << download->error();
        EXPECT_FALSE(fs::exists(cachedProps_));
        ASSERT_TRUE(fs::exists(part()));
        EXPECT_EQ(fs::file_size(part()), offset);
    }

    // The next start, against `server`: the update downloads again and the bundle loads.
    void restartAndLoad() {
        auto& system = initialized(remoteOnly());
        auto download = updateAndDownload(system);
        ASSERT_EQ(download->status(), Status::Succeeded) << download->error();
        EXPECT_EQ(content::sha256HexOfFile(cachedProps_), content::sha256HexOfFile(props_));
        EXPECT_FALSE(fs::exists(part()));
        auto crate = system.loadTemplate("Crate");
        ASSERT_TRUE(finish(crate));
        EXPECT_EQ(crate->status(), Status::Succeeded) << crate->error();
    }

    fs::path props_, cachedProps_;
    std::string propsUrl_;
    std::string bytes_;
};

TEST_F(BundleFetchTest, ADownloadCutShortResumesWithOneRangeRequestAtTheNextStart) {
    for (const std::size_t offset : {std::size_t{1}, bytes_.size() / 3, bytes_.size() - 1}) {
        SCOPED_TRACE(offset);
        fs::remove_all(cacheFolder());
        serve();
        cutAt(offset);
        serve();  // a healthy server
        restartAndLoad();
        const auto requests = server_->requestsTo(propsUrl_);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].header("Range"), "bytes=" + std::to_string(offset) + "-");
    }
}

TEST_F(BundleFetchTest, AServerThatAnswersARangeWithTheWholeFileStillEndsRight) {
    cutAt(bytes_.size() / 2);
    serve();
    server_->ignoreRanges();
    restartAndLoad();
    const auto requests = server_->requestsTo(propsUrl_);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].header("Range").empty());
}

TEST_F(BundleFetchTest, AContinuedDownloadThatFailsItsHashCheckStartsAgainFromZero) {
    // The kept part does not hold the bundle's first bytes: appending the rest to it gives a
    // file of the right size and the wrong hash.
    cutAt(bytes_.size() / 2);
    std::string stale = readFile(part());
    stale[0] ^= 0x01;
    writeFile(part(), stale);
    serve();
    restartAndLoad();
    const auto requests = server_->requestsTo(propsUrl_);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("Range"), "bytes=" + std::to_string(bytes_.size() / 2) + "-");
    EXPECT_EQ(requests[1].header("Range"), "");
}

}  // namespace
}  // namespace tavrin::test
