#pragma once
// Publishes the start-up flow's classes to the scripts: the root component and the host
// bridge.
#include "engine/script/vm.h"

void publishAppApi(tavrin::script::Vm& vm);
