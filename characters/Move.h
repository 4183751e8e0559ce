#pragma once
// A test driver for navigation: while the primary pointer is down, the NavMeshAgent2D on the
// same object heads for the point under it.
#include "engine/scene/component.h"

class Move : public tavrin::Component {
public:
    void update() override;
};
