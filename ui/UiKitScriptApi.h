#pragma once
// The UI kit for the scripts: the pass-through covers, the touch widgets, the press effect,
// the scrolling and paging surfaces, the tutorial overlay, the popup and the underline (after
// the engine's widgets of engine/ui/ui_script_api.h, which they build on).
#include "engine/script/registry.h"

void registerUiKitScriptApi(tavrin::script::Registry& registry);
