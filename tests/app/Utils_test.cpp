/*
 * Checks the file digest against known MD5 values and the conversion from viewport to world
 * coordinates against hand-computed points. Both helpers report unusable input by throwing, not by
 * returning a default.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/Utils.h"
#include "engine/render/camera.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/testing/harness.h"
#include "tests/update/PackTestSupport.h"

namespace tavrin {
namespace {

TEST(UtilsMd5Test, KnownDigests) {
    struct Case {
        std::string content;
        const char* md5;
    };
    // Covers the empty file as well, which has a valid digest of its own and is not an error.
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

// A path that does not exist and a path that is a directory must both throw, so neither can pass
// for an empty file.
TEST(UtilsMd5Test, UnreadableFileIsError) {
    packtest::TempDir dir;
    EXPECT_THROW(Utils::GetFileMd5(dir / "missing"), std::runtime_error);
    EXPECT_THROW(Utils::GetFileMd5(dir.path()), std::runtime_error);
}

}  // namespace
}  // namespace tavrin

TEST(UtilsViewportToWorld, UsesTheMainCameraAtDepthZero) {
    tavrin::test::Harness h;
    // The world has no camera yet, so there is nothing to convert with.
    EXPECT_THROW(tavrin::Utils::ViewportToWorld(0.5f, 0.5f), std::invalid_argument);
    tavrin::GameObject& eye = h.world().createObject("Main Camera");
    eye.setTag("MainCamera");
    eye.transform().setPosition({3, 4, -10});
    auto& camera = eye.addComponent<tavrin::Camera>();
    camera.orthographic = true;
    camera.orthographicSize = 5;  // 10 units high; the screen's 1080 x 2340 makes it 4.615 wide
    struct Case {
        float x, y;
        tavrin::Vector3 world;
    };
    // The orthographic size is half the height, and the width follows from the aspect ratio: 5 *
    // 1080 / 2340 is about 2.308. Viewport (0, 0) is then the lower left corner, (3 - 2.308, 4 -
    // 5) = (0.692, -1). For (1, 0.75), y is 4 + (0.75 - 0.5) * 10 = 6.5. Depth zero means the
    // camera's own plane, so z stays -10.
    const float halfWidth = 5.0f * 1080 / 2340;
    const Case cases[] = {{0.5f, 0.5f, {3, 4, -10}},
                          {0, 0, {3 - halfWidth, -1, -10}},
                          {1, 0.75f, {3 + halfWidth, 6.5f, -10}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        const tavrin::Vector3 w = tavrin::Utils::ViewportToWorld(c.x, c.y);
        EXPECT_NEAR(w.x, c.world.x, 1e-4f);
        EXPECT_NEAR(w.y, c.world.y, 1e-4f);
        EXPECT_NEAR(w.z, c.world.z, 1e-4f);
    }
}
