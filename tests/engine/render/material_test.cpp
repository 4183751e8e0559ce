/*
 * Checks how shaders are found by name, how materials layer their own values over a shader's
 * defaults, and what the effect shaders draw. The shader tests run on a temporary copy of the
 * shader folder, so they can add broken files to it. The effect tests set up a sprite and a
 * material, draw a frame, compare it with a golden image, and then read single pixels that state
 * what the picture has to show. Effects that move take their time from the world's clock, which
 * the tests set by hand.
 */
#include "engine/render/material.h"

#include <gtest/gtest.h>

#include "tests/engine/render/render_fixture.h"

namespace tavrin {
namespace {

class ShaderTest : public ::testing::Test {
protected:
    ShaderTest() {
        std::filesystem::copy(test::shaderFolder(), root_ / "shaders",
                              std::filesystem::copy_options::recursive);
        // The folder is static state of Shader. The destructor clears it while the temporary
        // folder still exists, since members are destroyed after the destructor's body has run.
        Shader::setDirectory(root_ / "shaders");
    }
    ~ShaderTest() override { Shader::setDirectory({}); }
    test::TempDir dir_;
    // Must stay below dir_, because members are initialised in the order of declaration and this
    // one reads the path of dir_.
    std::filesystem::path root_ = dir_.path();
};

TEST_F(ShaderTest, FindsShadersByNameOnceWithTheirDefaults) {
    auto dissolve = Shader::find("Unlit/UIDissolution");
    ASSERT_TRUE(dissolve);
    // Compares pointers: a second find returns the same shader object, not a freshly loaded one.
    EXPECT_EQ(Shader::find("Unlit/UIDissolution"), dissolve);
    EXPECT_EQ(dissolve->name(), "Unlit/UIDissolution");
    EXPECT_NE(dissolve->fragmentSource().find("_Progress"), std::string::npos);
    EXPECT_NE(dissolve->vertexSource().find("_MatrixVP"), std::string::npos);  // Default.vert
    const auto& st = std::get<Vector4>(dissolve->defaults().at("_DissolveTex_ST"));
    EXPECT_EQ(st, (Vector4{1, 1, 0, 0}));
    // Also a pointer comparison, so the default is the shared built-in texture itself.
    EXPECT_EQ(std::get<std::shared_ptr<Texture>>(dissolve->defaults().at("_DissolveTex")),
              builtinTexture("grey"));
    for (const char* name :
         {"Sprites/Default", "UI/Default", "UI/Hollow", "Hidden/SpriteMask", "Unlit/MaskFlowLight",
          "Unlit/UIFlowTex", "Unlit/BorderFlowLightSimple"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Shader::find(name));
    }
}

TEST_F(ShaderTest, NamesCannotReachOutsideTheShaderFolder) {
    // The file really exists one level above the shader folder, so "../Outside" would load if
    // names were joined to the path unchecked. A refused name gives null, not an exception.
    test::writeFile(root_ / "Outside.frag", "#version 300 es\nvoid main() {}\n");
    for (const char* name : {"Outside", "../Outside", "Unlit/../../Outside", "/tmp/Outside",
                             "Unlit//MaskFlowLight", "", "Unlit/", "Nope/Missing"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Shader::find(name), nullptr);
    }
    Shader::setDirectory({});
    EXPECT_EQ(Shader::find("Unlit/MaskFlowLight"), nullptr);  // no folder: no shaders
}

TEST_F(ShaderTest, MalformedDefaultsAreAnErrorNamingTheShader) {
    const auto shaders = root_ / "shaders";
    // In turn: not an object, a vector of two numbers, an unknown texture name, an unsupported
    // type, and text that does not parse.
    const char* bad[] = {"[1, 2]", "{\"_X\": [1, 2]}", "{\"_X\": \"purple\"}", "{\"_X\": true}",
                         "{broken"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        test::writeFile(shaders / "UI/Bad.frag", "#version 300 es\nvoid main() {}\n");
        // The same name is tried with each text, so a failed load must not be remembered as a
        // result; a find that returned quietly would reach ADD_FAILURE.
        test::writeFile(shaders / "UI/Bad.json", text);
        try {
            Shader::find("UI/Bad");
            ADD_FAILURE() << "no error";
        } catch (const RenderError& e) {
            EXPECT_NE(std::string(e.what()).find("shader UI/Bad"), std::string::npos) << e.what();
        }
    }
}

TEST_F(ShaderTest, MaterialsReadTheirValueThenTheShadersDefaultThenZero) {
    Material material(Shader::find("Unlit/MaskFlowLight"));
    EXPECT_EQ(material.name, "Unlit/MaskFlowLight");
    EXPECT_EQ(material.getColor("_LightColor"), Color::white());  // the shader's default
    material.setColor("_LightColor", {1, 0, 0, 0.5f});
    EXPECT_EQ(material.getColor("_LightColor"), (Color{1, 0, 0, 0.5f}));
    // Colours and vectors share one stored value, and below a float read takes the first component
    // of a vector.
    EXPECT_EQ(material.getVector("_LightColor"), (Vector4{1, 0, 0, 0.5f}));
    material.setVector("_Speed", {2, 0, 0, 0});
    EXPECT_FLOAT_EQ(material.getFloat("_Speed"), 2);
    EXPECT_FLOAT_EQ(material.getFloat("_Unknown"), 0);
    // Reading an unknown property gives zero without creating it.
    EXPECT_FALSE(material.hasProperty("_Unknown"));
    EXPECT_TRUE(material.hasProperty("_Interval"));
    EXPECT_EQ(material.getTexture("_Mask"), builtinTexture("white"));
    auto light = test::textures::band();
    material.setTexture("_LightTex", light);
    EXPECT_EQ(material.getTexture("_LightTex"), light);
    // _Interval is a number, so asking for it as a texture gives null.
    EXPECT_EQ(material.getTexture("_Interval"), nullptr);
    EXPECT_THROW(Material(nullptr), RenderError);
}

TEST_F(ShaderTest, BlendFactorsComeFromTheBlendProperties) {
    // Code 1 stands for One and 10 for OneMinusSrcAlpha. Unset properties and codes without a
    // meaning here, such as 11 or 2.5, fall back to ordinary alpha blending.
    const struct {
        const char* name;
        float src, dst;  // < 0: not set
        BlendFactor wantSrc, wantDst;
    } cases[] = {
        {"unset", -1, -1, BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha},
        {"additive", -1, 1, BlendFactor::SrcAlpha, BlendFactor::One},
        {"normal", -1, 10, BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha},
        {"premultiplied", 1, 10, BlendFactor::One, BlendFactor::OneMinusSrcAlpha},
        {"unknown codes", 11, 2.5f, BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Material material(Shader::find("UI/Default"));
        if (c.src >= 0) material.setFloat("_SrcBlend", c.src);
        if (c.dst >= 0) material.setFloat("_DstBlend", c.dst);
        EXPECT_EQ(material.srcBlend(), c.wantSrc);
        EXPECT_EQ(material.dstBlend(), c.wantDst);
    }
}

// ---- the effects, drawn ----

class EffectTest : public test::DrawingTest {
protected:
    // A frame sprite packed in the right half of a wider atlas, 2 units square, and the
    // material drawing it.
    Material& showWith(const char* shader, Vector3 at = {0, 0, 0}) {
        // The left half is filled with magenta, so an effect that samples outside the sprite's
        // part of the atlas shows up in the picture.
        std::vector<std::uint8_t> pixels = test::solidPixels(64, 32, {255, 0, 255, 255});
        auto frame = test::textures::frame();
        const auto& src = frame->pixels();
        // Copies row by row, four bytes a pixel, shifted 32 pixels right: row 1 goes from byte 128
        // of the frame to byte 384 of the atlas.
        for (int y = 0; y < 32; ++y)
            std::copy_n(src.begin() + y * 32 * 4, 32 * 4, pixels.begin() + (y * 64 + 32) * 4);
        atlas_ = Texture::fromPixels("atlas", 64, 32, std::move(pixels));
        sprite_ = test::spriteOf(atlas_, 16, {32, 0, 32, 32});
        auto material = std::make_shared<Material>(Shader::find(shader));
        const Rect uv = sprite_->uvRect();
        // Passed as two corners, not corner and size: this sprite has (0.5, 0, 1, 1).
        material->setVector("_UvRect", {uv.x, uv.y, uv.x + uv.width, uv.y + uv.height});
        makeSprite(sprite_, at).material = material;
        // A second call replaces atlas_ and sprite_, but earlier materials are kept here. The
        // returned reference points at the material itself, so it stays valid when the vector
        // grows.
        materials_.push_back(material);
        return *material;
    }
    std::shared_ptr<Texture> atlas_;
    std::shared_ptr<Sprite> sprite_;
    std::vector<std::shared_ptr<Material>> materials_;
};

TEST_F(EffectTest, FlowLightBandMovesWithTimeOverTheSprite) {
    makeCamera();
    Material& m = showWith("Unlit/MaskFlowLight");
    m.setTexture("_LightTex", test::textures::band());
    m.setColor("_LightColor", {1, 1, 0.6f, 1});
    m.setVector("_Speed", {2, 0, 0, 0});  // a pass takes 2 s
    // A pass of 2 s and a rest of 1 s make a cycle of 3 s, so time 2.5 below falls into the rest.
    m.setFloat("_Interval", 1);
    m.setFloat("_IsOnlyFlowLight", 0);
    harness_.world().time().time = 0.8f;  // 40 % through the pass: the band at 30 % across
    auto image = draw();
    test::expectMatchesGolden(*image, "flow_light");

    // Where the band is, the image is brighter; a moment later the band has moved on.
    const Color32 lit = test::pixelAt(*image, 41, 48);
    // The sprite covers columns 32 to 64, so 30 % across is column 41.6, inside the pixel read
    // above, while 54 is about 70 % across and off the band.
    const Color32 unlit = test::pixelAt(*image, 54, 48);
    EXPECT_GT(lit.r + lit.g + lit.b, unlit.r + unlit.g + unlit.b + 150);
    harness_.world().time().time = 1.6f;  // 80 %: the band at 90 % across
    auto later = draw();
    EXPECT_LT(test::pixelAt(*later, 41, 48).g, lit.g);
    harness_.world().time().time = 2.5f;  // resting between passes: the plain image
    auto resting = draw();
    // Compared as text, so a failure prints the colours.
    EXPECT_EQ(test::describe(test::pixelAt(*resting, 41, 48)),
              test::describe(test::pixelAt(*resting, 54, 48)));
}

TEST_F(EffectTest, DissolveAtAFixedProgress) {
    makeCamera();
    Material& m = showWith("Unlit/UIDissolution", {-1.2f, 0, 0});
    m.setTexture("_DissolveTex", test::textures::noise());
    m.setColor("_DisRimColor", {1, 0.5f, 0, 1});
    m.setFloat("_DisRimWidth", 0.08f);
    m.setFloat("_Progress", 0.4f);
    Material& directed = showWith("Unlit/UIDissolution", {1.2f, 0, 0});
    directed.setTexture("_DissolveTex", test::textures::noise());
    directed.setFloat("_DissolveDirX", 1);
    directed.setFloat("_DisRimWidth", 0.05f);
    directed.setFloat("_Progress", 0.5f);
    auto image = draw();
    test::expectMatchesGolden(*image, "dissolve");

    m.setFloat("_Progress", 0);
    directed.setFloat("_Progress", 1);
    auto ends = draw();  // whole, and gone
    // Columns 28 and 67 are the centres of the two sprites, at 16 pixels a unit: 48 - 19.2 and 48
    // + 19.2. The first shows the frame's own colour, the second the background.
    EXPECT_EQ(test::describe(test::pixelAt(*ends, 28, 48)), "(250, 230, 120, 255)");
    EXPECT_EQ(test::describe(test::pixelAt(*ends, 67, 48)), "(26, 26, 26, 255)");
}

TEST_F(EffectTest, FlowTextureAndBorderLight) {
    makeCamera();
    Material& flow = showWith("Unlit/UIFlowTex", {-1.2f, 0, 0});
    flow.setTexture("_EffectTex",
                    test::textures::checker(16, 4, {255, 255, 255, 255}, {0, 0, 0, 255}));
    flow.setVector("_EffectScale", {2, 2, 0, 0});
    flow.setVector("_Speed", {0.25f, 0, 0, 0});
    flow.setTexture("_DistortTex", test::textures::noise());
    flow.setFloat("_DistortStrength", 0.05f);
    flow.setFloat("_IsOnlyEffTex", 0);
    Material& border = showWith("Unlit/BorderFlowLightSimple", {1.2f, 0, 0});
    border.setColor("_LightColor", {0.3f, 1, 1, 1});
    border.setFloat("_BorderWidth", 0.25f);
    border.setFloat("_IsOnlyFlowLight", 0);
    harness_.world().time().time = 1.2f;  // the border light's head 60 % round, on the top
    auto image = draw();
    test::expectMatchesGolden(*image, "flow_tex_border_light");

    // The flowing checker brightens the image in its white squares only, and moves.
    const Color32 plain{250, 230, 120, 255};
    // Counts both kinds along ten pixels of one row, because an effect that brightened everything,
    // or nothing, would leave one of the counts at zero.
    int brighter = 0, same = 0;
    for (int x = 24; x < 34; ++x) {
        const Color32 p = test::pixelAt(*image, x, 48);
        (test::near(p, plain) ? same : brighter) += 1;
    }
    EXPECT_GT(brighter, 0);
    EXPECT_GT(same, 0);
    // The border light shines on the top edge behind its head, not on the bottom edge.
    EXPECT_GT(test::pixelAt(*image, 67, 33).g, 150);
    // The sprite covers rows 32 to 64, so rows 33 and 63 lie in its top and bottom border. The
    // lower one must keep the frame's own border colour.
    EXPECT_EQ(test::describe(test::pixelAt(*image, 67, 63)), "(40, 60, 160, 255)");
}

TEST_F(EffectTest, HollowOverlayDarkensAllButItsHole) {
    makeCamera();
    auto overlay = std::make_shared<Material>(Shader::find("UI/Hollow"));
    overlay->setColor("_Color", {0, 0, 0, 0.7f});
    // In fractions of the cover with y counted upwards: a centre at 0.3 is row 67 of 96, and a
    // half height of 0.15 is 14 rows.
    overlay->setVector("_Hollow", {0.5f, 0.3f, 0.25f, 0.15f});  // centre and half size
    // Two pixels at a third of a pixel per unit make 6 units, which fills the 96-pixel view.
    auto& cover =
        makeSprite(test::spriteOf(test::solidTexture(2, 2, {255, 255, 255, 255}), 1.0f / 3), {});
    cover.material = overlay;
    // Puts the cover over the frames, although they are created after it.
    cover.sortingOrder = 10;
    makeSprite(test::spriteOf(test::textures::frame(), 16), {-1, -1.2f, 0});
    makeSprite(test::spriteOf(test::textures::frame(), 16), {1.2f, 1.2f, 0});
    auto image = draw();
    test::expectMatchesGolden(*image, "hollow");
    // The hole spans 24..72 across and 53..82 down; the frame under it shows as it is.
    EXPECT_EQ(test::describe(test::pixelAt(*image, 30, 70)), "(250, 230, 120, 255)");
    // Black at 0.7 leaves 0.3 of what lies beneath: the border (40, 60, 160) becomes (12, 18, 48),
    // and the middle (250, 230, 120) becomes (75, 69, 36).
    EXPECT_EQ(test::describe(test::pixelAt(*image, 20, 70)), "(12, 18, 48, 255)");
    EXPECT_EQ(test::describe(test::pixelAt(*image, 67, 29)), "(75, 69, 36, 255)");
}

}  // namespace
}  // namespace tavrin
