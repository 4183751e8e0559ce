/*
 * Opens and closes two popups by switching their game objects; the notice also ignores Hide until
 * its opening tween completes, then tells AppManager that it closed.
 */
#include "screens/UIPopups.h"

#include "app/AppManager.h"
#include "engine/scene/game_object.h"
#include "engine/tween/tween.h"

void UIAge::onEnable() {
    bCanHide = false;
    isShow = true;
    tavrin::Transform& notice = gameObject().transform();
    // An earlier opening tween still running would otherwise complete during this one and set
    // bCanHide too early.
    tavrin::tween::killTweensOf(notice);
    notice.setLocalScale({0, 0, 0});
    tavrin::tween::scaleTo(notice, 1, kPopSeconds)
        .setEase(tavrin::Ease::OutBack, 1)
        .setLink(*this)
        .onComplete([this] { bCanHide = true; });
}

void UIAge::Hide() {
    if (!bCanHide) return;
    isShow = false;
    gameObject().setActive(false);
    if (AppManager* app = AppManager::Instance.get()) app->OnCloseUIAge();
}

void UIError::Show(const std::string& msg) {
    if (tavrin::Text* text = txtError.get()) text->text = msg;
    gameObject().setActive(true);
}

void UIError::Hide() {
    gameObject().setActive(false);
}
