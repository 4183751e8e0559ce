/*
 * Checks how an underline is built as a row of repeated characters under a text, and how a text is
 * turned into a clickable link. Fixed character widths replace real font measuring, so the
 * expected row follows from plain division: text width by the width of one line character,
 * rounded, and at least one.
 */
#include "ui/UnderLine.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/ui/UiKitFixture.h"

using namespace tavrin;

namespace {

class UnderLineTest : public uikit::UiKitTest {
protected:
    UnderLineTest() {
        // At size 20: "a" and "_" 10 pixels wide, "i" 5, "-" 20.
        metrics->widths = {{U'i', 0.25f}, {U'-', 1.0f}};
        TextMetrics::setCurrent(metrics);
    }
    Text& label(const std::string& text, int fontSize = 20) {
        RectTransform& r = box("Label", {375, 667}, {300, 40});
        // The box comes with an Image, which is removed so that the Text is the object's only
        // graphic.
        r.gameObject().getComponent<Image>()->destroy();
        Text& t = r.gameObject().addComponent<Text>();
        t.text = text;
        t.fontSize = fontSize;
        return t;
    }
    std::shared_ptr<FixedTextMetrics> metrics = std::make_shared<FixedTextMetrics>();
    // Every object named "Underline" at or below `t`.
    static int underlines(const Transform& t) {
        int n = t.gameObject().name() == "Underline" ? 1 : 0;
        for (const Transform* c : t.children()) n += underlines(*c);
        return n;
    }
};

}  // namespace

TEST_F(UnderLineTest, TheLineIsAsManyCharactersAsTheTextIsWide) {
    struct Case {
        const char* text;
        UnderLineType type;
        int fontSize;
        const char* line;
        float underscoreEms = 0.5f;
    };
    // Halves go to the even neighbour, so 9.5 and 8.5 round in different directions.
    const Case cases[] = {
        {"aaaaaaaaai", UnderLineType::Bottom, 20, "__________"},  // 95 / 10: 9.5 goes to 10
        {"aaaaaaaai", UnderLineType::Bottom, 20, "________"},     // 85 / 10: 8.5 goes to 8
        {"aaaaaaaaaa", UnderLineType::Center, 20, "-----"},       // 100 / 20
        {"ai", UnderLineType::Bottom, 20, "__"},                  // 15 / 10: 1.5 goes to 2
        // A character that measures nothing stays one.
        {"a", UnderLineType::Bottom, 0, "_"},
        {"aaaa", UnderLineType::Bottom, 20, "_", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The metrics are shared by the cases, so the underscore's width is set anew each time and
        // the zero of the last case stays there.
        metrics->widths[U'_'] = c.underscoreEms;
        Text& text = label(c.text, c.fontSize);
        // Set up inactive, as a template is read: the type is known when the line starts.
        text.gameObject().setActive(false);
        auto& under = text.gameObject().addComponent<UnderLine>();
        under.underLineType = c.type;
        under.linkText = &text;
        text.gameObject().setActive(true);
        step(3);
        ASSERT_EQ(text.transform().childCount(), 1);
        GameObject& line = text.transform().child(0)->gameObject();
        EXPECT_EQ(line.name(), "Underline");
        const Text* row = line.getComponent<Text>();
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->text, c.line);
        EXPECT_FALSE(row->raycastTarget);
        EXPECT_EQ(row->fontSize, c.fontSize) << "the text's own style";
        const RectTransform& r = *line.rectTransform();
        EXPECT_EQ(r.rect().size(), text.rectTransform().rect().size()) << "stretched over it";
        EXPECT_EQ(r.localScale(), (Vector3{1, 1, 1}));
        text.gameObject().destroy();
    }
}

// The count walks the whole subtree, so an underline growing under the first underline would be
// found too, and five frames give it time to appear.
TEST_F(UnderLineTest, AnUnderlinedTextUnderlinesOnceAndMayBecomeAButton) {
    Text& text = label("aaaa");
    auto& under = text.gameObject().addComponent<UnderLine>();
    under.linkText = &text;
    step(5);
    EXPECT_EQ(underlines(text.transform()), 1) << "the copy does not underline itself";

    Text& link = label("aaaa");
    int clicks = 0;
    // Both labels sit at the screen's centre; the link was built later, so the tap meets it first.
    under.CreateLink(&link, [&] { ++clicks; });
    step();
    tap({375, 667});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(under.CreateLink(nullptr, nullptr), nullptr);
}
