#pragma once
// The scene module: objects, components, transforms, UI rectangles, the world and JSON files.
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
