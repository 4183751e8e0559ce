#pragma once
// The UI module: canvases and graphics, the event system, callback lists and the standard
// widgets, and their registration with the scene registry.
#include "engine/scene/registry.h"
#include "engine/ui/callback_list.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/widgets.h"

namespace tavrin {

// Registers Canvas, CanvasScaler, CanvasGroup, RectMask, Image, Text, Button, Scrollbar,
// ScrollRect and EventSystem with the fields scene and template files set.
void registerUiTypes(ComponentRegistry& registry);

}  // namespace tavrin
