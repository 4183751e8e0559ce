#pragma once
// Publishes the online services to the scripts: the server requests of GameManager with
// their records, and the local notifications.
#include "engine/script/vm.h"

void publishOnlineApi(tavrin::script::Vm& vm);
