/*
 * Hiding only deactivates the object, so the same screen can be shown again.
 */
#include "assets/UISwitchScene.h"

#include "engine/scene/game_object.h"

void UISwitchScene::Show() {
    gameObject().setActive(true);
}

void UISwitchScene::Hide() {
    gameObject().setActive(false);
}
