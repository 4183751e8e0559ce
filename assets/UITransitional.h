#pragma once
// A progress bar that follows the scene-load percent of the transition manager, at most
// 0.3 percentage points per frame; at 100 it completes the switch and removes itself.
#include <string>

#include "engine/scene/component.h"
#include "engine/scene/transform.h"

class UITransitional : public tavrin::Component {
public:
    void update() override;

    // The rectangle whose width shows the progress.
    tavrin::Handle<tavrin::RectTransform> maskPro;
    float fullWidth = 500;
    // The label shown with the bar: the percent as a whole number and "%".
    std::string loadingText;
    float curPro = 0;  // the percent shown
    bool isCom = false;

    // The fields scenes set and scripts read and write (scene registry and script binding).
    template <class Fields>
    static void describeFields(Fields& fields) {
        fields.field("maskPro", &UITransitional::maskPro)
            .field("fullWidth", &UITransitional::fullWidth)
            .field("loadingText", &UITransitional::loadingText)
            .field("curPro", &UITransitional::curPro)
            .field("isCom", &UITransitional::isCom);
    }
};
