#pragma once
// The Lua host's platform: the VM (vm.h), the binding of native classes (binding.h), native
// references into Lua and callables (ref.h), event payloads (payload.h), Lua coroutines as
// frame tasks (coroutine.h) and patch slots (patch.h).
#include "engine/script/binding.h"
#include "engine/script/coroutine.h"
#include "engine/script/patch.h"
#include "engine/script/payload.h"
#include "engine/script/vm.h"
