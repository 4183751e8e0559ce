#pragma once
// Publishes the character helpers to scripts.
#include "engine/script/registry.h"

void registerCharactersScriptApi(tavrin::script::Registry& registry);
