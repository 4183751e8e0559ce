#pragma once
// The visual effects' component types with the fields that scenes and templates set.
#include "engine/scene/registry.h"

void registerEffectsTypes(tavrin::ComponentRegistry& registry);
