#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/scene/serialization.h"
#include "engine/skeletal/renderers.h"
#include "engine/testing/harness.h"
#include "tests/engine/skeletal/skeletal_fixture.h"

namespace tavrin::skeletal {
namespace {

using nlohmann::json;

class RenderersTest : public ::testing::Test {
protected:
    RenderersTest() : data_(test::chainData()) {
        registerSkeletalTypes(registry_);
        harness_ = std::make_unique<test::Harness>(&registry_);
    }

    // A template holding one renderer of `type` with these fields.
    GameObject& make(const std::string& type, json fields, bool ui = false) {
        json object = {{"name", "Guest"},
                       {"components", json::array({{{"type", type}, {"fields", fields}}})}};
        if (ui) object["rect"] = {{"sizeDelta", {200, 300}}};
        return harness_->world().instantiate(object);
    }

    ComponentRegistry registry_;
    std::shared_ptr<SkeletonData> data_;
    std::unique_ptr<test::Harness> harness_;
};

TEST_F(RenderersTest, BothAnimateHeadlessFromTheirFields) {
    struct Case {
        const char* type;
        bool ui;
        float unitsPerPixel;
    };
    const Case cases[] = {{"SkeletonRenderer", false, 0.01f}, {"UISkeletonRenderer", true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        GameObject& object = make(c.type,
                                  {{"skeletonData", "test/Chain"},
                                   {"initialSkin", "A"},
                                   {"animationName", "walk"},
                                   {"timeScale", 2}},
                                  c.ui);
        auto* renderer = object.getComponent<SkeletonComponent>();
        ASSERT_TRUE(renderer && renderer->state() && renderer->skeleton());
        EXPECT_EQ(renderer->skeletonData, data_);
        EXPECT_EQ(renderer->skeleton()->slots()[1].attachment()->name, "Body_A");

        harness_->step(16, 1.0f / 60);  // 0.27 s at twice the speed: past walk's half way
        auto entry = renderer->state()->current(0);
        ASSERT_TRUE(entry);
        EXPECT_TRUE(entry->loop());
        EXPECT_NEAR(entry->trackTime(), 16.0f / 30, 1e-4);
        EXPECT_NEAR(renderer->skeleton()->findBone("lower")->pose.rotation, 30 + 50, 1e-4);
        EXPECT_EQ(renderer->skeleton()->slots()[2].attachment(), nullptr);  // head hidden at 0.5

        // What it draws: the shadow's corner at (12, 12) in skeleton space (the root stands at
        // (10, 20), turned and stretched) moved by walk's (4, 0), in the object's units.
        const auto& quads = renderer->quads();
        ASSERT_EQ(quads.size(), 2u);
        EXPECT_EQ(quads.back().slot, 0);  // walk's draw order has turned round
        EXPECT_NEAR(quads.back().positions[0].x, 16 * c.unitsPerPixel, 1e-4);
        EXPECT_NEAR(quads.back().positions[0].y, 12 * c.unitsPerPixel, 1e-4);
        object.transform().setLocalPosition({3, 0, 0});
        EXPECT_NEAR(renderer->quads().back().positions[0].x, 3 + 16 * c.unitsPerPixel, 1e-4);

        const json written = writeObject(object);
        EXPECT_EQ(written["components"][0]["fields"]["skeletonData"], "test/Chain");
        object.destroy();
    }
}

TEST_F(RenderersTest, TheUiGraphicTintsAndFadesAndCatchesNoPointer) {
    GameObject& object = make("UISkeletonRenderer",
                              {{"skeletonData", "test/Chain"}, {"color", {1, 0.5, 1, 1}}}, true);
    auto* graphic = object.getComponent<UISkeletonRenderer>();
    ASSERT_TRUE(graphic);
    EXPECT_FALSE(graphic->raycastTarget);
    graphic->setAlpha(0.25f);
    EXPECT_EQ(graphic->alpha(), 0.25f);
    const auto& quads = graphic->quads();
    ASSERT_EQ(quads.size(), 2u);  // shadow and the default head: no skin, no animation
    EXPECT_EQ(quads[0].color, (Color{1, 0.5f, 1, 0.25f}));
    EXPECT_EQ(graphic->state()->current(0), nullptr);
}

TEST_F(RenderersTest, UnknownDataSkinsAndAnimationsWarnAndLeaveItStill) {
    GameObject& missing = make("SkeletonRenderer", {{"skeletonData", "test/None"}});
    auto* renderer = missing.getComponent<SkeletonRenderer>();
    EXPECT_EQ(renderer->skeleton(), nullptr);
    EXPECT_TRUE(renderer->quads().empty());

    GameObject& odd =
        make("SkeletonRenderer",
             {{"skeletonData", "test/Chain"}, {"initialSkin", "Z"}, {"animationName", "fly"}});
    harness_->step(3);
    auto* still = odd.getComponent<SkeletonRenderer>();
    EXPECT_EQ(still->state()->current(0), nullptr);
    EXPECT_EQ(still->skeleton()->skin(), nullptr);
    const auto warnings = harness_->messagesOf(log::Kind::Warning);
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_NE(warnings[0].condition.find("test/None"), std::string::npos);
    EXPECT_NE(warnings[1].condition.find("no skin named \"Z\""), std::string::npos);
    EXPECT_NE(warnings[2].condition.find("no animation named \"fly\""), std::string::npos);
    EXPECT_TRUE(harness_->messagesOf(log::Kind::Exception).empty());
}

TEST_F(RenderersTest, ADestroyedRendererStopsItsListeners) {
    GameObject& object =
        make("SkeletonRenderer", {{"skeletonData", "test/Chain"}, {"animationName", "idle"}});
    auto* renderer = object.getComponent<SkeletonRenderer>();
    auto completions = std::make_shared<int>(0);
    renderer->state()->addListener([completions](const AnimationEvent& event) {
        if (event.type == EventType::Complete) ++*completions;
    });
    harness_->step(70, 1.0f / 60);
    EXPECT_EQ(*completions, 1);

    object.destroy();
    EXPECT_EQ(completions.use_count(), 1);  // the listener is released at once
    harness_->step(120, 1.0f / 60);
    EXPECT_EQ(*completions, 1);
}

TEST_F(RenderersTest, AListenerMayDestroyOrReinitialiseItsRenderer) {
    GameObject& first =
        make("SkeletonRenderer", {{"skeletonData", "test/Chain"}, {"animationName", "idle"}});
    auto* doomed = first.getComponent<SkeletonRenderer>();
    int heard = 0;
    doomed->state()->addListener([&](const AnimationEvent& event) {
        ++heard;
        if (event.type == EventType::Complete) first.destroy();
    });
    GameObject& second =
        make("SkeletonRenderer", {{"skeletonData", "test/Chain"}, {"animationName", "idle"}});
    auto* renewed = second.getComponent<SkeletonRenderer>();
    renewed->state()->addListener([&](const AnimationEvent& event) {
        if (event.type != EventType::Complete) return;
        renewed->animationName = "walk";
        renewed->initialize();
    });

    harness_->step(90, 1.0f / 60);
    EXPECT_EQ(heard, 3);  // start, blink, complete; then nothing from the destroyed one
    EXPECT_EQ(renewed->state()->current(0)->animation().name, "walk");
    EXPECT_NEAR(renewed->state()->current(0)->trackTime(), 0.5f, 1e-3);
    EXPECT_TRUE(harness_->messagesOf(log::Kind::Exception).empty());
}

}  // namespace
}  // namespace tavrin::skeletal
