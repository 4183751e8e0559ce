#pragma once
// The developer tools' component types with the fields that scenes and templates set.
#include "engine/scene/registry.h"

void registerDevtoolsTypes(tavrin::ComponentRegistry& registry);
