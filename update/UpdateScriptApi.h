#pragma once
// The content update's classes for the scripts: the update pipeline, the script pack, the
// loading screen and the update prompt.
#include "engine/script/registry.h"

void registerUpdateScriptApi(tavrin::script::Registry& registry);
