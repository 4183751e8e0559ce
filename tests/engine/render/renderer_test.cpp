/*
 * Checks the renderer at two levels. The collecting tests put a recording device in place of a
 * real one and look at the passes, batches and statistics that come out of culling, sorting and
 * merging; the drawing tests render on the GL ES device and look at single pixels or golden
 * images. Both build a scene in the harness's world, render it and then inspect the result. The
 * recorder keeps adding passes until they are cleared, so a test that renders twice and reads the
 * passes has to clear them in between.
 */
#include "engine/render/renderer.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "tests/engine/render/render_fixture.h"

namespace tavrin {
namespace {

// Records what the renderer hands to the device, drawing nothing.
class RecordingDevice final : public GraphicsDevice {
public:
    // A copy of what one pass was given. The target is a raw pointer that keeps no texture alive;
    // null stands for the screen.
    struct Pass {
        RenderTexture* target;
        Rect viewport;
        std::vector<DrawBatch> batches;
    };
    // Makes itself the current device, which is how it receives the passes of a renderer that is
    // built from a world alone.
    RecordingDevice() { makeCurrent(); }
    std::string description() const override { return "recording"; }
    bool drawsPixels() const override { return false; }
    // Copies the batches into a vector of its own, so that they can be read after render() has
    // returned, whatever becomes of the pass.
    void draw(const RenderPass& pass) override {
        passes.push_back({pass.target, pass.viewport, {pass.batches.begin(), pass.batches.end()}});
    }
    void clear(const RenderTexture&, Color) override {}
    std::vector<std::uint8_t> readPixels(const RenderTexture&) override { return {}; }
    std::vector<std::uint8_t> readScreen() override { return {}; }
    // Accepts any shader, so no item is dropped on the shader's account and the counts depend on
    // culling, order and state.
    bool supports(const Shader&) override { return true; }
    std::vector<Pass> passes;
};

// Adds one quad for each camera and one onto the screen overlay.
struct QuadSource : DrawSource {
    // Shared by the quads of both methods, so neighbouring quads merge: two overlay quads make one
    // batch of 12 indices.
    DrawState state;
    int overlayQuads = 0;
    void collect(const Camera&, DrawList& list) override {
        list.addQuad(state, {{{-1, -1, 0}}, {{-1, 1, 0}}, {{1, 1, 0}}, {{1, -1, 0}}});
    }
    void collectOverlay(DrawList& list) override {
        for (int i = 0; i < overlayQuads; ++i)
            list.addQuad(state, {{{0, 0, 0}}, {{0, 10, 0}}, {{10, 10, 0}}, {{10, 0, 0}}});
    }
};

// Gives a test a world, a recording device and a renderer. The screen is square, so the camera's 6
// units span 96 pixels both ways, 16 pixels to the unit.
class RendererCollectTest : public ::testing::Test {
protected:
    // The size is set through a static call and outlives the fixture, so the destructor sets
    // another for the tests that run later.
    RendererCollectTest() { Screen::setSize(96, 96); }
    ~RendererCollectTest() override { Screen::setSize(1080, 2340); }

    // Orthographic, 6 x 6 units around the origin.
    Camera& makeCamera() {
        GameObject& object = harness_.world().createObject("Camera");
        // Puts sprites at z = 0 ten units in front of the camera, which looks along positive z.
        object.transform().setPosition({0, 0, -10});
        Camera& camera = object.addComponent<Camera>();
        camera.orthographic = true;
        // Half the height of the view. The square screen gives the same half width, so x and y
        // both run from -3 to 3.
        camera.orthographicSize = 3;
        return camera;
    }
    // Sprites are 0.25 units square.
    SpriteRenderer& makeSprite(const std::shared_ptr<Sprite>& sprite, Vector3 position,
                               int order = 0) {
        GameObject& object = harness_.world().createObject("Sprite");
        object.transform().setPosition(position);
        auto& renderer = object.addComponent<SpriteRenderer>();
        renderer.sprite = sprite;
        renderer.sortingOrder = order;
        return renderer;
    }
    // Renders once and expects a single pass, so it suits scenes with one camera and no overlay.
    // The reference points into device_.passes: the next call clears them and leaves it dangling.
    const std::vector<DrawBatch>& renderBatches() {
        device_.passes.clear();
        renderer_.render();
        EXPECT_EQ(device_.passes.size(), 1u);
        return device_.passes.front().batches;
    }

    test::AppShaders shaders_;
    test::Harness harness_;
    // Declared before renderer_ and so destroyed after it: the recorder exists for the renderer's
    // whole life.
    RecordingDevice device_;
    Renderer renderer_{harness_.world()};
    std::shared_ptr<Texture> atlas_ = test::solidTexture(8, 4, {});
    // The two 4 x 4 halves of one 8 x 4 texture; at 16 pixels to the unit each is 4 / 16 = 0.25
    // units wide. other_ has a texture of its own and cannot share a batch with them.
    std::shared_ptr<Sprite> left_ = test::spriteOf(atlas_, 16, {0, 0, 4, 4});
    std::shared_ptr<Sprite> right_ = test::spriteOf(atlas_, 16, {4, 0, 4, 4});
    std::shared_ptr<Sprite> other_ = test::spriteOf(test::solidTexture(4, 4, {}), 16);
};

// Both halves of the atlas turn up within a sorting order, yet texture and material stay the same
// from item to item, so nothing splits the batch. The grid runs from -2 to 2.5 across and from
// -2.5 to 2.25 up, inside the view, so culling drops none of the 200.
TEST_F(RendererCollectTest, SpritesSharingAnAtlasAndMaterialAreOneDrawCall) {
    makeCamera();
    for (int i = 0; i < 200; ++i)
        makeSprite(i % 2 ? left_ : right_, {(i % 10) * 0.5f - 2, (i / 10) * 0.25f - 2.5f, 0},
                   i % 7);
    const auto& batches = renderBatches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].state.texture, atlas_.get());
    // A quad is two triangles on four corners, 6 indices and 4 vertices: 1200 and 800 for 200
    // sprites.
    EXPECT_EQ(batches[0].indexCount, 200u * 6);
    EXPECT_EQ(renderer_.stats().drawCalls, 1);
    EXPECT_EQ(renderer_.stats().items, 200);
    EXPECT_EQ(renderer_.stats().vertices, 800);
}

// A batch grows while neighbours in the sorted order share their state. The sprites have orders 0,
// 1 and 2, so a change to the middle one cuts the run into three, even though the first and last
// still match. Moving it to order 5 puts those two side by side, which leaves two batches.
TEST_F(RendererCollectTest, ADifferentTextureMaterialOrStencilInTheSortOrderSplitsTheBatch) {
    auto material = std::make_shared<Material>(Shader::find("UI/Default"));
    struct Case {
        const char* name;
        std::function<void(SpriteRenderer&)> change;  // of the middle sprite
        std::size_t drawCalls;
    };
    const Case cases[] = {
        {"same atlas", [](SpriteRenderer&) {}, 1},
        {"another texture between", [&](SpriteRenderer& r) { r.sprite = other_; }, 3},
        {"another material between", [&](SpriteRenderer& r) { r.material = material; }, 3},
        {"masked between",
         [](SpriteRenderer& r) { r.maskInteraction = SpriteMaskInteraction::VisibleInsideMask; },
         3},
        {"another texture drawn last",
         [&](SpriteRenderer& r) {
             r.sprite = other_;
             r.sortingOrder = 5;
         },
         2},
    };
    makeCamera();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteRenderer& first = makeSprite(left_, {0, 0, 0}, 0);
        SpriteRenderer& middle = makeSprite(right_, {0, 0, 0}, 1);
        SpriteRenderer& last = makeSprite(left_, {0, 0, 0}, 2);
        c.change(middle);
        EXPECT_EQ(renderBatches().size(), c.drawCalls);
        // Takes the sprites out of the world, since the next case's count must come from its own
        // three.
        for (SpriteRenderer* r : {&first, &middle, &last}) r->gameObject().destroy();
    }
}

// Gives each sprite its own texture, which keeps the batches apart and tells which sprite a batch
// came from. Layer 1 goes last; in layer 0 the orders run -3, 0, 5. Within order 0, the sprite at
// z = 5 is 15 units from the camera and goes before the two at 10 units, which keep the order they
// were added in.
TEST_F(RendererCollectTest, SortsByLayerThenOrderThenFartherFirstThenAddition) {
    makeCamera();
    std::vector<std::shared_ptr<Sprite>> sprites;
    auto add = [&](int layer, int order, float z) {
        sprites.push_back(test::spriteOf(test::solidTexture(4, 4, {}), 16));
        SpriteRenderer& r = makeSprite(sprites.back(), {0, 0, z}, order);
        r.sortingLayer = layer;
    };
    add(1, 0, 0);   // 0: the higher layer goes last
    add(0, 5, 0);   // 1
    add(0, 0, 5);   // 2: farther from the camera
    add(0, 0, 0);   // 3
    add(0, 0, 0);   // 4: same place, added later
    add(0, -3, 0);  // 5: lowest order
    const auto& batches = renderBatches();
    // Numbers of the add calls above, in drawing order: the leading 5 is the sprite with order -3.
    const std::size_t expected[] = {5, 2, 3, 4, 1, 0};
    ASSERT_EQ(batches.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(batches[i].state.texture, sprites[expected[i]]->texture.get());
    }
}

TEST_F(RendererCollectTest, LeavesOutWhatTheCameraCannotSee) {
    Camera& camera = makeCamera();
    // Sets the bits of all layers but layer 3.
    camera.cullingMask = ~(1u << 3);
    makeSprite(left_, {0, 0, 0});                           // seen
    // Half a sprite is 0.125 units, so this one starts at 3.1 - 0.125 = 2.975, inside the edge at
    // 3, while the next starts at 3.075, outside it.
    makeSprite(left_, {3.1f, 0, 0});                        // reaches into the view: seen
    makeSprite(left_, {3.2f, 0, 0});                        // just outside
    makeSprite(left_, {0, -100, 0});                        // far below
    makeSprite(left_, {0, 0, -20});                         // behind the camera
    makeSprite(left_, {0, 0, 0}).gameObject().setLayer(3);  // a layer it does not draw
    makeSprite(left_, {0, 0, 0}).setEnabled(false);
    makeSprite(left_, {0, 0, 0}).gameObject().setActive(false);
    // A renderer without a sprite adds no item and does not fail the render.
    makeSprite(nullptr, {0, 0, 0});
    renderer_.render();
    EXPECT_EQ(renderer_.stats().items, 2);

    // A perspective camera sees more at a distance.
    camera.orthographic = false;
    // Half the angle is 45 degrees, whose tangent is 1, hence the 10 units. The sprite at x = 3.2
    // comes into view as the third item; the one at y = -100 is still outside, and the one at z =
    // -20 still behind.
    camera.fieldOfView = 90;  // 10 units ahead it sees 10 units either side
    renderer_.render();
    EXPECT_EQ(renderer_.stats().items, 3);
}

// Cameras draw in order of depth, each in a pass of its own, and the overlay follows as the last
// pass, onto the screen. The source is asked once for each camera, so its quad also appears in the
// pass that goes to the texture.
TEST_F(RendererCollectTest, DrawSourcesAddToEveryCameraAndToTheOverlay) {
    Camera& first = makeCamera();
    Camera& second = makeCamera();
    second.depth = 1;
    second.targetTexture = RenderTexture::create(32, 16);
    QuadSource source;
    source.overlayQuads = 2;
    addDrawSource(harness_.world(), source);
    makeSprite(left_, {0, 0, 0});
    renderer_.render();
    // Comes before the first ASSERT, which on failure leaves the test at once and would skip this
    // call.
    removeDrawSource(source);

    ASSERT_EQ(device_.passes.size(), 3u);
    EXPECT_EQ(device_.passes[0].target, nullptr);
    EXPECT_EQ(device_.passes[0].viewport, first.pixelRect());
    EXPECT_EQ(device_.passes[0].batches.size(), 2u);  // the sprite's atlas, then white
    EXPECT_EQ(device_.passes[1].target, second.targetTexture.get());
    // The viewport follows the size of the target texture, not that of the screen.
    EXPECT_EQ(device_.passes[1].viewport, (Rect{0, 0, 32, 16}));
    const auto& overlay = device_.passes[2];
    EXPECT_EQ(overlay.target, nullptr);
    EXPECT_EQ(overlay.viewport, (Rect{0, 0, 96, 96}));
    ASSERT_EQ(overlay.batches.size(), 1u);
    EXPECT_EQ(overlay.batches[0].indexCount, 12u);
    EXPECT_EQ(renderer_.stats().passes, 3);

    // The recorder only appends, so the earlier passes have to go first. With no overlay quads
    // left there is no overlay pass either: two cameras, two passes.
    device_.passes.clear();
    renderer_.render();  // removed: only the sprite
    ASSERT_EQ(device_.passes.size(), 2u);
    EXPECT_EQ(device_.passes[0].batches.size(), 1u);
}

// The triangle's index 2 points past the two vertices given with it. The error may come up while
// collecting or later, as both happen inside render(). EXPECT_THROW catches it, so the source is
// still unregistered afterwards.
TEST_F(RendererCollectTest, MalformedItemsFailTheRenderWithAClearError) {
    makeCamera();
    struct Broken : DrawSource {
        void collect(const Camera&, DrawList& list) override {
            const Vertex two[2] = {};
            const std::uint16_t triangle[3] = {0, 1, 2};
            list.add({}, two, triangle);
        }
    } broken;
    addDrawSource(harness_.world(), broken);
    EXPECT_THROW(renderer_.render(), RenderError);
    removeDrawSource(broken);
}

// Runs without a fixture, so nothing here makes a device current and current() has to give the
// null one. A recorder left current by an earlier test would fail the description check. The
// pixels read back are 3 * 2 * 4 = 24 zero bytes.
TEST(GraphicsDevice, TheNullDeviceDrawsNothingAndReadsBackTransparentBlack) {
    EXPECT_FALSE(GraphicsDevice::current().drawsPixels());
    EXPECT_EQ(GraphicsDevice::current().description(), "null");
    auto target = RenderTexture::create(3, 2);
    auto pixels = target->readPixels();
    EXPECT_EQ(pixels->width(), 3);
    EXPECT_EQ(pixels->pixels(), std::vector<std::uint8_t>(3 * 2 * 4, 0));
}

// ---- drawn on the GL ES device ----

using RendererTest = test::DrawingTest;

TEST_F(RendererTest, DrawsSpritesWhereTheCameraSeesThemTheRightWayUp) {
    makeCamera();
    // The frame's red mark is its top-left corner; flipped, it goes to the top-right.
    makeSprite(test::spriteOf(test::textures::frame(), 16), {-1.5f, 0, 0});
    makeSprite(test::spriteOf(test::textures::frame(), 16), {1.5f, 0, 0}).flipX = true;
    auto image = draw();
    // 16 pixels a unit, origin at pixel (48, 48): the left sprite covers 8..40 across and
    // 32..64 down.
    EXPECT_EQ(test::describe(test::pixelAt(*image, 9, 33)), "(230, 30, 30, 255)");
    EXPECT_EQ(test::describe(test::pixelAt(*image, 39, 63)), "(30, 200, 60, 255)");
    EXPECT_EQ(test::describe(test::pixelAt(*image, 24, 48)), "(250, 230, 120, 255)");
    // The right sprite is centred on pixel 48 + 1.5 * 16 = 72 and covers 56..88 across. Mirrored,
    // its red mark is near the right edge and the green one near the left, while the rows stay as
    // they were.
    EXPECT_EQ(test::describe(test::pixelAt(*image, 86, 33)), "(230, 30, 30, 255)");
    EXPECT_EQ(test::describe(test::pixelAt(*image, 57, 63)), "(30, 200, 60, 255)");
    // No sprite reaches this corner, so it shows the camera's clear colour.
    EXPECT_EQ(test::describe(test::pixelAt(*image, 4, 4)), "(26, 26, 26, 255)");
}

TEST_F(RendererTest, MaskedSprites) {
    makeCamera();
    // Sprites and masks 2 units square; the mask discs have a radius of 1.
    auto checker = test::spriteOf(
        test::textures::checker(32, 4, {220, 80, 40, 255}, {240, 220, 200, 255}), 16);
    // The discs are centred on pixels (24, 48) and (72, 36.8) with a radius of 16 pixels. The
    // second sits 0.7 units higher than its sprite, so the sprite's lowest rows stay clear of it.
    for (Vector3 at : {Vector3{-1.5f, 0, 0}, Vector3{1.5f, 0.7f, 0}}) {
        auto& mask = harness_.world().createObject("Mask").addComponent<SpriteMask>();
        mask.sprite = test::spriteOf(test::textures::disc(), 16);
        mask.transform().setPosition(at);
    }
    makeSprite(checker, {-1.5f, 0, 0}).maskInteraction = SpriteMaskInteraction::VisibleInsideMask;
    makeSprite(checker, {1.5f, 0, 0}).maskInteraction = SpriteMaskInteraction::VisibleOutsideMask;
    // At 32 pixels to the unit the frame is 1 unit wide, covering columns 40..56 around row 19. It
    // sets no mask interaction, so the masks leave it alone.
    makeSprite(test::spriteOf(test::textures::frame(), 32), {0, 1.8f, 0}).sortingOrder = 1;
    auto image = draw();
    test::expectMatchesGolden(*image, "masked_sprite");
    const Color32 background{26, 26, 26, 255};
    // 13 pixels from the disc's centre both ways, about 18.4 in all: beyond the radius of 16,
    // though inside the sprite's square, which starts at (8, 32).
    EXPECT_TRUE(test::near(test::pixelAt(*image, 11, 35), background));   // left, off the disc
    EXPECT_FALSE(test::near(test::pixelAt(*image, 24, 48), background));  // left, on it
    EXPECT_TRUE(test::near(test::pixelAt(*image, 72, 37), background));   // right, under a mask
    EXPECT_FALSE(test::near(test::pixelAt(*image, 72, 59), background));  // right, clear of it
    EXPECT_FALSE(test::near(test::pixelAt(*image, 48, 19), background));  // unmasked, over one
}

TEST_F(RendererTest, TwoCamerasWithTheirOwnLayersAndViewports) {
    Camera& left = makeCamera({0.2f, 0.1f, 0.1f, 1}, "Left");
    left.rect = {0, 0, 0.5f, 1};
    left.cullingMask = 1u << 8;
    Camera& right = makeCamera({0.1f, 0.1f, 0.3f, 1}, "Right");
    right.rect = {0.5f, 0, 0.5f, 1};
    right.cullingMask = 1u << 9;
    // The 96 rows now show 3 units, so this side has 32 pixels to the unit against 16 on the left.
    right.orthographicSize = 1.5f;  // zoomed in twice
    right.depth = 1;
    auto frame = test::spriteOf(test::textures::frame(), 16);
    makeSprite(frame, {0, 0.8f, 0}).gameObject().setLayer(8);
    auto& onNine = makeSprite(
        test::spriteOf(test::textures::checker(16, 4, {60, 200, 90, 255}, {250, 250, 250, 255}),
                       16),
        {0, -0.5f, 0});
    onNine.gameObject().setLayer(9);
    makeSprite(frame, {0, -2, 0}).gameObject().setLayer(10);  // seen by neither
    test::expectMatchesGolden(*draw(), "two_cameras");
    // Adds up over both cameras: one sprite each, and nothing for the one on layer 10.
    EXPECT_EQ(renderer_.stats().items, 2);
}

TEST_F(RendererTest, GeneratedMeshWithVertexColours) {
    makeCamera();
    auto mesh = std::make_shared<Mesh>();
    // Position, texture coordinate and colour of each corner. The colours blend across two
    // triangles that share the diagonal from vertex 0 to vertex 2.
    mesh->vertices = {{{-2, -2, 0}, {0, 0}, {255, 0, 0, 255}},
                      {{-2, 2, 0}, {0, 1}, {0, 255, 0, 255}},
                      {{2, 2, 0}, {1, 1}, {0, 0, 255, 255}},
                      {{2, -2, 0}, {1, 0}, {255, 255, 255, 255}}};
    mesh->indices = {0, 1, 2, 2, 3, 0};
    GameObject& object = harness_.world().createObject("Square");
    // Turned by 30 degrees, the square reaches 2 * (cos 30 + sin 30) = 2.73 units from the centre,
    // still within the view's 3.
    object.transform().setEulerAngles({0, 0, 30});
    auto& renderer = object.addComponent<MeshRenderer>();
    renderer.mesh = mesh;
    renderer.color = {1, 1, 1, 0.8f};
    test::expectMatchesGolden(*draw(), "square_mesh");
}

// The scene is empty, so a pixel shows one of the two clear colours. Under paints red in each
// draw, then Over either paints blue on top or leaves the red. That repainting is what lets the
// cases share the cameras: no blue is carried over from the first.
TEST_F(RendererTest, ClearFlagsDecideWhatAnEarlierCameraLeaves) {
    const struct {
        CameraClearFlags flags;
        bool firstCameraShows;
    } cases[] = {{CameraClearFlags::SolidColor, false},
                 {CameraClearFlags::Depth, true},
                 {CameraClearFlags::Nothing, true}};
    makeCamera({1, 0, 0, 1}, "Under");
    Camera& over = makeCamera({0, 0, 1, 1}, "Over");
    over.depth = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.flags));
        over.clearFlags = c.flags;
        auto image = draw();
        EXPECT_EQ(test::describe(test::pixelAt(*image, 10, 10)),
                  c.firstCameraShows ? "(255, 0, 0, 255)" : "(0, 0, 255, 255)");
    }
}

TEST_F(RendererTest, RenderTexturesOfEveryFormatReadBackWhatWasDrawnOrCleared) {
    const struct {
        RenderTextureFormat format;
        int samples;
    } cases[] = {{RenderTextureFormat::RGBA8, 1},
                 {RenderTextureFormat::RGBA8, 4},
                 {RenderTextureFormat::RGBAHalf, 1},
                 {RenderTextureFormat::RGBAHalf, 4}};
    Camera& camera = makeCamera({0, 0, 0, 0});
    // A sprite over the left half of the view: its slanted edge shows the antialiasing.
    auto& sprite =
        makeSprite(test::spriteOf(test::solidTexture(4, 4, {200, 100, 50, 255}), 1), {-1.5f, 0, 0});
    sprite.transform().setEulerAngles({0, 0, 10});
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.format) << " x" << c.samples);
        // The view's 6 units cover 12 rows, 2 pixels to the unit. The 4-unit sprite is thus about
        // 8 pixels wide around column 12 - 1.5 * 2 = 9, which makes (9, 6) its centre and leaves
        // (20, 6) empty.
        auto target = RenderTexture::create(24, 12, c.format, c.samples);
        camera.targetTexture = target;
        renderer_.render();
        auto pixels = target->readPixels();
        EXPECT_TRUE(test::near(test::pixelAt(*pixels, 9, 6), {200, 100, 50, 255}, 2))
            << test::describe(test::pixelAt(*pixels, 9, 6));
        EXPECT_EQ(test::describe(test::pixelAt(*pixels, 20, 6)), "(0, 0, 0, 0)");
        // Along the edge, multisampling leaves blends between the colours.
        int blended = 0;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 24; ++x) {
                const Color32 p = test::pixelAt(*pixels, x, y);
                // With one sample a pixel is covered or not, so its alpha is 0 or 255. With four,
                // an edge pixel can be covered in part, say 2 of 4 for about 128, and falls
                // between the limits.
                if (p.a > 10 && p.a < 245) ++blended;
            }
        EXPECT_EQ(blended > 0, c.samples > 1) << blended;
        target->clear({0.2f, 0.4f, 0.6f, 0.8f});
        // The clear colour times 255: 0.2 gives 51, 0.4 gives 102, 0.6 gives 153 and 0.8 gives
        // 204.
        EXPECT_TRUE(test::near(test::pixelAt(*target->readPixels(), 9, 6), {51, 102, 153, 204}, 1));
        target->release();
        // Reading a released texture still works, but what was cleared into it is gone.
        EXPECT_EQ(test::describe(test::pixelAt(*target->readPixels(), 9, 6)), "(0, 0, 0, 0)");
    }
}

TEST_F(RendererTest, ARenderTextureDrawnByOneCameraShowsInAnother) {
    auto target = RenderTexture::create(16, 16);
    Camera& offscreen = makeCamera({0, 0.5f, 0, 1}, "Offscreen");
    offscreen.targetTexture = target;
    // Separate layers keep this camera from drawing the sprite that shows its own target, which
    // would read the texture while drawing into it.
    offscreen.cullingMask = 1u << 8;
    // Draws before Main, so the texture is filled by the time Main shows it.
    offscreen.depth = -1;
    Camera& main = makeCamera({0, 0, 0, 1}, "Main");
    main.cullingMask = 1u << 9;
    makeSprite(test::spriteOf(test::solidTexture(2, 2, {255, 255, 0, 255}), 2), {0, 0, 0})
        .gameObject()
        .setLayer(8);
    auto shown = std::make_shared<Sprite>();
    shown->texture = target;
    shown->rect = {0, 0, 16, 16};
    shown->pixelsPerUnit = 8;  // 2 units across
    makeSprite(shown, {0, 0, 0}).gameObject().setLayer(9);
    auto image = draw();
    EXPECT_EQ(test::describe(test::pixelAt(*image, 48, 48)), "(255, 255, 0, 255)");  // its centre
    // The shown sprite covers pixels 32..64, so this is the target's corner, which holds just the
    // clear colour: 0.5 * 255 = 127.5, stored as 128.
    EXPECT_EQ(test::describe(test::pixelAt(*image, 33, 33)), "(0, 128, 0, 255)");    // its corner
    EXPECT_EQ(test::describe(test::pixelAt(*image, 10, 10)), "(0, 0, 0, 255)");
}

TEST_F(RendererTest, ScreenshotsAreThePngOfTheScreen) {
    makeCamera({0, 0, 0, 1});
    makeSprite(test::spriteOf(test::textures::frame(), 16), {0, 0, 0});
    test::TempDir dir;
    const auto path = dir / "shot.png";
    gles::saveScreenshot(harness_.world(), path);
    auto written = Texture::fromEncoded("shot", test::readFile(path));
    EXPECT_EQ(written->width(), 96);
    EXPECT_EQ(written->height(), 96);
    // PNG loses nothing, so the decoded file must equal a fresh capture of the unchanged scene
    // byte for byte.
    EXPECT_EQ(written->pixels(), captureScreen(harness_.world())->pixels());
    EXPECT_EQ(test::describe(test::pixelAt(*written, 48, 48)), "(250, 230, 120, 255)");
    // The path is a directory, so no file can be written there and writePng has to throw.
    std::filesystem::create_directories(dir / "taken");
    EXPECT_THROW(writePng(*written, dir / "taken"), RenderError);
}

TEST_F(RendererTest, AShaderThatDoesNotCompileIsReportedOnceAndSkipped) {
    test::TempDir dir;
    const std::filesystem::path& root = dir.path();
    // Copies the existing shaders too, so that they can still be found beside the broken one once
    // setDirectory points here.
    std::filesystem::copy(test::shaderFolder(), root, std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(root / "Broken");
    // The name oops is not declared, so the fragment stage fails to compile; the logged error is
    // searched for that name below.
    test::writeFile(root / "Broken/Effect.frag", "#version 300 es\nvoid main() { oops; }\n");
    Shader::setDirectory(root);
    auto broken = std::make_shared<Material>(Shader::find("Broken/Effect"));

    makeCamera({0, 0, 0, 1});
    makeSprite(test::spriteOf(test::solidTexture(2, 2, {255, 255, 255, 255}), 2), {-1, 0, 0})
        .material = broken;
    makeSprite(test::spriteOf(test::solidTexture(2, 2, {0, 255, 0, 255}), 2), {1, 0, 0});
    auto image = draw();
    // Meets the same broken shader a second time, which must not add a second error to the count
    // below.
    draw();
    // The sprites are centred on columns 32 and 64. The broken one leaves the clear colour, and
    // the one after it is still drawn.
    EXPECT_EQ(test::describe(test::pixelAt(*image, 32, 48)), "(0, 0, 0, 255)");
    EXPECT_EQ(test::describe(test::pixelAt(*image, 64, 48)), "(0, 255, 0, 255)");
    const auto errors = harness_.messagesOf(log::Kind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].condition.find("shader Broken/Effect fragment stage does not compile"),
              std::string::npos)
        << errors[0].condition;
    EXPECT_NE(errors[0].condition.find("oops"), std::string::npos) << errors[0].condition;
    EXPECT_FALSE(broken->shader()->isSupported());
    EXPECT_TRUE(Shader::find("Unlit/MaskFlowLight")->isSupported());
}

}  // namespace
}  // namespace tavrin
