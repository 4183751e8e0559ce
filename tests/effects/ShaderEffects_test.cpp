/*
 * Checks the UI effects that give an Image a material of their own and fill it from their public
 * fields. The usual path is to build an inactive image, add an effect, set its fields, then
 * activate it and step once, so that the start creates the material; the tests then read the
 * properties back. The last group draws on a real GL ES device and compares pixels, and is skipped
 * where none can be opened. The default shader path and the shader directory are static, so a test
 * that changes them must have them restored.
 */
#include "effects/ShaderEffects.h"

#include <gtest/gtest.h>

#include <variant>

#include <nlohmann/json.hpp>

#include "engine/render/renderer.h"
#include "tests/effects/EffectsFixture.h"
#include "tests/engine/content/test_files.h"

using namespace tavrin;

namespace {

// A sprite over `rect` of a 1000 x 1000 texture.
std::shared_ptr<Sprite> spriteIn(Rect rect) {
    // Made once and shared by the sprites cut from it. At 1000 pixels a side, a pixel coordinate
    // divided by 1000 is the UV, and its name is what the tables expect for _MainTex.
    static const auto page = Texture::fromEncoded("page", test::makePng(1000, 1000));
    return test::spriteOf(page, 100, rect);
}

// A material value as text, for comparing tables of them.
std::string valueOf(const Material& m, const std::string& property) {
    // Holds just what was set on this material. "unset" therefore means the effect sent nothing
    // and the shader's default applies, while "none" means that it sent a null texture.
    const auto& own = m.properties();
    const auto it = own.find(property);
    if (it == own.end()) return "unset";
    if (const float* f = std::get_if<float>(&it->second)) return testing::PrintToString(*f);
    if (const Vector4* v = std::get_if<Vector4>(&it->second))
        return testing::PrintToString(std::vector<float>{v->x, v->y, v->z, v->w});
    // The last alternative tried: a value of any other type makes std::get throw, which fails the
    // test.
    const auto& texture = std::get<std::shared_ptr<Texture>>(it->second);
    return texture ? texture->name() : "none";
}

using Expected = std::vector<std::pair<std::string, std::string>>;
// Checks the listed properties only, so one that is sent but not listed goes unnoticed. To claim
// that something is not sent, list it as "unset".
void expectProperties(const Material& m, const Expected& expected) {
    for (const auto& [property, value] : expected)
        EXPECT_EQ(valueOf(m, property), value) << property;
}

class ShaderEffectsTest : public test::EffectsTest {
protected:
    // The path is static, and some tests point it at a missing or broken shader; without this,
    // later flow lights in the same process would look for that one.
    ~ShaderEffectsTest() override { UIFlowLight::ShaderDefaultPath = "Unlit/MaskFlowLight"; }
    // The textures look alike and differ in name alone, which is what valueOf reports.
    std::shared_ptr<Texture> named(const char* name) {
        return Texture::fromPixels(name, 1, 1, {255, 255, 255, 255});
    }
};

}  // namespace

TEST_F(ShaderEffectsTest, EachEffectSetsItsShadersPropertiesFromItsFields) {
    // The left half of the page: 500 / 1000 gives the right edge 0.5 in the _UvRect values below.
    const auto sprite = spriteIn({0, 0, 500, 1000});
    Image& a = image("FlowLight", sprite);
    auto& flowLight = a.gameObject().addComponent<UIFlowLight>();
    flowLight.LightTex = named("light");
    flowLight.LightColor = {1, 0.5f, 0, 1};
    // Sent as 3 / 1.5 = 2, unlike the speeds of the flow texture and the border below, which are
    // sent as they are.
    flowLight.Speed = {1.5f, 0};
    flowLight.FlowIntervalTime = 2;
    flowLight.IsBackAndForth = true;
    flowLight.IsAdditive = true;
    flowLight.IsUseImageColor = true;
    Image& b = image("FlowTex", sprite);
    auto& flowTex = b.gameObject().addComponent<UIFlowTex>();
    flowTex.EffectTex = named("effect");
    flowTex.NoiseTex = named("noise");
    flowTex.EffectScale = {2, 3};
    flowTex.Speed = {0.25f, -1};
    flowTex.DistortScale = {4, 5};
    flowTex.DistortSpeed = {6, 7};
    flowTex.DistortStrength = 0.5f;
    flowTex.IsOnlyEffTex = false;
    Image& c = image("Dissolve", sprite);
    auto& dissolve = c.gameObject().addComponent<UIDissolution>();
    dissolve.DissolveDirX = 1;
    dissolve.DissolveRimWidth = 0.1f;
    dissolve.ImageColor = {0, 1, 0, 1};
    Image& d = image("Border", sprite);
    auto& border = d.gameObject().addComponent<BorderFlowLight>();
    border.MaskTex = named("mask");
    border.Speed = 2;
    // Activated only now, with all fields set; the one step below starts all four effects.
    for (Image* i : {&a, &b, &c, &d}) i->gameObject().setActive(true);
    harness.step();

    ASSERT_TRUE(flowLight.material());
    // The image and the effect share one material object, so a later change through the effect's
    // pointer shows in what the image draws.
    EXPECT_EQ(a.material, flowLight.material());
    EXPECT_EQ(flowLight.material()->shader()->name(), "Unlit/MaskFlowLight");
    // An additive light sends 1 as _DstBlend; the effects below that send it without being
    // additive give 10.
    expectProperties(*flowLight.material(), {{"_DstBlend", "1"},
                                             {"_UvRect", "{ 0, 0, 0.5, 1 }"},
                                             {"_MainTex", "page"},
                                             {"_LightTex", "light"},
                                             {"_Mask", "unset"},  // the shader's own (white)
                                             {"_IsBackAndForth", "1"},
                                             {"_IsOnlyFlowLight", "1"},
                                             {"_IsAlphaLightTex", "0"},
                                             {"_Interval", "2"},
                                             {"_LightColor", "{ 1, 0.5, 0, 1 }"},
                                             {"_UseVertexColor", "1"},
                                             {"_Speed", "{ 2, 0, 0, 0 }"}});
    expectProperties(*flowTex.material(), {{"_DstBlend", "10"},
                                           {"_UvRect", "{ 0, 0, 0.5, 1 }"},
                                           {"_MainTex", "page"},
                                           {"_EffectTex", "effect"},
                                           {"_EffectScale", "{ 2, 3, 0, 0 }"},
                                           {"_Noise", "noise"},
                                           {"_DistortTex", "unset"},
                                           {"_IsOnlyEffTex", "0"},
                                           {"_IsAlphaTex", "0"},
                                           {"_Speed", "{ 0.25, -1, 0, 0 }"},  // as set
                                           {"_EffectColor", "{ 0.5, 0.5, 0.5, 1 }"},
                                           {"_UseVertexColor", "0"},
                                           {"_Brightness", "1"},
                                           {"_NoiseAdjust", "1"},
                                           {"_DistortParams", "{ 4, 5, 6, 7 }"},
                                           {"_DistortStrength", "0.5"}});
    // The dissolve tints through _Color and leaves both the blend factor and the main texture
    // alone.
    expectProperties(*dissolve.material(),
                     {{"_DstBlend", "unset"},
                      {"_MainTex", "unset"},  // the image's own texture is drawn
                      {"_UvRect", "{ 0, 0, 0.5, 1 }"},
                      {"_DissolveTex", "unset"},  // without a pattern: the shader's defaults
                      {"_DissolveTex_ST", "unset"},
                      {"_Color", "{ 0, 1, 0, 1 }"},
                      {"_DissolveDirX", "1"},
                      {"_DissolveDirY", "0"},
                      {"_DisRimColor", "{ 1, 1, 1, 1 }"},
                      {"_DisRimWidth", "0.1"}});
    // The border light sends no sprite rectangle, and its speed is a single float, not a vector.
    expectProperties(*border.material(), {{"_DstBlend", "10"},
                                          {"_UvRect", "unset"},
                                          {"_MainTex", "page"},
                                          {"_LightTex", "unset"},
                                          {"_Mask", "mask"},
                                          {"_IsOnlyFlowLight", "1"},
                                          {"_IsAlphaLightTex", "0"},
                                          {"_LightColor", "{ 1, 1, 1, 1 }"},
                                          {"_UseVertexColor", "0"},
                                          {"_Speed", "2"}});
    EXPECT_EQ(border.material()->shader()->name(), "Unlit/BorderFlowLightSimple");

    // A pattern sends both pattern properties.
    Image& e = image("Patterned", sprite);
    // The scale and offset go out only along with a pattern: the effect above had none, and both
    // properties stayed unset.
    auto& patterned = e.gameObject().addComponent<UIDissolution>();
    patterned.DissolveTex = named("pattern");
    patterned.DissolveTex_ST = {2, 2, 0.5f, 0};
    started(patterned);
    expectProperties(*patterned.material(),
                     {{"_DissolveTex", "pattern"}, {"_DissolveTex_ST", "{ 2, 2, 0.5, 0 }"}});
}

// Each component becomes 3 / speed, so a faster light gets a smaller number. A zero component is
// sent as 0, not as infinity, and the sign is kept: -3 gives -1.
TEST_F(ShaderEffectsTest, TheFlowLightsSpeedIsThreeOverEachComponent) {
    const struct {
        Vector2 speed;
        Vector4 sent;
    } cases[] = {{{0, 1.5f}, {0, 2, 0, 0}},
                 {{6, 0}, {0.5f, 0, 0, 0}},
                 {{0, 0}, {0, 0, 0, 0}},
                 {{-3, 0.3f}, {-1, 10, 0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::vector<float>{c.speed.x, c.speed.y}));
        auto& light = image("Light", nullptr).gameObject().addComponent<UIFlowLight>();
        light.Speed = c.speed;
        started(light);
        const Vector4 sent = light.material()->getVector("_Speed");
        // Compared with a tolerance because 0.3f is not exact in binary, so 3 / 0.3f need not be
        // exactly 10.
        EXPECT_FLOAT_EQ(sent.x, c.sent.x);
        EXPECT_FLOAT_EQ(sent.y, c.sent.y);
        EXPECT_EQ(sent.z, 0);
        EXPECT_EQ(sent.w, 0);
    }
}

TEST_F(ShaderEffectsTest, TheSpriteRectangleIsSentCutToTwoDecimals) {
    // The four numbers are left, bottom, right and top, each rounded to the nearest hundredth. In
    // the first case the right edge is (123 + 666) / 1000 = 0.789, sent as 0.79. The second uses
    // 0.125, 0.375 and 0.625, which are exact in binary and so are true ties; they go up to 0.13,
    // 0.38 and 0.63. Without a sprite the whole texture counts.
    const struct {
        const char* name;
        std::shared_ptr<Sprite> sprite;
        Vector4 uv;
    } cases[] = {
        {"to nearest", spriteIn({123, 456, 666, 544}), {0.12f, 0.46f, 0.79f, 1}},
        {"halves away from zero", spriteIn({125, 375, 500, 250}), {0.13f, 0.38f, 0.63f, 0.63f}},
        {"no sprite", nullptr, {0, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image& flowTexImage = image("FlowTex", c.sprite);
        auto& flowTex = flowTexImage.gameObject().addComponent<UIFlowTex>();
        Image& dissolveImage = image("Dissolve", c.sprite);
        auto& dissolve = dissolveImage.gameObject().addComponent<UIDissolution>();
        flowTexImage.gameObject().setActive(true);
        dissolveImage.gameObject().setActive(true);
        harness.step();
        // The casts give both list elements one type, without which the braced list could not be
        // deduced.
        for (const UIEffect* effect :
             {static_cast<UIEffect*>(&flowTex), static_cast<UIEffect*>(&dissolve)})
            EXPECT_EQ(effect->material()->getVector("_UvRect"), c.uv);
        EXPECT_EQ(UIEffect::uvRectOf(flowTexImage), c.uv);
    }
    EXPECT_TRUE(harness.messagesOf(log::Kind::Exception).empty()) << "no sprite is no failure";
}

TEST_F(ShaderEffectsTest, AMissingShaderOrImageLeavesTheImageAsItWas) {
    // Must come before the light starts, as that is when the shader is looked up.
    UIFlowLight::ShaderDefaultPath = "Unlit/Missing";
    Image& plain = image("Plain", nullptr);
    auto& light = plain.gameObject().addComponent<UIFlowLight>();
    started(light);
    EXPECT_EQ(light.material(), nullptr);
    EXPECT_EQ(plain.material, nullptr);
    EXPECT_TRUE(harness.messagesOf(log::Kind::Exception).empty()) << "silently";

    GameObject& bare = world().createUiObject("Bare");
    // The object is already active, so the next step starts the effect; its failure ends up in the
    // log, not in this test's call.
    bare.addComponent<UIDissolution>();
    harness.step();
    const auto errors = harness.messagesOf(log::Kind::Exception);
    // Nothing was logged for the missing shader above, so the single error belongs to the bare
    // object.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].condition.find("Bare: a UI effect needs an Image"), std::string::npos);
}

TEST_F(ShaderEffectsTest, AShaderTheDeviceCannotDrawLeavesTheImageAsItWas) {
    std::string why;
    auto device = test::openDevice(why);
    if (!device) GTEST_SKIP() << "no GL ES device: " << why;
    test::TempDir dir;
    // Works on a copy of the shader folder, so the other shaders can still be found there and the
    // real folder gains no broken file.
    std::filesystem::copy(test::shaderFolder(), dir.path() / "shaders",
                          std::filesystem::copy_options::recursive);
    test::writeFile(dir.path() / "shaders/Unlit/Broken.frag", "#version 300 es\nnot glsl\n");
    Shader::setDirectory(dir.path() / "shaders");
    UIFlowLight::ShaderDefaultPath = "Unlit/Broken";
    Image& plain = image("Plain", nullptr);
    started(plain.gameObject().addComponent<UIFlowLight>());
    // Must stay an EXPECT: an ASSERT would return on failure and skip the line that puts the
    // shader directory back.
    EXPECT_EQ(plain.material, nullptr);
    Shader::setDirectory(test::shaderFolder());
}

TEST_F(ShaderEffectsTest, TheMaterialIsReleasedWithTheEffect) {
    Image& shown = image("Shown", nullptr);
    auto& light = shown.gameObject().addComponent<BorderFlowLight>();
    started(light);
    // A weak pointer watches the material without keeping it alive, so it expires only once both
    // the effect and the image have let go.
    std::weak_ptr<Material> material = light.material();
    ASSERT_FALSE(material.expired());
    light.destroy();
    harness.step();
    EXPECT_EQ(shown.material, nullptr) << "the image draws with its own material again";
    EXPECT_TRUE(material.expired());

    // An image given another material since keeps it.
    auto& again = shown.gameObject().addComponent<BorderFlowLight>();
    // The object is active already, so a step alone starts the new effect.
    harness.step();
    auto other = std::make_shared<Material>(Shader::find("UI/Default"));
    // Takes the place of the effect's material. On its way out the effect may clear the image's
    // material only while that is still its own.
    shown.material = other;
    again.destroy();
    harness.step();
    EXPECT_EQ(shown.material, other);
}

TEST_F(ShaderEffectsTest, TemplatesSetTheFieldsTexturesIncluded) {
    // Texture fields are given by name and resolved while the template is read: "black" must
    // become the very texture builtinTexture returns. The values then take the same path as fields
    // set in code, so Speed 3 is sent as 3 / 3 = 1.
    const nlohmann::json data = {{"name", "Shine"},
                                 {"rect", {{"sizeDelta", {32, 32}}}},
                                 {"components",
                                  {{{"type", "Image"}, {"fields", nlohmann::json::object()}},
                                   {{"type", "UIFlowLight"},
                                    {"fields",
                                     {{"LightTex", "black"},
                                      {"Speed", {3, 0}},
                                      {"IsAdditive", true},
                                      {"LightColor", {1, 0, 0, 1}}}}}}}};
    GameObject& shine = world().instantiate(data, &canvas->transform());
    harness.step();
    auto* light = shine.getComponent<UIFlowLight>();
    ASSERT_TRUE(light && light->material());
    EXPECT_EQ(light->material()->getTexture("_LightTex"), builtinTexture("black"));
    EXPECT_EQ(light->material()->getVector("_Speed"), (Vector4{1, 0, 0, 0}));
    EXPECT_EQ(light->material()->getFloat("_DstBlend"), 1);
    EXPECT_EQ(light->material()->getColor("_LightColor"), (Color{1, 0, 0, 1}));
}

// ---- drawn ----

namespace {

// Opens the device in SetUp because a skip there keeps the test body from running, so no test
// draws without one.
class ShaderEffectsDrawingTest : public ShaderEffectsTest {
protected:
    void SetUp() override {
        std::string why;
        device_ = test::openDevice(why);
        if (!device_) GTEST_SKIP() << "no GL ES device: " << why;
        GameObject& eye = world().createObject("Camera");
        eye.addComponent<Camera>().backgroundColor = {0.1f, 0.1f, 0.1f, 1};
    }
    // The frame sprite in the right half of a wider atlas, magenta on its left.
    std::shared_ptr<Sprite> framedSprite() {
        // Magenta marks the part of the atlas that belongs to no sprite: an effect that strays
        // outside its UV rectangle shows it at once.
        std::vector<std::uint8_t> pixels = test::solidPixels(64, 32, {255, 0, 255, 255});
        auto frame = test::textures::frame();
        const auto& src = frame->pixels();
        // Copies row by row, as the atlas is twice as wide as the frame. At 4 bytes a pixel, row 1
        // goes from byte 128 of the frame to byte (64 + 32) * 4 = 384 of the atlas.
        for (int y = 0; y < 32; ++y)
            std::copy_n(src.begin() + y * 32 * 4, 32 * 4, pixels.begin() + (y * 64 + 32) * 4);
        return test::spriteOf(Texture::fromPixels("atlas", 64, 32, std::move(pixels)), 100,
                              {32, 0, 32, 32});
    }
    // The target has the 96 x 96 size that the fixture gives the screen, so canvas units match its
    // pixels and an image centred at (48, 48) covers the middle pixel.
    std::shared_ptr<Texture> draw() {
        auto screen = RenderTexture::create(96, 96);
        renderer_.render(screen.get());
        return screen->readPixels();
    }
    std::unique_ptr<GraphicsDevice> device_;
    // Declared after the device so that it is destroyed first, while the device is still open.
    Renderer renderer_{world()};
};

}  // namespace

TEST_F(ShaderEffectsDrawingTest, AFlowLightAtAFixedTime) {
    Image& shown = image("Shown", framedSprite(), {48, 48}, 64);
    auto& light = shown.gameObject().addComponent<UIFlowLight>();
    light.LightTex = test::textures::band();
    light.LightColor = {1, 1, 0.6f, 1};
    light.Speed = {1.5f, 0};  // a pass takes 2 s
    light.FlowIntervalTime = 1;
    // On by default, as the _IsOnlyFlowLight of 1 above shows; switched off here so that the
    // sprite itself is drawn too.
    light.IsOnlyFlowLight = false;
    started(light);
    // Set by hand after the start, with no step before the draw, so the picture does not depend on
    // how far the harness moved the clock.
    world().time().time = 0.8f;  // 40 % through the pass
    auto image = draw();
    test::expectMatchesGolden(*image, "flow_light_image", "tests/effects/golden");
    // The 2 s pass is over and the 1 s interval lasts until 3 s, so the middle pixel has the
    // sprite's own colour.
    world().time().time = 2.5f;  // resting: the plain frame
    auto resting = draw();
    EXPECT_EQ(test::describe(test::pixelAt(*resting, 48, 48)), "(250, 230, 120, 255)");
}

TEST_F(ShaderEffectsDrawingTest, ADissolveAtAFixedProgress) {
    Image& shown = image("Shown", framedSprite(), {48, 48}, 64);
    auto& dissolve = shown.gameObject().addComponent<UIDissolution>();
    dissolve.DissolveTex = test::textures::noise();
    dissolve.DissolveRimColor = {1, 0.5f, 0, 1};
    dissolve.DissolveRimWidth = 0.08f;
    dissolve.DissolveDirY = 1;
    started(dissolve);
    // Possible only after the start, which creates the material.
    dissolve.material()->setFloat("_Progress", 0.45f);  // driven from outside
    auto image = draw();
    test::expectMatchesGolden(*image, "dissolve_image", "tests/effects/golden");
    // Fully dissolved, the image leaves the camera's background: 0.1 * 255 = 25.5, read back as
    // 26.
    dissolve.material()->setFloat("_Progress", 1);
    EXPECT_EQ(test::describe(test::pixelAt(*draw(), 48, 48)), "(26, 26, 26, 255)") << "gone";
}
