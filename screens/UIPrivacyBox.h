/*
 * Ties one pending callback to a stored answer: Check hands it in, onAction gives it out. The
 * widget handles are exposed by name through describeFields and get their listeners in start, so
 * they have to be set before then; a null one is skipped.
 */
#pragma once
// The consent box: asks for the player's consent to the user agreement and the privacy
// policy, shows either text on request, and remembers the answer ("CheckPrivacy").
#include <functional>

#include "engine/scene/component.h"
#include "engine/scene/transform.h"
#include "engine/ui/widgets.h"

class UIPrivacyBox : public tavrin::Component {
public:
    static constexpr const char* kConsentKey = "CheckPrivacy";
    static constexpr float kPanelSeconds = 0.3f;

    void start() override;

    // Runs the callback before returning if consent is stored, otherwise keeps it for OnOk. A
    // later Check replaces one that is still waiting.
    void Check(std::function<void()> action);
    void OnOk();
    void OnCancel();
    void OnUser();
    void OnPrivacy();
    // Closes UIPrivacy, while BtnClose1 closes UIUserAgreement.
    void BtnClose();
    void BtnClose1();
    void onAction();
    void OpenUIEffect(tavrin::Transform& tr);
    void CloseUIEffect(tavrin::Transform& tr);

    tavrin::Handle<tavrin::RectTransform> UIPrivacy, UIUserAgreement;
    tavrin::Handle<tavrin::Button> btnUser, btnPrivacy;
    tavrin::Handle<tavrin::Button> btnOk, btnCancel, btnClose, btnClose1;
    tavrin::Handle<tavrin::RectTransform> uiMask;
    tavrin::Handle<tavrin::Text> text, text1;

    template <class Fields>
    static void describeFields(Fields& fields) {
        fields.field("UIPrivacy", &UIPrivacyBox::UIPrivacy)
            .field("UIUserAgreement", &UIPrivacyBox::UIUserAgreement)
            .field("btnUser", &UIPrivacyBox::btnUser)
            .field("btnPrivacy", &UIPrivacyBox::btnPrivacy)
            .field("btnOk", &UIPrivacyBox::btnOk)
            .field("btnCancel", &UIPrivacyBox::btnCancel)
            .field("btnClose", &UIPrivacyBox::btnClose)
            .field("btnClose1", &UIPrivacyBox::btnClose1)
            .field("uiMask", &UIPrivacyBox::uiMask)
            .field("text", &UIPrivacyBox::text)
            .field("text1", &UIPrivacyBox::text1);
    }

private:
    // The step waiting for consent; empty when nothing waits.
    std::function<void()> action;
};
