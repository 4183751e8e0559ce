#pragma once
// Publishes the resource manager, the scene transitions and their components to the scripts.
#include "engine/script/vm.h"

void publishAssetsApi(tavrin::script::Vm& vm);
