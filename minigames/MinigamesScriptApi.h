#pragma once
// The mini-games for the scripts: the shooting game's hit test and its targets, and the
// stick-bridge game's view.
#include "engine/script/registry.h"

void registerMinigamesScriptApi(tavrin::script::Registry& registry);
