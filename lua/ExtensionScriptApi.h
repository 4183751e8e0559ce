#pragma once
#include "engine/script/vm.h"

// tavrin.Extension and its methods on the classes of the first parameters.
void publishExtension(tavrin::script::Vm& vm);
