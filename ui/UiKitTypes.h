#pragma once
// The UI kit's component types with the fields that scenes and templates set.
#include "engine/scene/registry.h"

void registerUiKitTypes(tavrin::ComponentRegistry& registry);
