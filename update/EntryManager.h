#pragma once
// The update pipeline that runs before the main scene. For now it only keeps what start-up
// hands it; the pipeline itself is still to come.
#include <functional>

#include "engine/scene/component.h"

class EntryManager : public tavrin::Component {
public:
    // Stores the completion callback and the update prompt.
    void Async(std::function<void()> onComplete, tavrin::Handle<tavrin::Component> uiUpdateTips);

    std::function<void()> onComplete;
    tavrin::Handle<tavrin::Component> uiUpdateTips;
};
