#pragma once
// The start-up flow's classes for the scripts: the root component and the host bridge.
#include "engine/script/registry.h"

void registerAppScriptApi(tavrin::script::Registry& registry);
