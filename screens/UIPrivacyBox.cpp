/*
 * Holds back a caller's next step until consent is stored. Check keeps the callback in action and
 * runs it straight away if the key has a value; otherwise it pops the box open, and OnOk stores
 * the value and runs the callback, while OnCancel asks the loop to quit. The two text panels open
 * and close on their own, through the same scale effects as the box.
 */
#include "screens/UIPrivacyBox.h"

#include <string>

#include "core/LogManager.h"
#include "engine/base/ease.h"
#include "engine/loop/loop.h"
#include "engine/scene/game_object.h"
#include "engine/storage/storage.h"
#include "engine/tween/tween.h"

namespace {

void listen(const tavrin::Handle<tavrin::Button>& button, std::function<void()> handler) {
    if (tavrin::Button* b = button.get()) b->onClick.addListener(std::move(handler));
}

// A packaged text by name; a missing one shows empty and is logged as an error.
void fill(const tavrin::Handle<tavrin::Text>& target, const char* resource) {
    const std::optional<std::string> body = tavrin::storage::loadTextResource(resource);
    if (!body) LogManager::Error(std::string("missing packaged text \"") + resource + "\"");
    tavrin::Text* shown = target.get();
    if (!shown) return;
    shown->text = body.value_or("");
    // The height is measured after the new text is set, so that the rectangle fits this text; the
    // width stays as laid out.
    if (auto* rect = dynamic_cast<tavrin::RectTransform*>(&shown->gameObject().transform()))
        rect->setSizeWithCurrentAnchors(tavrin::RectTransform::Axis::Vertical,
                                        shown->preferredHeight());
}

}  // namespace

void UIPrivacyBox::start() {
    listen(btnUser, [this] { OnUser(); });
    listen(btnPrivacy, [this] { OnPrivacy(); });
    listen(btnOk, [this] { OnOk(); });
    listen(btnCancel, [this] { OnCancel(); });
    listen(btnClose, [this] { BtnClose(); });
    listen(btnClose1, [this] { BtnClose1(); });
    fill(text, "User");
    fill(text1, "Privacy");
}

void UIPrivacyBox::Check(std::function<void()> waiting) {
    action = std::move(waiting);
    tavrin::storage::SettingsStore& store = tavrin::storage::settings();
    // An empty stored value counts as no consent, the same as a missing key.
    if (!store.hasKey(kConsentKey) || store.getString(kConsentKey).empty()) {
        OpenUIEffect(gameObject().transform());
        if (tavrin::RectTransform* mask = uiMask.get()) mask->gameObject().setActive(true);
        return;
    }
    onAction();
}

void UIPrivacyBox::OnOk() {
    // Stored before the callback runs, so a Check made from inside it passes straight through.
    tavrin::storage::settings().setString(kConsentKey, "1");
    onAction();
    gameObject().setActive(false);
    if (tavrin::RectTransform* mask = uiMask.get()) mask->gameObject().setActive(false);
}

void UIPrivacyBox::OnCancel() {
    tavrin::Loop::current().requestQuit();
}

void UIPrivacyBox::OnUser() {
    if (tavrin::RectTransform* panel = UIUserAgreement.get()) OpenUIEffect(*panel);
}

void UIPrivacyBox::OnPrivacy() {
    if (tavrin::RectTransform* panel = UIPrivacy.get()) OpenUIEffect(*panel);
}

void UIPrivacyBox::BtnClose() {
    if (tavrin::RectTransform* panel = UIPrivacy.get()) CloseUIEffect(*panel);
}

void UIPrivacyBox::BtnClose1() {
    if (tavrin::RectTransform* panel = UIUserAgreement.get()) CloseUIEffect(*panel);
}

void UIPrivacyBox::onAction() {
    // The callback is moved out and the member cleared before the call. It therefore runs once per
    // Check, and it may call Check itself without its new callback being wiped afterwards. A
    // moved-from std::function has no defined content, hence the explicit nullptr.
    std::function<void()> waiting = std::move(action);
    action = nullptr;
    if (waiting) waiting();
}

void UIPrivacyBox::OpenUIEffect(tavrin::Transform& tr) {
    // An effect still running on this transform would compete with the new one for the scale.
    tavrin::tween::killTweensOf(tr);
    tr.setLocalScale({0, 0, 0});
    tr.gameObject().setActive(true);
    tavrin::tween::scaleTo(tr, 1, kPanelSeconds).setEase(tavrin::Ease::OutBack, 1);
}

// The panel is hidden by its scale; a pop-open still running is stopped first, or it would
// bring the panel back.
void UIPrivacyBox::CloseUIEffect(tavrin::Transform& tr) {
    tavrin::tween::killTweensOf(tr);
    tr.setLocalScale({0, 0, 0});
    tavrin::tween::scaleTo(tr, 0, kPanelSeconds).setEase(tavrin::Ease::OutBack, 1);
}
