#pragma once
// The start screens' classes for the scripts: start, consent, age and error screens and the
// prelude story.
#include "engine/script/registry.h"

void registerScreensScriptApi(tavrin::script::Registry& registry);
