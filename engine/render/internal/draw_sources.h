#pragma once
#include <vector>

#include "engine/render/draw.h"

namespace tavrin::internal {

// The sources added for a world, in the order they were added.
std::vector<DrawSource*> drawSourcesOf(const World& world);

}  // namespace tavrin::internal
