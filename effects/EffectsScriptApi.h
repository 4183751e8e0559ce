#pragma once
// The visual effects for the scripts: the shader effects of UI images, the light sweep, the
// glow switch and the flip-book.
#include "engine/script/registry.h"

void registerEffectsScriptApi(tavrin::script::Registry& registry);
