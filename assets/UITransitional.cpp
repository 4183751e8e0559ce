/*
 * Each update moves the shown percent towards the manager's last reported progress and derives the
 * label and the mask width from it.
 */
#include "assets/UITransitional.h"

#include <algorithm>
#include <cmath>

#include "app/SingleTon.h"
#include "assets/TransitionalManager.h"
#include "engine/scene/game_object.h"

void UITransitional::update() {
    if (isCom) return;
    TransitionalManager* manager = SingleTon<TransitionalManager>::Instance();
    if (!manager->data) return;
    if (curPro >= static_cast<float>(manager->data->progress)) return;
    // The clamp makes the last step land exactly on 100, which the equality test below needs: 99.9
    // becomes 100, not 100.2.
    curPro = std::min(curPro + 0.3f, 100.0f);
    loadingText = std::to_string(std::lround(curPro)) + "%";
    if (tavrin::RectTransform* mask = maskPro.get())
        mask->setSizeDelta({fullWidth * curPro / 100, mask->sizeDelta().y});
    if (curPro == 100) {
        manager->loadComplete();
        isCom = true;
        gameObject().destroy();
    }
}
