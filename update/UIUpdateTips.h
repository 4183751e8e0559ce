#pragma once
// The app-update prompt: shown when a newer app version is published, it asks the player to
// download the new package; on confirmation the host downloads and installs it while the
// prompt shows the progress.
#include <cstdint>

#include "app/StartScreens.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"
#include "engine/ui/widgets.h"

class UIUpdateTips : public tavrin::Component, public UpdatePrompt {
public:
    static constexpr float kFullBarWidth = 500;
    static constexpr const char* kAskingText = "应用已经更新,确定前往下载?";
    static constexpr const char* kDownloadingText = "应用下载中， 请勿退出";

    void awake() override;
    void onEnable() override;

    void show() override;
    void Retry() override;
    void onCancel();
    void onOk();
    void startDownload();
    void UpdateDownload(int download, int total) override;

    bool downloading() const { return downloading_; }

    tavrin::Handle<tavrin::Button> ubtnCancel, ubtnOK;
    tavrin::Handle<tavrin::GameObject> boxDownload;
    tavrin::Handle<tavrin::RectTransform> mask;
    tavrin::Handle<tavrin::Text> lbPro;
    tavrin::Handle<tavrin::Text> lbDesc;

    template <class Fields>
    static void describeFields(Fields& fields) {
        fields.field("ubtnCancel", &UIUpdateTips::ubtnCancel)
            .field("ubtnOK", &UIUpdateTips::ubtnOK)
            .field("boxDownload", &UIUpdateTips::boxDownload)
            .field("mask", &UIUpdateTips::mask)
            .field("lbPro", &UIUpdateTips::lbPro)
            .field("lbDesc", &UIUpdateTips::lbDesc);
    }

private:
    void showButtons(bool shown);
    // A download asked of the host is under way: re-activation keeps showing it instead of
    // asking again (and so starting a second download).
    bool downloading_ = false;
};
