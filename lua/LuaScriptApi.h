#pragma once
// The Lua host's class for the scripts: LuaManager.
#include "engine/script/registry.h"

void registerLuaScriptApi(tavrin::script::Registry& registry);
