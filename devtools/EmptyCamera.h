#pragma once
// A camera marker with no behaviour: scenes made with it still carry it, and load.
#include "engine/scene/component.h"

class EmptyCamera : public tavrin::Component {};
