#pragma once
// The component types of the character helpers, with the fields scenes and templates set.
#include "engine/scene/registry.h"

void registerCharactersTypes(tavrin::ComponentRegistry& registry);
