#pragma once
// Registers every component type of the game with the registry (scenes, templates, clones
// and the script binding find them by name).
#include "engine/scene/registry.h"

void registerGameTypes(tavrin::ComponentRegistry& registry);
