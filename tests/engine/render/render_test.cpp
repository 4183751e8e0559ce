/*
 * Checks textures, sprite atlases and sprite bounds, and how sprite and texture fields pass
 * through scene data, without drawing anything. Most atlas tests start from one small atlas, whose
 * address and sprite names are what scene data refers to. The field tests instantiate objects from
 * JSON, compare the resulting pointers with the atlas's own, and write or clone the objects to see
 * that the reference survives. Those references resolve only while an atlas with that address is
 * alive, so the fixture holds one throughout.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/render/material.h"
#include "engine/render/render.h"
#include "engine/scene/scene.h"
#include "engine/scene/serialization.h"
#include "engine/testing/harness.h"
#include "engine/ui/ui.h"
#include "tests/engine/content/test_files.h"

namespace tavrin {
namespace {

using nlohmann::json;

// Three sprites on two pages: star and moon are the left and right halves of an 8 x 4 page, and
// dot fills a 2 x 2 page of its own. The shared page lets tests tell per-sprite from per-texture
// behaviour. Each sprite carries the atlas address, which is what a written reference needs. The
// caller must keep the result alive for lookups by address to find it.
std::shared_ptr<SpriteAtlas> iconAtlas(const std::string& address = "ui/icons") {
    auto page = Texture::fromEncoded("page0.png", test::makePng(8, 4));
    auto star = std::make_shared<Sprite>(Sprite{"star", address, page, {0, 0, 4, 4}});
    auto moon = std::make_shared<Sprite>(Sprite{"moon", address, page, {4, 0, 4, 4}});
    auto other = Texture::fromEncoded("page1.png", test::makePng(2, 2));
    auto dot = std::make_shared<Sprite>(Sprite{"dot", address, other, {0, 0, 2, 2}});
    return SpriteAtlas::create(address, {star, moon, dot});
}

TEST(Texture, ReadsItsSizeAtOnceAndDecodesPixelsOnDemand) {
    auto texture = Texture::fromEncoded("page", test::makePng(3, 2));
    EXPECT_EQ(texture->width(), 3);
    EXPECT_EQ(texture->height(), 2);
    EXPECT_FALSE(texture->pixelsLoaded());

    const auto& pixels = texture->pixels();
    // Four bytes a pixel, row after row: pixel (2, 1) of a 3-wide image is number 1 * 3 + 2 = 5
    // and starts at byte 20.
    ASSERT_EQ(pixels.size(), 3u * 2 * 4);
    // Pixel (x=2, y=1): red = x, green = y, opaque.
    EXPECT_EQ(pixels[(1 * 3 + 2) * 4 + 0], 2);
    EXPECT_EQ(pixels[(1 * 3 + 2) * 4 + 1], 1);
    EXPECT_EQ(pixels[(1 * 3 + 2) * 4 + 3], 255);

    texture->unload();
    EXPECT_FALSE(texture->pixelsLoaded());
    EXPECT_EQ(texture->width(), 3);
    EXPECT_EQ(texture->pixels().size(), 3u * 2 * 4);  // decoded again
}

// Unloading may drop only what can be decoded again. Pixels made in code have no encoded source,
// and after an edit the encoded bytes no longer match, so both must stay loaded.
TEST(Texture, UnloadingKeepsPixelsThatAreTheOnlyCopy) {
    struct Case {
        const char* name;
        std::shared_ptr<Texture> texture;
        bool edit;
    };
    const Case cases[] = {
        {"made from pixels", Texture::fromPixels("made", 2, 2, std::vector<std::uint8_t>(16, 7)),
         false},
        {"an encoded image edited", Texture::fromEncoded("edited", test::makePng(2, 2)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.edit) c.texture->editPixels()[0] = 99;
        // A copy, not a reference, so the comparison below is against the old contents. The
        // revision is likewise read after the edit, so any change in it would come from unload().
        const std::vector<std::uint8_t> before = c.texture->pixels();
        const auto revision = c.texture->revision();
        c.texture->unload();
        EXPECT_TRUE(c.texture->pixelsLoaded());
        EXPECT_EQ(c.texture->pixels(), before);
        EXPECT_EQ(c.texture->revision(), revision);
    }
}

TEST(Texture, RejectsBytesThatAreNoImage) {
    EXPECT_THROW(Texture::fromEncoded("empty", ""), RenderError);
    EXPECT_THROW(Texture::fromEncoded("text", "hello, world"), RenderError);
    const std::string png = test::makePng(4, 4);
    // Creation reads just the size, so it must succeed here; the missing 20 bytes come to light
    // when the pixels are decoded.
    auto cut = Texture::fromEncoded("cut", png.substr(0, png.size() - 20));  // header intact
    EXPECT_THROW(cut->pixels(), RenderError);
}

TEST(SpriteAtlas, FindsSpritesByNameAndListsDistinctTextures) {
    auto atlas = iconAtlas();
    ASSERT_TRUE(atlas->getSprite("moon"));
    EXPECT_EQ(atlas->getSprite("moon")->rect, (Rect{4, 0, 4, 4}));
    EXPECT_EQ(atlas->getSprite("sun"), nullptr);
    EXPECT_EQ(atlas->getSprite(""), nullptr);
    EXPECT_EQ(atlas->sprites().size(), 3u);
    // Each page is listed once, in the order the sprites first use it.
    const auto textures = atlas->textures();
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_EQ(textures[0]->name(), "page0.png");
    EXPECT_EQ(textures[1]->name(), "page1.png");

    // Decoding first gives unload() something to release; otherwise the check below would pass
    // without it.
    atlas->getSprite("star")->texture->pixels();
    atlas->getSprite("star")->unload();
    EXPECT_FALSE(atlas->getSprite("moon")->texture->pixelsLoaded());  // the same texture
}

// Two atlases share an address but hold separate Sprite objects, so comparing pointers shows which
// one answered. When the newer one goes out of scope the lookup must fall back to the older, which
// means the lookup cannot be keeping atlases alive itself.
TEST(SpriteAtlas, SpriteReferencesResolveAgainstTheNewestLiveAtlas) {
    auto older = iconAtlas();
    {
        auto newer = iconAtlas();
        EXPECT_EQ(SpriteAtlas::findSprite("ui/icons", "star"), newer->getSprite("star"));
    }
    EXPECT_EQ(SpriteAtlas::findSprite("ui/icons", "star"), older->getSprite("star"));
    EXPECT_EQ(SpriteAtlas::findSprite("ui/icons", "sun"), nullptr);
    EXPECT_EQ(SpriteAtlas::findSprite("ui/other", "star"), nullptr);
}

// The registry is declared before the harness, which takes its address, and so also outlives it.
// The types are registered in the constructor body, after the harness is built but before a test
// instantiates anything. The atlas is held so that references to ui/icons resolve.
class SpriteFieldTest : public ::testing::Test {
protected:
    SpriteFieldTest() {
        registerRenderTypes(registry_);
        registerUiTypes(registry_);
    }
    ComponentRegistry registry_;
    test::Harness harness_{&registry_};
    std::shared_ptr<SpriteAtlas> atlas_ = iconAtlas();
};

TEST_F(SpriteFieldTest, TemplatesNameSpritesThatReadWriteAndCloneAsTheSameSprite) {
    const json data = {
        {"name", "Badge"},
        {"components",
         {{{"type", "SpriteRenderer"},
           {"fields",
            {{"sprite", {{"atlas", "ui/icons"}, {"sprite", "moon"}}},
             {"color", {1, 0, 0, 0.5}}}}}}},
        {"children",
         {{{"name", "Icon"},
           {"rect", json::object()},
           {"components", {{{"type", "Image"}, {"fields", {{"sprite", nullptr}}}}}}}}}};
    GameObject& badge = harness_.world().instantiate(data);
    auto* renderer = badge.getComponent<SpriteRenderer>();
    ASSERT_TRUE(renderer);
    // Pointer equality: reading must give the atlas's own sprite, not an equal copy.
    EXPECT_EQ(renderer->sprite, atlas_->getSprite("moon"));
    EXPECT_EQ(renderer->color, (Color{1, 0, 0, 0.5f}));
    auto* icon = badge.transform().find("Icon")->gameObject().getComponent<Image>();
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->sprite, nullptr);

    // The sprite must be written as the same atlas and name pair it was read from, so that saved
    // data can be read again.
    const json written = writeObject(badge);
    EXPECT_EQ(written["components"][0]["fields"]["sprite"],
              data["components"][0]["fields"]["sprite"]);
    GameObject& copy = harness_.world().clone(badge);
    EXPECT_EQ(copy.getComponent<SpriteRenderer>()->sprite, atlas_->getSprite("moon"));
    // An explicit null sprite is a valid value, so reading the icon must not warn either.
    EXPECT_TRUE(harness_.messagesOf(log::Kind::Warning).empty());
}

// An unknown sprite name is tolerated: the object is still created, with no sprite and exactly one
// warning. Malformed values are treated differently and throw.
TEST_F(SpriteFieldTest, ASpriteNoAtlasHoldsReadsAsNoneWithAWarning) {
    const json data = {{"components",
                        {{{"type", "Image"},
                          {"fields", {{"sprite", {{"atlas", "ui/icons"}, {"sprite", "sun"}}}}}}}}};
    GameObject& object = harness_.world().instantiate(data);
    EXPECT_EQ(object.getComponent<Image>()->sprite, nullptr);
    const auto warnings = harness_.messagesOf(log::Kind::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].condition, "sprite sun of atlas ui/icons is not loaded");

    // A sprite made in code belongs to no atlas, so a file cannot name it.
    object.getComponent<Image>()->sprite = std::make_shared<Sprite>(Sprite{"loose"});
    EXPECT_TRUE(writeObject(object)["components"][0]["fields"]["sprite"].is_null());
}

// A texture has no sprite name of its own, so writing one looks for a sprite that uses it. Moon is
// therefore read but star written: both lie on the first page and star comes first, and reading
// star gives the same texture. Built-in textures are written by their plain name.
TEST_F(SpriteFieldTest, TextureFieldsNameBuiltInTexturesOrTheTextureOfASprite) {
    struct Holder : Component {
        std::shared_ptr<Texture> texture;
    };
    // Registering now still reaches the harness, which was given the address of this registry.
    registry_.add<Holder>("Holder").field("texture", &Holder::texture);
    const struct {
        const char* name;
        json value;
        std::shared_ptr<Texture> want;
        json written;  // the value written back
    } cases[] = {
        {"none", nullptr, nullptr, nullptr},
        {"built-in", "grey", builtinTexture("grey"), "grey"},
        {"a sprite's page",
         {{"atlas", "ui/icons"}, {"sprite", "moon"}},
         atlas_->getSprite("moon")->texture,
         {{"atlas", "ui/icons"}, {"sprite", "star"}}},  // the first sprite on that page
        {"a sprite's other page",
         {{"atlas", "ui/icons"}, {"sprite", "dot"}},
         atlas_->getSprite("dot")->texture,
         {{"atlas", "ui/icons"}, {"sprite", "dot"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const json data = {
            {"components", {{{"type", "Holder"}, {"fields", {{"texture", c.value}}}}}}};
        GameObject& object = harness_.world().instantiate(data);
        EXPECT_EQ(object.getComponent<Holder>()->texture, c.want);
        EXPECT_EQ(writeObject(object)["components"][0]["fields"]["texture"], c.written);
        EXPECT_EQ(harness_.world().clone(object).getComponent<Holder>()->texture, c.want);
    }
    // A texture made in code has no name a file could use.
    GameObject& loose = harness_.world().instantiate(
        {{"components", {{{"type", "Holder"}, {"fields", json::object()}}}}});
    loose.getComponent<Holder>()->texture = Texture::fromPixels("loose", 1, 1, {1, 2, 3, 4});
    EXPECT_TRUE(writeObject(loose)["components"][0]["fields"]["texture"].is_null());
    // An unknown built-in name and a value of the wrong type both throw, unlike an unknown sprite
    // name, which gives a warning.
    for (const json& bad : {json("purple"), json(3)}) {
        SCOPED_TRACE(bad.dump());
        EXPECT_THROW(harness_.world().instantiate(
                         {{"components", {{{"type", "Holder"}, {"fields", {{"texture", bad}}}}}}}),
                     SceneError);
    }
}

// A plain string, a missing sprite name, an atlas that is no string and an array each have the
// wrong form, so they must fail rather than read as no sprite.
TEST_F(SpriteFieldTest, MalformedSpriteValuesAreSceneErrors) {
    const json values[] = {
        "ui/icons/star", {{"atlas", "ui/icons"}}, {{"atlas", 1}, {"sprite", "x"}}, json::array()};
    // Taken before the failures, to show that no half-built object stays in the world once the
    // step has released them.
    const std::size_t before = harness_.world().objectCount();
    for (const json& value : values) {
        const json data = {{"components", {{{"type", "Image"}, {"fields", {{"sprite", value}}}}}}};
        EXPECT_THROW(harness_.world().instantiate(data), SceneError) << value.dump();
    }
    harness_.step();  // releases what the failed reads left destroyed
    EXPECT_EQ(harness_.world().objectCount(), before);
}

TEST(SpriteRenderer, BoundsFollowThePivotFlipsAndTheWholeTransform) {
    test::Harness harness;
    GameObject& parent = harness.world().createObject("Parent");
    parent.transform().setLocalScale({2, 2, 1});
    GameObject& object = harness.world().createObject("Sprite");
    // With false the child keeps its local values, so it sits at the parent's origin and takes on
    // the scale of 2. The parent moves only afterwards, so the bounds must follow its current
    // position.
    object.transform().setParent(&parent.transform(), false);
    object.transform().setLocalEulerAngles({0, 0, 90});
    parent.transform().setPosition({10, 5, 3});
    auto& renderer = object.addComponent<SpriteRenderer>();
    // Without a sprite the bounds shrink to a point at the object's position.
    EXPECT_EQ(renderer.bounds(), (Bounds{{10, 5, 3}, {0, 0, 0}})) << "no sprite";

    // 4 x 2 units with the pivot a quarter in: locally x -1..3, y -1..1.
    renderer.sprite =
        std::make_shared<Sprite>(Sprite{"s", "", nullptr, {0, 0, 40, 20}, {0.25f, 0.5f}, 10.0f});
    struct Case {
        bool flipX;
        Vector3 min, max;
    };
    // Scaled by 2 and turned a quarter: local (x, y) lands at (-2y, 2x) from the parent.
    const Case cases[] = {{false, {8, 3, 3}, {12, 11, 3}}, {true, {8, -1, 3}, {12, 7, 3}}};
    // Unflipped, local x -1..3 becomes world y 5 - 2 to 5 + 6, or 3..11, and local y -1..1 becomes
    // world x 8..12. Flipping mirrors about the pivot, not the middle of the sprite: local x turns
    // into -3..1, so world y is -1..7 while x stays the same. The tolerance absorbs rounding in
    // the rotation.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flipX);
        renderer.flipX = c.flipX;
        const Bounds b = renderer.bounds();
        EXPECT_NEAR(b.min().x, c.min.x, 1e-4f);
        EXPECT_NEAR(b.min().y, c.min.y, 1e-4f);
        EXPECT_NEAR(b.max().x, c.max.x, 1e-4f);
        EXPECT_NEAR(b.max().y, c.max.y, 1e-4f);
        EXPECT_NEAR(b.center.z, 3, 1e-4f);
    }
}

}  // namespace
}  // namespace tavrin
