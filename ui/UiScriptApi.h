#pragma once
// The UI kit for the scripts: custom polygon graphics, polygon-shaped images, the UI camera
// and the zoom-following scale.
#include "engine/script/registry.h"

void registerUiScriptApi(tavrin::script::Registry& registry);
