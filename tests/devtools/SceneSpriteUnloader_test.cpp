#include "devtools/SceneSpriteUnloader.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/render/render.h"
#include "engine/scene/world.h"
#include "engine/testing/harness.h"
#include "tests/app/assembly/GameRegistry.h"
#include "tests/engine/content/test_files.h"

namespace {

using namespace tavrin;

// Atlas "level" holds one texture per sprite, so each use can be told apart:
//   own      a sprite renderer of the scene, on an object destroyed before the unloader
//   image    a UI image of the scene
//   hidden   a sprite renderer on an inactive object of the scene
//   frame    only in a frame list of the scene (a list field)
//   glow     a texture field of the scene (a shader effect's light texture)
//   late     given to a scene object by a script after the scene started
//   shared   the scene and an object that survives scene loads
//   pooled   the scene and an inactive survivor
//   unused   nothing
class SceneSpriteUnloaderTest : public ::testing::Test {
protected:
    SceneSpriteUnloaderTest() {
        std::vector<std::shared_ptr<Sprite>> sprites;
        for (const char* name :
             {"own", "image", "hidden", "frame", "glow", "late", "shared", "pooled", "unused"}) {
            auto texture = Texture::fromEncoded(name, test::makePng(4, 4));
            texture->pixels();  // decoded, as a draw would have
            textures[name] = texture;
            sprites.push_back(
                std::make_shared<Sprite>(Sprite{name, "level", texture, {0, 0, 4, 4}}));
        }
        atlas = SpriteAtlas::create("level", sprites);
    }

    // The scene: its objects in order, the unloader on the last one.
    void loadLevel() {
        world().loadSceneSingle("Level", nlohmann::json::parse(R"({"name": "Level", "objects": [
            {"name": "Own", "components": [
                {"type": "SpriteRenderer", "fields": {"sprite": {"atlas": "level", "sprite": "own"}}},
                {"type": "SpriteRenderer",
                 "fields": {"sprite": {"atlas": "level", "sprite": "shared"}}}]},
            {"name": "Canvas", "rect": {}, "children": [{"name": "Icon", "rect": {}, "components": [
                {"type": "Image", "fields": {"sprite": {"atlas": "level", "sprite": "image"}}},
                {"type": "UIFlowLight",
                 "fields": {"LightTex": {"atlas": "level", "sprite": "glow"}}}]}]},
            {"name": "Hidden", "active": false, "components": [
                {"type": "SpriteRenderer",
                 "fields": {"sprite": {"atlas": "level", "sprite": "hidden"}}}]},
            {"name": "Frames", "components": [{"type": "AnimationTool", "fields": {"SpriteFrames": [
                {"atlas": "level", "sprite": "frame"}, {"atlas": "level", "sprite": "pooled"}]}}]},
            {"name": "Unloader", "components": [{"type": "SceneSpriteUnloader"}]}]})"));
    }
    void addSurvivors() {
        GameObject& keeper = world().createObject("Keeper");
        keeper.addComponent<SpriteRenderer>().sprite = atlas->getSprite("shared");
        world().dontDestroyOnLoad(keeper);
        GameObject& pool = world().createObject("pool");
        world().dontDestroyOnLoad(pool);
        pool.setActive(false);
        pool.addComponent<SpriteRenderer>().sprite = atlas->getSprite("pooled");
    }

    World& world() { return h.world(); }

    std::map<std::string, std::shared_ptr<Texture>> textures;
    std::shared_ptr<SpriteAtlas> atlas;
    test::Harness h{&test::gameRegistry()};
};

TEST_F(SceneSpriteUnloaderTest, LeavingTheSceneUnloadsExactlyTheTexturesOnlyItUsed) {
    addSurvivors();
    loadLevel();
    h.step();
    world().loadSceneSingle("Next", {{"name", "Next"}, {"objects", nlohmann::json::array()}});
    const std::map<std::string, bool> unloaded = {
        {"own", true},  {"image", true},   {"hidden", true},  {"frame", true},
        {"glow", true}, {"shared", false}, {"pooled", false}, {"unused", false},
    };
    for (const auto& [name, expected] : unloaded) {
        SCOPED_TRACE(name);
        EXPECT_EQ(!textures[name]->pixelsLoaded(), expected);
    }
    for (const auto& [name, texture] : textures) {
        SCOPED_TRACE(name);
        EXPECT_EQ(texture->pixels().size(), 4u * 4 * 4) << "decodes again on next use";
    }
}

TEST_F(SceneSpriteUnloaderTest, DestroyedOnItsOwnItSparesWhatItsSceneStillShowsElsewhere) {
    addSurvivors();
    loadLevel();
    h.step();
    auto* unloader = world().find("Unloader")->getComponent<SceneSpriteUnloader>();
    // Its own scene is still loaded: everything the scene names but the survivors' goes.
    EXPECT_EQ(unloader->UnloadSceneSprites(), 5u);
    EXPECT_FALSE(textures["own"]->pixelsLoaded());
    EXPECT_TRUE(textures["shared"]->pixelsLoaded());
    EXPECT_TRUE(textures["pooled"]->pixelsLoaded());
    EXPECT_TRUE(textures["unused"]->pixelsLoaded());
}

TEST_F(SceneSpriteUnloaderTest, ASpriteMadeByTheSceneAfterItsStartIsSeenWhenStillThere) {
    loadLevel();
    h.step();
    // Given to the unloader's own object, which is still there when it goes.
    world().find("Unloader")->addComponent<SpriteRenderer>().sprite = atlas->getSprite("late");
    world().find("Unloader")->destroy();
    EXPECT_FALSE(textures["late"]->pixelsLoaded());
    EXPECT_FALSE(textures["shared"]->pixelsLoaded()) << "no survivor shows it here";
}

}  // namespace
