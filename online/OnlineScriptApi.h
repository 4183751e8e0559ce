#pragma once
// The online services for the scripts: the server requests of GameManager with their
// records, and the local notifications.
#include "engine/script/registry.h"

void registerOnlineScriptApi(tavrin::script::Registry& registry);
