#pragma once
// The developer tools for the scripts: the stats overlay and its figures, the sprite
// unloader, the scratch test and the empty camera marker.
#include "engine/script/registry.h"

void registerDevtoolsScriptApi(tavrin::script::Registry& registry);
