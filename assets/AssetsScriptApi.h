#pragma once
// The resource manager, the scene transitions and their components for the scripts.
#include "engine/script/registry.h"

void registerAssetsScriptApi(tavrin::script::Registry& registry);
