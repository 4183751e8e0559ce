#include <gtest/gtest.h>

#include <stdexcept>

#include "app/Utils.h"
#include "tests/update/PackTestSupport.h"

namespace tavrin {
namespace {

TEST(UtilsMd5Test, KnownDigests) {
    struct Case {
        std::string content;
        const char* md5;
    };
    const std::vector<Case> cases = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        // Longer than one read chunk.
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
    };
    packtest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.md5);
        packtest::writeFile(dir / "file", c.content);
        EXPECT_EQ(Utils::GetFileMd5(dir / "file"), c.md5);
    }
}

TEST(UtilsMd5Test, UnreadableFileIsError) {
    packtest::TempDir dir;
    EXPECT_THROW(Utils::GetFileMd5(dir / "missing"), std::runtime_error);
    EXPECT_THROW(Utils::GetFileMd5(dir.path()), std::runtime_error);
}

}  // namespace
}  // namespace tavrin
