/*
 * Drives a content system that reads published bundles straight from the app folder, and checks
 * what its operations give back. The fixture publishes a sample project and then initializes the
 * system, so a test starts from a known catalog. A test starts an operation, runs it by stepping
 * frames or by waiting on it, and then reads its status, result or error. Several tests follow the
 * hold a handle has on an asset: releasing drops the hold, while the asset goes only when unused
 * assets are unloaded. Scene tests add a second stage, activation, which swaps the world's
 * objects.
 */
#include <nlohmann/json.hpp>

#include "engine/scene/scene.h"
#include "tests/engine/content/content_fixture.h"

namespace tavrin::test {
namespace {

using content::Status;

// Content shipped with the app: everything is read in place, nothing is downloaded.
class LocalContentTest : public ContentTest {
protected:
    // Publishing has to come first: initialization reads the catalog that publishing writes into
    // the app folder.
    LocalContentTest() {
        publish(app_.path());
        system_ = &initialized(settings(false));
    }
    // Not owned here: it points at the object whose reference initialized() returned, so it must
    // not be deleted.
    content::ContentSystem* system_ = nullptr;
};

// The keys come sorted by byte value, so capitals precede small letters: Crate and Main.lumo stand
// before click, and ui/Button before ui/icons.
TEST_F(LocalContentTest, InitializeListsTheShippedCatalog) {
    const auto locators = system_->resourceLocators();
    ASSERT_EQ(locators.size(), 1u);
    EXPECT_EQ(locators[0].id, "main");
    EXPECT_EQ(locators[0].keys,
              (std::vector<std::string>{"Crate", "Main.lumo", "click", "ui/Button", "ui/icons"}));
}

// The three loads are started together and finished afterwards, so the template's dependency and
// the direct atlas load must meet in one shared atlas. That is why the sprite checks can compare
// pointers rather than contents.
TEST_F(LocalContentTest, LoadsTemplateAtlasAndClipByAddress) {
    auto atlas = system_->loadAtlas("ui/icons");
    auto button = system_->loadTemplate("ui/Button");
    auto click = system_->loadAudioClip("click");
    EXPECT_FALSE(atlas->isDone());  // loads run in the frame update
    ASSERT_TRUE(finish(atlas) && finish(button) && finish(click));

    ASSERT_EQ(atlas->status(), Status::Succeeded) << atlas->error();
    auto moon = atlas->result()->getSprite("moon");
    ASSERT_TRUE(moon);
    // The texture is 8 wide, so a rect at x 4 with width 4 is its right half.
    EXPECT_EQ(moon->rect, (Rect{4, 0, 4, 4}));
    EXPECT_EQ(moon->pivot, (Vector2{0, 1}));
    EXPECT_EQ(moon->texture->width(), 8);
    EXPECT_EQ(atlas->result()->getSprite("sun"), nullptr);
    EXPECT_EQ(atlas->percentComplete(), 1.0f);

    ASSERT_EQ(button->status(), Status::Succeeded) << button->error();
    EXPECT_EQ(button->result()->data->at("name"), "Button");
    ASSERT_EQ(button->result()->sprites.size(), 1u);
    EXPECT_EQ(button->result()->sprites[0].componentType, "Image");
    EXPECT_EQ(button->result()->sprites[0].sprite, atlas->result()->getSprite("star"));

    ASSERT_EQ(click->status(), Status::Succeeded) << click->error();
    EXPECT_FLOAT_EQ(click->result()->length(), 0.5f);

    // An instance of the template shows the atlas's own sprite.
    GameObject& instance = world().instantiate(*button->result()->data);
    ASSERT_TRUE(instance.getComponent<Image>());
    EXPECT_EQ(instance.getComponent<Image>()->sprite, atlas->result()->getSprite("star"));
}

// No frame is stepped here: waiting drives the load to its end by itself, whereas the test above
// needs finish() to get there.
TEST_F(LocalContentTest, WaitForCompletionLoadsAtOnce) {
    auto crate = system_->loadTemplate("Crate");
    crate->waitForCompletion();
    ASSERT_EQ(crate->status(), Status::Succeeded) << crate->error();
    EXPECT_EQ(crate->result()->data->at("children").size(), 1u);
}

// A bad request still gives back an operation; the failure arrives through its status and error,
// not as an exception or a null pointer.
TEST_F(LocalContentTest, BadAddressesFailWithAReason) {
    struct Case {
        std::shared_ptr<content::Operation> op;
        std::string reason;
    };
    // One unknown address fails a whole download request, even beside a known one like Crate.
    const Case cases[] = {
        {system_->loadTemplate("Nowhere"), "no asset has the address Nowhere"},
        {system_->loadTemplate("click"), "click is an audio clip, not a template"},
        {system_->loadAtlas("ui/Button"), "ui/Button is a template, not an atlas"},
        {system_->loadAudioClip(""), "no asset has the address "},
        {system_->downloadDependencies({"Crate", "Nowhere"}), "no asset has the address Nowhere"},
    };
    for (const Case& c : cases) {
        // finish() must hold for failures too: it tells that an operation ended, not how.
        ASSERT_TRUE(finish(c.op));
        EXPECT_EQ(c.op->status(), Status::Failed);
        EXPECT_EQ(c.op->error(), c.reason);
    }
}

TEST_F(LocalContentTest, LocalBundlesNeedNoDownload) {
    auto download = system_->downloadDependencies({"ui/Button", "Main.lumo", "click"});
    ASSERT_TRUE(finish(download));
    EXPECT_EQ(download->status(), Status::Succeeded) << download->error();
    EXPECT_EQ(download->percentComplete(), 1.0f);
    // Bundles read in place are not copied, so the cache's bundles folder is not even made.
    EXPECT_FALSE(fs::exists(cacheFolder() / "bundles"));
}

TEST_F(LocalContentTest, HandlesShareAnAssetUntilReleasedAndUnloaded) {
    auto first = system_->loadAtlas("ui/icons");
    auto second = system_->loadAtlas("ui/icons");
    ASSERT_TRUE(finish(first) && finish(second));
    EXPECT_EQ(first->result(), second->result());
    // A plain pointer, so it remembers the address without keeping the atlas alive.
    const auto* loaded = first->result().get();

    // Releasing voids this handle at once, even though the atlas itself stays loaded.
    system_->release(first);
    EXPECT_FALSE(first->isValid());
    EXPECT_EQ(first->result(), nullptr);
    EXPECT_EQ(system_->unloadUnusedAssets(), 0u);  // `second` still holds it
    system_->release(first);                       // a second release changes nothing
    EXPECT_EQ(system_->unloadUnusedAssets(), 0u);

    // Released but not unloaded: a new load finds it cached.
    system_->release(second);
    auto third = system_->loadAtlas("ui/icons");
    ASSERT_TRUE(finish(third));
    // No unload has run since the last release, so the atlas was not freed and an equal address
    // means the same object.
    EXPECT_EQ(third->result().get(), loaded);

    // A weak pointer, because a shared one kept by the test would itself hold the atlas and hide
    // whether unloading freed it.
    std::weak_ptr<SpriteAtlas> cached = third->result();
    system_->release(third);
    EXPECT_EQ(system_->unloadUnusedAssets(), 1u);
    EXPECT_TRUE(cached.expired());
    // After a real unload the address can be loaded anew, and the lookup by atlas address and
    // sprite name must reach the new atlas.
    auto fourth = system_->loadAtlas("ui/icons");
    ASSERT_TRUE(finish(fourth));
    ASSERT_NE(fourth->result(), nullptr);
    EXPECT_EQ(SpriteAtlas::findSprite("ui/icons", "star"), fourth->result()->getSprite("star"));
}

// The test never loads the atlas itself; the template's dependency brings it in. Once the template
// is released, a single unload call must free it and then notice that the atlas has no holder
// left, which gives 2 rather than 1.
TEST_F(LocalContentTest, ATemplateHoldsItsAtlasUntilItIsUnloaded) {
    auto button = system_->loadTemplate("ui/Button");
    ASSERT_TRUE(finish(button));
    std::weak_ptr<Sprite> star = button->result()->sprites.at(0).sprite;
    system_->release(button);
    EXPECT_EQ(system_->unloadUnusedAssets(), 2u);  // the template, then the atlas it held
    EXPECT_TRUE(star.expired());
    EXPECT_EQ(SpriteAtlas::findSprite("ui/icons", "star"), nullptr);
}

// Loading and activating are separate operations. The load ends as succeeded at 0.9 with the old
// objects untouched; the swap waits for setAllowSceneActivation(true) and happens in the next
// frame.
TEST_F(LocalContentTest, SceneActivationIsHeldAtNinetyPercentUntilAllowed) {
    // The handle turns false once its object is destroyed, so it shows when the old scene goes.
    Handle<GameObject> old = &world().createObject("OldRoot");
    auto load = system_->loadScene("Main.lumo", false);
    ASSERT_TRUE(finish(load));
    ASSERT_EQ(load->status(), Status::Succeeded) << load->error();
    EXPECT_FLOAT_EQ(load->percentComplete(), 0.9f);
    ASSERT_TRUE(load->result());
    EXPECT_EQ(load->result()->name(), "Main");

    auto activation = load->result()->activate();
    // Asking again gives the same operation, so one loaded scene has one activation to allow.
    EXPECT_EQ(load->result()->activate(), activation);
    activation->waitForCompletion();  // returns at once: held back
    for (int frame = 0; frame < 5; ++frame) {
        harness().step();
        EXPECT_FLOAT_EQ(activation->percentComplete(), 0.9f);
        EXPECT_FALSE(activation->isDone());
        EXPECT_TRUE(old);
    }

    activation->setAllowSceneActivation(true);
    harness().step();
    ASSERT_TRUE(activation->isDone());
    ASSERT_EQ(activation->status(), Status::Succeeded) << activation->error();
    EXPECT_EQ(activation->percentComplete(), 1.0f);
    EXPECT_FALSE(old);
    // The scene's name is Main although its address is Main.lumo.
    EXPECT_EQ(world().activeScene().name(), "Main");
    EXPECT_EQ(activation->result(), &world().activeScene());
    GameObject* sky = world().find("Sky");
    ASSERT_TRUE(sky);
    ASSERT_TRUE(sky->getComponent<SpriteRenderer>());
    ASSERT_TRUE(sky->getComponent<SpriteRenderer>()->sprite);
    EXPECT_EQ(sky->getComponent<SpriteRenderer>()->sprite->name, "moon");
}

// A scene's handle is released by the system when another scene takes its place. Loading one
// address twice makes two handles hold one entry in turn, so dropping the first must not drop the
// hold of the second.
TEST_F(LocalContentTest, ASceneLoadReleasesTheSceneItReplaces) {
    auto first = system_->loadScene("Main.lumo");
    ASSERT_TRUE(finish(first));
    ASSERT_EQ(first->status(), Status::Succeeded) << first->error();
    EXPECT_EQ(first->percentComplete(), 1.0f);
    EXPECT_TRUE(world().find("Sky"));
    EXPECT_EQ(system_->unloadUnusedAssets(), 0u);  // the shown scene holds its atlas

    auto second = system_->loadScene("Main.lumo");
    second->waitForCompletion();
    ASSERT_EQ(second->status(), Status::Succeeded) << second->error();
    EXPECT_FALSE(first->isValid());
    EXPECT_TRUE(second->isValid());
    EXPECT_EQ(system_->unloadUnusedAssets(), 0u);  // the same entry, still held by `second`

    // A scene shown through its activation: the next scene releases that handle as well, so
    // its result never names a scene that has been freed.
    auto held = system_->loadScene("Main.lumo", false);
    ASSERT_TRUE(finish(held));
    auto activation = held->result()->activate();
    activation->setAllowSceneActivation(true);
    activation->waitForCompletion();
    ASSERT_EQ(activation->result(), &world().activeScene());
    auto third = system_->loadScene("Main.lumo");
    third->waitForCompletion();
    harness().step();
    EXPECT_FALSE(held->isValid());
    EXPECT_FALSE(activation->isValid());
    EXPECT_EQ(activation->result(), nullptr);
}

TEST_F(LocalContentTest, ASceneWithUnknownComponentsLeavesTheWorldAsItWas) {
    // Publishing accepts the unknown type here; it is the load that refuses it.
    project_.set("scenes/scenes/Broken.json",
                 R"({"objects": [{"name": "X", "components": [{"type": "NoSuchThing"}]}]})");
    publish(app_.path());
    // A fresh system is needed, as system_ was initialized before Broken was in the catalog.
    auto& system = initialized(settings(false));
    Handle<GameObject> old = &world().createObject("OldRoot");
    auto load = system.loadScene("Broken");
    ASSERT_TRUE(finish(load));
    EXPECT_EQ(load->status(), Status::Failed);
    EXPECT_NE(load->error().find("NoSuchThing"), std::string::npos) << load->error();
    EXPECT_TRUE(old);
    EXPECT_EQ(harness().messagesOf(log::Kind::Error).size(), 1u);
}

TEST_F(LocalContentTest, AScenesBakedNavigationIsHandedOverBeforeItsObjectsAreMade) {
    project_.set("scenes/scenes/Yard.json", R"({"name": "Yard", "objects": [{"name": "Gate"}],
        "navigation": {"floors": [{"center": [0, 0], "size": [4, 4]}]}})");
    content::PublishOptions options;
    // This baker answers with the floor's size as compact JSON, so [4, 4] becomes the text "baked
    // [4,4]", which the loader must later receive unchanged.
    options.bakeNavMesh = [](const nlohmann::json& description) {
        return "baked " + description["floors"][0]["size"].dump();
    };
    content::publishContent(project_.folder(), app_.path(), options);
    struct Handed {
        std::optional<std::string> baked;
        bool objectsMade;
    };
    std::vector<Handed> handed;
    bool refuse = false;
    auto s = settings(false);
    // The view is copied to a string for the checks made after the call. The call is recorded
    // before the throw, so refused ones count too. The lambda refers to locals, so no scene load
    // may run once this body has ended.
    s.loadNavMesh = [&](std::optional<std::string_view> baked) {
        handed.push_back({baked ? std::optional<std::string>(*baked) : std::nullopt,
                          world().find("Gate") != nullptr});
        if (refuse) throw std::runtime_error("not a mesh");
    };
    auto& system = initialized(std::move(s));

    auto yard = system.loadScene("Yard");
    ASSERT_TRUE(finish(yard));
    ASSERT_EQ(yard->status(), Status::Succeeded) << yard->error();
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].baked, "baked [4,4]");
    EXPECT_FALSE(handed[0].objectsMade);
    EXPECT_TRUE(world().find("Gate"));

    // A scene without one says so; a loader that refuses the mesh keeps the scene shown.
    auto main = system.loadScene("Main.lumo");
    ASSERT_TRUE(finish(main));
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[1].baked, std::nullopt);
    // From here the loader throws. That becomes the operation's failure, and Main's Sky survives
    // because the mesh is handed over before the shown objects are replaced.
    refuse = true;
    auto again = system.loadScene("Yard");
    ASSERT_TRUE(finish(again));
    EXPECT_EQ(again->status(), Status::Failed);
    EXPECT_NE(again->error().find("not a mesh"), std::string::npos) << again->error();
    EXPECT_TRUE(world().find("Sky"));
}

// The bundle is altered after the system was initialized, so the mismatch has to be found when a
// load needs the bundle.
TEST_F(LocalContentTest, ADamagedShippedBundleFailsItsLoadAndIsLogged) {
    // Same size, one byte changed: only the hash check can tell.
    for (const auto& file : fs::directory_iterator(app_.path()))
        if (file.path().filename().string().starts_with("props_")) {
            std::string bytes = readFile(file.path());
            // XOR with a nonzero value always changes the byte, whatever it held.
            bytes[bytes.size() - 3] ^= 0x20;
            writeFile(file.path(), bytes);
        }
    auto crate = system_->loadTemplate("Crate");
    ASSERT_TRUE(finish(crate));
    EXPECT_EQ(crate->status(), Status::Failed);
    EXPECT_NE(crate->error().find("failed its hash check"), std::string::npos) << crate->error();
    ASSERT_EQ(harness().messagesOf(log::Kind::Error).size(), 1u);
}

}  // namespace
}  // namespace tavrin::test
