#pragma once
// The names of the 32 object layers (a camera's culling mask has one bit per layer). The
// engine names its built-in layers; a game names the ones it adds.
#include <string>
#include <string_view>

namespace tavrin::layers {

constexpr int kCount = 32;

// The layer of that name, or -1 when no layer has it.
int nameToLayer(std::string_view name);
// The name of a layer; empty for an unnamed layer or a number out of range.
std::string layerToName(int layer);
// Names `layer` (0..31; anything else is ignored); an empty name unnames it.
void define(int layer, std::string name);

}  // namespace tavrin::layers
