// The update prompt in the example's first scene, driven as the pipeline and the host drive
// it: shown by the version check, confirmed, then fed the host's download progress.
#include "update/UIUpdateTips.h"

#include <gtest/gtest.h>

#include "tests/screens/FirstSceneFixture.h"

using namespace tavrin;

namespace {

class UIUpdateTipsTest : public test::FirstSceneTest {
protected:
    UIUpdateTipsTest() {
        loadFirstScene();
        // The prompt starts hidden; the root component holds it for the pipeline.
        held = dynamic_cast<UIUpdateTips*>(AppManager::Instance->uiUpdateTips.get());
        EXPECT_NE(held, nullptr);
        tips().show();
        step();
    }
    UIUpdateTips& tips() { return *held; }
    bool downloadShown() { return tips().boxDownload->activeSelf(); }
    bool buttonsShown() {
        return tips().ubtnOK->gameObject().activeSelf() &&
               tips().ubtnCancel->gameObject().activeSelf();
    }
    // What the host sends during the download, by name on the root component.
    void hostProgress(const std::string& msg) {
        services.host.post("AppManager", "UpdateDownload", msg);
        step();
    }
    UIUpdateTips* held = nullptr;
    std::size_t downloadsAsked() { return services.host.callsTo("downloadAndInstall").size(); }
};

TEST_F(UIUpdateTipsTest, AsksThenDownloadsWithTheHostsProgress) {
    EXPECT_EQ(tips().lbDesc->text, UIUpdateTips::kAskingText);
    EXPECT_TRUE(buttonsShown());
    EXPECT_FALSE(downloadShown());

    tips().ubtnOK->onClick.invoke();
    ASSERT_EQ(downloadsAsked(), 1u);
    EXPECT_EQ(services.host.callsTo("downloadAndInstall")[0].args,
              std::vector<std::string>{GameConst::OpenUrl});
    EXPECT_EQ(tips().lbDesc->text, UIUpdateTips::kDownloadingText);
    EXPECT_FALSE(buttonsShown());
    EXPECT_TRUE(downloadShown());
    EXPECT_EQ(tips().lbPro->text, "0.00mb/0.00mb");

    struct Case {
        const char* msg;
        const char* text;
        float width;
    };
    for (const Case c :
         {Case{"1572864,3145728", "1.50mb/3.00mb", 250}, Case{"1048576,0", "1.00mb/0.00mb", 0},
          Case{"3145728,3145728", "3.00mb/3.00mb", 500},
          Case{"6291456,3145728", "6.00mb/3.00mb", 500},
          Case{"-1048576,3145728", "-1.00mb/3.00mb", 0}}) {
        SCOPED_TRACE(c.msg);
        hostProgress(c.msg);
        EXPECT_EQ(tips().lbPro->text, c.text);
        EXPECT_FLOAT_EQ(tips().mask->sizeDelta().x, c.width);
        EXPECT_EQ(tips().mask->sizeDelta().y, 24) << "the height is kept";
    }
}

TEST_F(UIUpdateTipsTest, ReactivationDuringADownloadDoesNotStartAnother) {
    tips().ubtnOK->onClick.invoke();
    hostProgress("1048576,3145728");
    tips().gameObject().setActive(false);
    tips().gameObject().setActive(true);
    EXPECT_EQ(tips().lbDesc->text, UIUpdateTips::kDownloadingText);
    EXPECT_FALSE(buttonsShown());
    tips().ubtnOK->onClick.invoke();  // even a stray confirm asks the host only once
    EXPECT_EQ(downloadsAsked(), 1u);

    // A failed download asks again, and a new confirm downloads again.
    services.host.post("AppManager", "DownloadFail");
    step();
    EXPECT_EQ(tips().lbDesc->text, UIUpdateTips::kAskingText);
    EXPECT_TRUE(buttonsShown());
    EXPECT_FALSE(downloadShown());
    tips().ubtnOK->onClick.invoke();
    EXPECT_EQ(downloadsAsked(), 2u);
}

TEST_F(UIUpdateTipsTest, CancelQuitsTheApp) {
    tips().ubtnCancel->onClick.invoke();
    EXPECT_TRUE(services.harness.loop().quitRequested());
    EXPECT_EQ(downloadsAsked(), 0u);
}

}  // namespace
