/*
 * Publishes the classes of the start screens to the scripts, each with its methods and doc
 * strings. Classes that bring their own field list are kept in a variable, so that their static
 * describeFields can add to the same registration after the methods. The others are registered in
 * a single chained expression. One call of registerScreensScriptApi covers them all, and it needs
 * nothing but the registry.
 */
#include "screens/ScreensScriptApi.h"

#include <functional>

#include "engine/script/binding.h"
#include "screens/UIPopups.h"
#include "screens/UIPreludeFrame.h"
#include "screens/UIPreludeMain.h"
#include "screens/UIPrivacyBox.h"
#include "screens/UIStart.h"

using namespace tavrin::script;

void registerScreensScriptApi(Registry& registry) {
    auto start = Class<UIStart, tavrin::Component>(registry, "UIStart");
    start.doc("The start screen: title art and day count, then GameBeginShow")
        .method("FadeIn", &UIStart::FadeIn, args("time"), doc("Shows the start screen"))
        .method("FadeOut", &UIStart::FadeOut, doc("Fades out, then Hide"))
        .method("HideLoading", &UIStart::HideLoading, doc("Removes the loading screen"))
        .method("Hide", &UIStart::Hide, doc("Raises GameBeginShow and removes the screen"))
        .method("setDay", &UIStart::setDay, doc("Shows the day count"))
        .staticFunction("GetTimeStamp", &UIStart::GetTimeStamp,
                        doc("Seconds since 1970 on the device's wall clock"))
        .method("updateTween", &UIStart::updateTween, doc("Applies alphaValue"));
    // The field list lives in the class itself, so a field is added there and not here. The call
    // needs the named variable because it takes the Class object as its argument.
    UIStart::describeFields(start);

    auto privacy = Class<UIPrivacyBox, tavrin::Component>(registry, "UIPrivacyBox");
    privacy.doc("The consent box for the user agreement and the privacy policy")
        .method("Check", &UIPrivacyBox::Check, args("action"),
                doc("Asks for consent unless given; runs action once it is"))
        .method("OnOk", &UIPrivacyBox::OnOk, doc("Records consent and closes the box"))
        .method("OnCancel", &UIPrivacyBox::OnCancel, doc("Quits the app"))
        .method("OnUser", &UIPrivacyBox::OnUser, doc("Opens the user agreement"))
        .method("OnPrivacy", &UIPrivacyBox::OnPrivacy, doc("Opens the privacy policy"))
        .method("BtnClose", &UIPrivacyBox::BtnClose, doc("Closes the privacy policy"))
        .method("BtnClose1", &UIPrivacyBox::BtnClose1, doc("Closes the user agreement"))
        .method("onAction", &UIPrivacyBox::onAction, doc("Runs the waiting action once"));
    UIPrivacyBox::describeFields(privacy);

    // IsActive reads the notice's own flag, which onEnable sets and Hide clears, not the active
    // state of the game object. A script's call to Hide has no effect while the notice is still
    // popping open.
    Class<UIAge, tavrin::Component>(registry, "UIAge")
        .doc("The age-rating notice")
        .property("IsActive", &UIAge::IsActive)
        .method("Hide", &UIAge::Hide, doc("Closes the notice once it has opened"));
    Class<UIError, tavrin::Component>(registry, "UIError")
        .doc("The error popup")
        .method("Show", &UIError::Show, args("msg"), doc("Shows msg"))
        .method("Hide", &UIError::Hide, doc("Closes the popup"));

    auto prelude = Class<UIPreludeMain, tavrin::Component>(registry, "UIPreludeMain");
    prelude.doc("The prelude story shown on the first start")
        .method("Hide", &UIPreludeMain::Hide, doc("Removes the prelude"))
        .method("onClickMask", &UIPreludeMain::onClickMask, doc("Advances a finished frame"))
        .method("onClickSkip", &UIPreludeMain::onClickSkip, doc("Completes the prelude"));
    UIPreludeMain::describeFields(prelude);
    // The method pointer names the shared base UIPreludeFrame, which is not registered itself, so
    // each of the three frames binds activeFrame again. The virtual timeline then picks the story
    // of the frame it was called on.
    Class<UIPreludeFrame1, tavrin::Component>(registry, "UIPreludeFrame1")
        .doc("The prelude's first frame")
        .method("activeFrame", &UIPreludeFrame::activeFrame, doc("Starts the frame's timeline"));
    Class<UIPreludeFrame2, tavrin::Component>(registry, "UIPreludeFrame2")
        .doc("The prelude's second frame")
        .method("activeFrame", &UIPreludeFrame::activeFrame, doc("Starts the frame's timeline"));
    Class<UIPreludeFrame3, tavrin::Component>(registry, "UIPreludeFrame3")
        .doc("The prelude's third frame")
        .method("activeFrame", &UIPreludeFrame::activeFrame, doc("Starts the frame's timeline"));
}
