// Replays the fuzzing seed corpus through the index parser: files named valid-* parse and
// every entry reads back; files named bad-* are rejected with PackError.
#include <gtest/gtest.h>

#include "tests/update/PackTestSupport.h"
#include "update/PackUtil.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

TEST(PackCorpusTest, EveryCorpusFileParsesOrIsRejected) {
    const fs::path corpus = fs::path(TAVRIN_SOURCE_DIR) / "tests/update/pack_corpus";
    bool sawValid = false, sawBad = false;
    for (const auto& file : fs::directory_iterator(corpus)) {
        const std::string name = file.path().filename().string();
        SCOPED_TRACE(name);
        const std::string content = packtest::readFile(file.path());
        std::vector<std::uint8_t> bytes(content.begin(), content.end());
        if (name.starts_with("valid-")) {
            sawValid = true;
            const PackIndex index = PackUtil::parseIndex(bytes);
            for (const auto& [entryName, data] : index)
                EXPECT_NO_THROW(PackUtil::ReadEntry(file.path(), data)) << entryName;
        } else {
            ASSERT_TRUE(name.starts_with("bad-"));
            sawBad = true;
            EXPECT_THROW(PackUtil::parseIndex(bytes), PackError);
        }
    }
    EXPECT_TRUE(sawValid);
    EXPECT_TRUE(sawBad);
}

}  // namespace
}  // namespace tavrin
