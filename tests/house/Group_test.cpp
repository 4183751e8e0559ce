/*
 * Checks how two components recolour the images below them when SetColor is given an index. The
 * fixture hangs three images under one root; each test adds its own component to that root, calls
 * SetColor and reads the images' colours back. Members are initialised in the order they are
 * declared, and image() uses h and root, so both must stay above the images.
 */
#include "house/Group.h"

#include <gtest/gtest.h>

#include "engine/render/material.h"
#include "engine/testing/harness.h"
#include "engine/ui/widgets.h"
#include "tests/engine/render/render_fixture.h"

using tavrin::Color;

namespace {

class GroupTest : public ::testing::Test {
protected:
    tavrin::test::Harness h;
    const tavrin::test::AppShaders shaders;
    tavrin::GameObject& root = h.world().createUiObject("Group");
    tavrin::Image& plain = image("plain", {0.2f, 0.4f, 0.6f, 0.5f});
    tavrin::Image& gray = image("gray", {0.3f, 0.3f, 0.3f, 1}, "GrayTest");
    tavrin::Image& hidden = image("hidden", {1, 1, 1, 1}, "GrayTest", false);

    tavrin::Image& image(const char* name, Color color, const char* material = nullptr,
                         bool active = true) {
        auto& o = h.world().createUiObject(name);
        o.transform().setParent(&root.transform());
        o.setActive(active);
        auto& i = o.addComponent<tavrin::Image>();
        i.color = color;
        // Each call builds its own Material, so gray and hidden share a name and a shader but not
        // an object.
        if (material) {
            i.material = std::make_shared<tavrin::Material>(tavrin::Shader::find("UI/Default"));
            i.material->name = material;
        }
        return i;
    }
};

TEST_F(GroupTest, GroupFadesOnlyTheGrayMaterialsGraphics) {
    auto& g = root.addComponent<Group>();
    g.defaultAlpha = 0.8f;
    g.SetColor(2);
    EXPECT_EQ(gray.color, (Color{0.3f, 0.3f, 0.3f, 0.01f}));
    EXPECT_EQ(hidden.color.a, 0.01f);  // collected though inactive
    EXPECT_EQ(plain.color, (Color{0.2f, 0.4f, 0.6f, 0.5f}));
    // Index 2 gave alpha 0.01 above; zero here and a negative index below both bring back
    // defaultAlpha.
    g.SetColor(0);
    EXPECT_EQ(gray.color, (Color{0.3f, 0.3f, 0.3f, 0.8f}));
    g.SetColor(-3);
    EXPECT_EQ(hidden.color.a, 0.8f);
}

TEST_F(GroupTest, Group1TintsEveryGraphicByIndex) {
    auto& g = root.addComponent<Group1>();
    struct Case {
        int index;
        Color plain;
    };
    // The cases run in this order on one component, so a row can build on the one before: index 0
    // finds the black left by 5.
    const Case cases[] = {
        {1, {0.2f, 0.4f, 0.6f, 0.01f}},
        {4, {0.7019608f, 0.5333334f, 0.3882353f, 0.01f}},
        {5, {0, 0, 0, 0.01f}},
        {0, {0, 0, 0, 1}},  // colour kept from the last tint, alpha back to the default
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        g.SetColor(c.index);
        EXPECT_EQ(plain.color, c.plain);
    }
    EXPECT_EQ(gray.color, (Color{0, 0, 0, 1}));
    // A graphic destroyed since is skipped.
    plain.gameObject().destroy();
    g.SetColor(4);
    EXPECT_EQ(gray.color, (Color{0.7019608f, 0.5333334f, 0.3882353f, 0.01f}));
}

}  // namespace
