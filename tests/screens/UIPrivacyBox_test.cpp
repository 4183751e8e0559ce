// The consent box of the example's first scene: consent asked once and remembered, the two
// packaged texts, and its panels' pop-open and close.
#include "screens/UIPrivacyBox.h"

#include <gtest/gtest.h>

#include "core/LogManager.h"
#include "tests/screens/FirstSceneFixture.h"
#include "update/UILoading.h"

using namespace tavrin;

namespace {

class UIPrivacyBoxTest : public test::FirstSceneTest {
protected:
    // Reaches the box through the loading screen's field, so loadFirstScene must have run. The
    // field has a more general type, hence the cast.
    UIPrivacyBox& box() {
        auto* held = dynamic_cast<UIPrivacyBox*>(find<UILoading>()->uiPrivacyBox.get());
        EXPECT_NE(held, nullptr);
        return *held;
    }
    bool maskShown() { return box().uiMask->gameObject().activeSelf(); }
};

TEST_F(UIPrivacyBoxTest, AsksOnceThenRunsTheActionAtOnce) {
    loadFirstScene();
    int runs = 0;
    // Without stored consent Check shows the box and holds the action back until the OK button is
    // pressed.
    box().Check([&] { ++runs; });
    step();
    EXPECT_TRUE(box().gameObject().activeSelf());
    EXPECT_TRUE(maskShown());
    EXPECT_EQ(runs, 0);
    box().btnOk->onClick.invoke();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(storage::settings().getString(UIPrivacyBox::kConsentKey), "1");
    EXPECT_FALSE(box().gameObject().activeSelf());
    EXPECT_FALSE(maskShown());
    // Calls the handler directly: had the action been kept after OK, runs would now be 2.
    box().onAction();  // the action was forgotten
    EXPECT_EQ(runs, 1);
    // With consent stored, Check calls the action before it returns, without a frame in between,
    // and the box stays hidden.
    box().Check([&] { ++runs; });
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(box().gameObject().activeSelf());
}

TEST_F(UIPrivacyBoxTest, ShowsThePackagedTexts) {
    loadFirstScene();
    box().gameObject().setActive(true);
    // The newly activated box gets a frame before its texts are read.
    step();
    EXPECT_EQ(box().text->text, *storage::loadTextResource("User"));
    EXPECT_EQ(box().text1->text, *storage::loadTextResource("Privacy"));
    EXPECT_GT(box().text->gameObject().rectTransform()->sizeDelta().y, 100)
        << "sized to the text's lines";
}

TEST_F(UIPrivacyBoxTest, AMissingTextShowsEmptyAndIsAnError) {
    test::TempDir empty("tavrin-no-texts");
    test::writeFile(std::filesystem::path(empty.str()) / "Version.txt", "1.0.0");
    // Must come before the scene is loaded, so the box looks for its texts in a folder that holds
    // nothing but Version.txt. The scene itself still loads, as loadFirstScene reads it by its
    // full path.
    storage::setResourceFolder(empty.str());
    loadFirstScene();
    box().gameObject().setActive(true);
    step();
    EXPECT_EQ(box().text->text, "");
    EXPECT_EQ(box().text1->text, "");
    const std::string log = storage::readAll(LogManager::logPath());
    EXPECT_NE(log.find("missing packaged text \"User\""), std::string::npos) << log;
    EXPECT_NE(log.find("missing packaged text \"Privacy\""), std::string::npos) << log;
}

TEST_F(UIPrivacyBoxTest, PanelsPopOpenAndACloseDuringTheOpeningWins) {
    loadFirstScene();
    box().Check({});
    step();
    Transform& user = *box().UIUserAgreement;
    box().btnUser->onClick.invoke();
    EXPECT_TRUE(user.gameObject().activeSelf());
    // The panel is active at once but starts at scale 0; after 0.4 s, or 20 frames, it has reached
    // full size.
    EXPECT_EQ(user.localScale().x, 0);
    stepFor(0.4);
    EXPECT_FLOAT_EQ(user.localScale().x, 1);

    box().btnClose1->onClick.invoke();
    EXPECT_EQ(user.localScale().x, 0);
    box().btnUser->onClick.invoke();
    stepFor(0.1);  // opening
    // Closes 0.1 s into the opening. An animation left running would raise the scale above 0 again
    // during the next 0.5 s. Closing works by scale alone, so the panel object stays active.
    box().btnClose1->onClick.invoke();
    stepFor(0.5);
    EXPECT_EQ(user.localScale().x, 0) << "the opening was stopped, not left to finish";
    EXPECT_TRUE(user.gameObject().activeSelf());
}

TEST_F(UIPrivacyBoxTest, DecliningQuitsTheApp) {
    loadFirstScene();
    box().Check({});
    step();
    box().btnCancel->onClick.invoke();
    EXPECT_TRUE(services.harness.loop().quitRequested());
    // A refusal is not stored, so a later Check has no consent to find and asks again.
    EXPECT_FALSE(storage::settings().hasKey(UIPrivacyBox::kConsentKey));
}

}  // namespace
