#pragma once
// Publishes the native classes, enumerations and records of the script API in the VM's
// `tavrin` table. Each subsystem's classes are published here.
#include "engine/script/vm.h"

void publishScriptApi(tavrin::script::Vm& vm);
