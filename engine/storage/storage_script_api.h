#pragma once
// Publishes the settings store to scripts: tavrin.PlayerPrefs (texts and integers by key,
// kept in the player's data across restarts).
#include "engine/script/registry.h"

namespace tavrin::script {

void registerStorageScriptApi(Registry& registry);

}  // namespace tavrin::script
