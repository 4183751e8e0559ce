#pragma once
// The component types of the house world, with the fields scenes and templates set.
#include "engine/scene/registry.h"

void registerHouseTypes(tavrin::ComponentRegistry& registry);
