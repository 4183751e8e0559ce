#pragma once
// Moves its object at a constant velocity that turns round every `interval` seconds.
#include "engine/base/math.h"
#include "engine/scene/component.h"

class MoveUpDown : public tavrin::Component {
public:
    tavrin::Vector2 velocity{0, 1};  // world units per second
    float interval = 1.5f;           // seconds between reversals

    void start() override;
    void update() override;

private:
    double nextReversal_ = 0;  // engine time of the next reversal
};
