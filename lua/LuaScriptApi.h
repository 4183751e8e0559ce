#pragma once
// The Lua host's classes for the scripts: LuaManager, HotFixList and the helper library
// Extension.
#include "engine/script/registry.h"

void registerLuaScriptApi(tavrin::script::Registry& registry);
