#pragma once
// The core services' classes for the scripts: the event bus with its event table, timers,
// the log and audio.
#include "engine/script/registry.h"

void registerCoreScriptApi(tavrin::script::Registry& registry);
