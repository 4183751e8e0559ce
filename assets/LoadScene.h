#pragma once
// Placed in a scene: when it starts, it tells the scripts which scene has started (the
// script global `loadScene`), which answer with `ActiveScene` once they have set it up.
#include <string>

#include "engine/scene/component.h"

class LoadScene : public tavrin::Component {
public:
    void start() override;

    std::string sceneName;
};
