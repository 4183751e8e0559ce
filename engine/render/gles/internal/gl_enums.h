#pragma once
// The GL ES values of the renderer's blend and stencil settings.
#include <GLES3/gl3.h>

#include "engine/render/draw.h"
#include "engine/render/material.h"

namespace tavrin::gles {

GLenum blendFactor(BlendFactor f);
GLenum stencilCompare(Stencil::Compare c);
GLenum stencilOp(Stencil::Op op);

}  // namespace tavrin::gles
