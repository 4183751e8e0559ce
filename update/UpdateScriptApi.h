#pragma once
// The content update's classes for the scripts: the update pipeline and the script pack.
#include "engine/script/registry.h"

void registerUpdateScriptApi(tavrin::script::Registry& registry);
