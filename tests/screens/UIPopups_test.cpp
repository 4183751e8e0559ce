// The error popup and the age notice of the example's first scene, through the root
// component and the scene's own close controls.
#include "screens/UIPopups.h"

#include <gtest/gtest.h>

#include "tests/screens/FirstSceneFixture.h"

using namespace tavrin;

namespace {

using UIPopupsTest = test::FirstSceneTest;

TEST_F(UIPopupsTest, ErrorPopupShowsTheMessageAndItsButtonClosesIt) {
    loadFirstScene();
    AppManager::Instance->popupError("网络错误");
    auto* popup = dynamic_cast<UIError*>(AppManager::Instance->uiError.get());
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->gameObject().activeSelf());
    EXPECT_EQ(popup->txtError->text, "网络错误");
    component<Button>("AppManager/Canvas/UIError/Close").onClick.invoke();
    EXPECT_FALSE(popup->gameObject().activeSelf());
}

TEST_F(UIPopupsTest, AgeNoticeClosesByItsButtonOnlyOnceOpened) {
    loadFirstScene();
    AppManager::Instance->ShowAge();
    UIAge& age = *find<UIAge>();
    Button& close = component<Button>("AppManager/Canvas/UIAge/Close");
    EXPECT_EQ(age.gameObject().transform().localScale().x, 0);
    // Frame by frame: the pop-open takes 0.3 s, and until it ends the button does nothing.
    double opened = now();
    while (!age.canHide() && now() - opened < 1) {
        close.onClick.invoke();
        ASSERT_TRUE(age.IsActive());
        step();
    }
    EXPECT_NEAR(now() - opened, UIAge::kPopSeconds, 0.03);
    EXPECT_FLOAT_EQ(age.gameObject().transform().localScale().x, 1);
    close.onClick.invoke();
    EXPECT_FALSE(age.IsActive());
    EXPECT_FALSE(AppManager::Instance->IsShowingAge());
    // Opened again, it pops open again.
    AppManager::Instance->ShowAge();
    EXPECT_TRUE(age.IsActive());
    EXPECT_FALSE(age.canHide());
}

}  // namespace
