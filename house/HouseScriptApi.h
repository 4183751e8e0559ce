#pragma once
// Publishes the house world to scripts: the house camera, the 2D navigation agent, path and obstacle, the axis
// mapping, Utils.sample, the layout markers and the graphic tints.
#include "engine/script/registry.h"

void registerHouseScriptApi(tavrin::script::Registry& registry);
