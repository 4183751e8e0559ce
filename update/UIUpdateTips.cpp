/*
 * Switches the prompt between asking and downloading, with downloading_ as the state. Cancel
 * requests quitting the app; OK asks the host for the update, and startDownload swaps the buttons
 * for the progress box. The host's figures are drawn by UpdateDownload, and Retry returns to
 * asking from either state.
 */
#include "update/UIUpdateTips.h"

#include <algorithm>

#include <fmt/format.h>

#include "app/GameConst.h"
#include "app/Platform.h"
#include "engine/loop/loop.h"
#include "engine/scene/game_object.h"

void UIUpdateTips::awake() {
    if (tavrin::Button* cancel = ubtnCancel.get())
        cancel->onClick.addListener([this] { onCancel(); });
    if (tavrin::Button* ok = ubtnOK.get()) ok->onClick.addListener([this] { onOk(); });
}

void UIUpdateTips::onEnable() {
    if (!downloading_) Retry();
}

void UIUpdateTips::show() {
    gameObject().setActive(true);
}

void UIUpdateTips::Retry() {
    downloading_ = false;
    if (tavrin::GameObject* box = boxDownload.get()) box->setActive(false);
    showButtons(true);
    if (tavrin::Text* desc = lbDesc.get()) desc->text = kAskingText;
}

void UIUpdateTips::onCancel() {
    tavrin::Loop::current().requestQuit();
}

// The check drops a second press, so one confirmation makes one request until Retry clears the
// state.
void UIUpdateTips::onOk() {
    if (downloading_) return;
    Platform::getInstance()->RequestUpdate(GameConst::OpenUrl);
    startDownload();
}

void UIUpdateTips::startDownload() {
    downloading_ = true;
    if (tavrin::Text* desc = lbDesc.get()) desc->text = kDownloadingText;
    if (tavrin::GameObject* box = boxDownload.get()) box->setActive(true);
    showButtons(false);
    // Clears figures left by an earlier attempt: with both sizes zero the bar is empty and the
    // text reads 0.00mb/0.00mb.
    UpdateDownload(0, 0);
}

void UIUpdateTips::UpdateDownload(int download, int total) {
    constexpr double kMebibyte = 1048576.0;
    if (tavrin::RectTransform* bar = mask.get()) {
        float width = 0;
        // A zero total must not reach the division. In double, 5242880 of 20971520 bytes gives
        // 0.25, so a width of 125 and the text 5.00mb/20.00mb.
        if (download != 0 && total != 0)
            width = static_cast<float>(static_cast<double>(download) / total * kFullBarWidth);
        // A host that reports more than the total, or negative sizes, still draws a bar
        // within its frame; the text keeps what the host said.
        bar->setSizeDelta({std::clamp(width, 0.0f, kFullBarWidth), bar->sizeDelta().y});
    }
    if (tavrin::Text* sizes = lbPro.get())
        sizes->text = fmt::format("{:.2f}mb/{:.2f}mb", static_cast<float>(download / kMebibyte),
                                  static_cast<float>(total / kMebibyte));
}

void UIUpdateTips::showButtons(bool shown) {
    for (const auto& button : {ubtnCancel, ubtnOK})
        if (tavrin::Button* b = button.get()) b->gameObject().setActive(shown);
}
