#pragma once
// The game as the player assembles it: every component type registered, the subsystems
// connected. Made once per test process.
#include "app/assembly/GameAssembly.h"
#include "engine/scene/registry.h"

namespace tavrin::test {

inline ComponentRegistry& gameRegistry() {
    static ComponentRegistry registry = [] {
        ComponentRegistry r;
        assembleGame(r);
        return r;
    }();
    return registry;
}

}  // namespace tavrin::test
