#pragma once
// The app put together. Every subsystem is built only on those below it; here, above them
// all, each one's component types and script API are registered and the named interfaces
// through which a lower subsystem reaches a higher one are connected. The player and the
// tests call `assembleGame` before they make a world.
#include "engine/scene/registry.h"
#include "engine/script/registry.h"

// Registers every component type of the game with `registry` and connects the subsystems
// (process-wide; doing it again changes nothing).
void assembleGame(tavrin::ComponentRegistry& registry);

// Every subsystem's script API, in one VM's registry: what each Lua host publishes.
void registerGameScriptApi(tavrin::script::Registry& registry);
