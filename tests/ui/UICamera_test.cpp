/*
 * Checks the component that fits the UI to the screen, makes the camera draw into a texture and
 * measures how much of that texture is covered. The plain fixture needs no graphics device and
 * looks at sizes, formats, flags and ownership. The drawing fixture shrinks everything to 6 x 6
 * pixels, so that single pixels can be drawn, wiped and counted by hand. Its tests move one dot
 * about, render, and read the fill amount or the pixels, so the number of renders and their order
 * matter.
 */
#include "ui/UICamera.h"

#include <gtest/gtest.h>

#include "app/GameConst.h"
#include "engine/render/renderer.h"
#include "tests/engine/render/render_fixture.h"

using namespace tavrin;

namespace {

class UICameraTest : public ::testing::Test {
protected:
    // GameConst and the screen size are global. They are reset on the way in and out, so that no
    // test depends on the one before it.
    UICameraTest() { GameConst::Reset(); }
    ~UICameraTest() override {
        GameConst::Reset();
        Screen::setSize(1080, 2340);
    }

    // A UI camera started on a screen of that size.
    UICamera& startCamera(int width, int height) {
        // The size has to be set before the step below, because the component works out the fit
        // and creates its texture when it starts.
        Screen::setSize(width, height);
        GameObject& object = harness_.world().createObject("UICamera");
        camera_ = &object.addComponent<Camera>();
        camera_->orthographic = true;
        camera_->backgroundColor = {0, 0, 0, 0};
        UICamera& ui = object.addComponent<UICamera>();
        harness_.step();
        return ui;
    }

    test::Harness harness_;
    Camera* camera_ = nullptr;
};

// A 6 x 6 texture (UI 6 design pixels wide on a 6 x 6 screen) seen by a camera whose world
// units are its pixels, with one white square a pixel in size.
class UICameraDrawingTest : public UICameraTest {
protected:
    void SetUp() override {
        std::string why;
        device_ = test::openDevice(why);
        if (!device_) GTEST_SKIP() << "no GL ES device: " << why;
        // This must come before the camera is started, since the texture takes its width from it;
        // set later, the texture would be 750 pixels wide.
        GameConst::UIWidth = 6;
        ui_ = &startCamera(6, 6);
        // Half the height is 3 units, so the view is 6 units high. Centred on (3, 3), it shows 0
        // to 6 on both axes, one unit for each pixel.
        camera_->orthographicSize = 3;
        camera_->transform().setPosition({3, 3, -10});
        GameObject& dot = harness_.world().createObject("Dot");
        dot_ = &dot.addComponent<SpriteRenderer>();
        dot_->sprite = test::spriteOf(test::solidTexture(1, 1, {255, 255, 255, 255}), 1);
    }
    // The dot over pixel (x, y), counted from the bottom-left.
    void dotAt(int x, int y, float alpha = 1) {
        // The half unit moves the square's centre onto the pixel's centre. Without it the square
        // would straddle four pixels.
        dot_->transform().setPosition({x + 0.5f, y + 0.5f, 0});
        dot_->color.a = alpha;
    }
    void render() { renderer_.render(); }
    bool drawnAt(int x, int y) {
        auto pixels = ui_->target()->readPixels();
        // The image that is read back counts its rows from the top, so y is turned over: pixel y 2
        // of 6 is found in row 3.
        return test::pixelAt(*pixels, x, pixels->height() - 1 - y).a > 0;
    }

    test::AppShaders shaders_;
    std::unique_ptr<GraphicsDevice> device_;
    // Constructed before SetUp opens the device and, being declared after device_, destroyed
    // before it.
    Renderer renderer_{harness_.world()};
    UICamera* ui_ = nullptr;
    SpriteRenderer* dot_ = nullptr;
};

}  // namespace

TEST_F(UICameraTest, FitsTheUiToTheScreenAndRendersIntoAHalfFloatMultisampledTexture) {
    const struct {
        int width, height;
        float ratio, uiHeight;
        int textureHeight;
    } cases[] = {
        // 2340 / 1.44 in single precision lies just below 1625, so the texture is 1624 high.
        {1080, 2340, 1.44f, 1625, 1624},
        {750, 1334, 1, 1334, 1334},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        GameConst::Reset();
        UICamera& ui = startCamera(c.width, c.height);
        EXPECT_FLOAT_EQ(GameConst::UIRatio, c.ratio);
        // The computed height may lie a hair below 1625 and still pass, as this comparison allows
        // for rounding in the last places, while the texture's whole-number height drops to 1624.
        EXPECT_FLOAT_EQ(GameConst::UIHeight, c.uiHeight);
        EXPECT_FLOAT_EQ(GameConst::ViewHeight, 1600 * c.uiHeight / 750);
        // The house view keeps the screen's aspect ratio at 1600 design pixels across.
        EXPECT_NEAR(GameConst::ViewWidth / GameConst::ViewHeight,
                    static_cast<float>(c.width) / c.height, 1e-5);
        const auto target = ui.target();
        ASSERT_TRUE(target);
        EXPECT_EQ(camera_->targetTexture, target);
        EXPECT_EQ(target->width(), 750);
        EXPECT_EQ(target->height(), c.textureHeight);
        EXPECT_EQ(target->format(), RenderTextureFormat::RGBAHalf);
        EXPECT_EQ(target->antiAliasing(), 4);
        EXPECT_TRUE(ui.ClearBuffer);
        // The next case starts a camera of its own, and this one must not stay beside it.
        camera_->gameObject().destroy();
    }
}

TEST_F(UICameraTest, TheTextureAndItsCopyAreMadeOnceAndGivenBackOnDestroy) {
    UICamera& ui = startCamera(750, 1334);
    EXPECT_EQ(ui.tex2D(), nullptr);
    EXPECT_FLOAT_EQ(ui.FillAmount(), 0) << "before DontClear: read through a copy made now";
    const std::shared_ptr<Texture> copy = ui.tex2D();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->width(), 750);
    EXPECT_EQ(copy->height(), 1334);
    ui.setDontClear(true);
    ui.FillAmount();
    EXPECT_EQ(ui.tex2D(), copy) << "one copy for one size";
    EXPECT_EQ(camera_->clearFlags, CameraClearFlags::Nothing);
    ui.setDontClear(false);
    EXPECT_EQ(camera_->clearFlags, CameraClearFlags::SolidColor);

    // Weak pointers watch both textures without keeping them alive. Only the local copy still
    // holds one of them.
    std::weak_ptr<RenderTexture> target = ui.target();
    std::weak_ptr<Texture> copied = copy;
    // Only the component is destroyed. The camera stays, so its cleared target can be checked.
    ui.destroy();
    harness_.step();
    EXPECT_EQ(camera_->targetTexture, nullptr) << "the camera draws to the screen again";
    EXPECT_TRUE(target.expired());
    EXPECT_FALSE(copied.expired()) << "held here";
    // The one owner left is the local variable, so the component has let go of its share.
    EXPECT_EQ(copied.use_count(), 1);
}

TEST_F(UICameraDrawingTest, FillAmountSamplesEveryThirdPixelFromTheBottomLeft) {
    // In a 6 x 6 texture the samples fall on 0 and 3 along each axis, four pixels in all, so one
    // covered sample counts 0.25. Alpha in 4 bits has 15 steps: 0.02 x 15 = 0.3 rounds to 0 and is
    // lost, while 0.05 x 15 = 0.75 rounds to 1 and counts.
    const struct {
        const char* name;
        int x, y;
        float alpha;
        float fill;
    } cases[] = {
        {"pixel (3, 3), on the grid", 3, 3, 1, 0.25f},
        {"pixel (1, 1), between grid points", 1, 1, 1, 0},
        {"pixel (3, 2), which is (3, 3) counted from the top", 3, 2, 1, 0},
        {"pixel (0, 0)", 0, 0, 1, 0.25f},
        {"too faint for 4 bits of alpha", 3, 3, 0.02f, 0},
        {"faint but kept in 4 bits", 3, 3, 0.05f, 0.25f},
    };
    render();  // the first render is wiped by ClearBuffer
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dotAt(c.x, c.y, c.alpha);
        render();
        EXPECT_FLOAT_EQ(ui_->FillAmount(), c.fill);
    }
    // Six units wide around (2.5, 2.5), the square spans -0.5 to 5.5 and covers the centres of all
    // four sampled pixels, so the result is 4 / 4 = 1.
    dot_->transform().setLocalScale({6, 6, 1});
    dotAt(2, 2);  // covering the texture
    render();
    EXPECT_FLOAT_EQ(ui_->FillAmount(), 1);
}

TEST_F(UICameraDrawingTest, DontClearAccumulatesAndClearBufferWipesAfterTheNextRender) {
    dotAt(3, 3);
    render();
    EXPECT_FALSE(drawnAt(3, 3)) << "wiped after the first render";
    EXPECT_FALSE(ui_->ClearBuffer);
    render();
    EXPECT_TRUE(drawnAt(3, 3));

    // From here on each render adds to the last. The dots at (3, 3) and (0, 0) are both sample
    // points, which gives 2 / 4 = 0.5.
    ui_->setDontClear(true);
    dotAt(0, 0);
    render();
    EXPECT_TRUE(drawnAt(3, 3)) << "still there: the camera no longer clears";
    EXPECT_TRUE(drawnAt(0, 0));
    EXPECT_FLOAT_EQ(ui_->FillAmount(), 0.5f);

    // The wipe comes after the drawing of the same render, so even the dot drawn in that render is
    // gone when the amount is read.
    ui_->ClearBuffer = true;
    render();
    EXPECT_FLOAT_EQ(ui_->FillAmount(), 0) << "wiped once";
    dotAt(3, 0);
    render();
    EXPECT_FLOAT_EQ(ui_->FillAmount(), 0.25f) << "and drawing accumulates again from empty";

    // With the normal clear back, the dot from the previous render disappears and only the new one
    // is left.
    ui_->setDontClear(false);
    dotAt(0, 3);
    render();
    EXPECT_FALSE(drawnAt(3, 0));
    EXPECT_TRUE(drawnAt(0, 3));
}
