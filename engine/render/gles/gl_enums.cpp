/*
 * Translates the engine's blend factors, stencil comparisons and stencil operations into the
 * OpenGL constants that the device passes to the driver. The functions keep no state and need no
 * GL context.
 */
#include "engine/render/gles/internal/gl_enums.h"

namespace tavrin::gles {

// The switch names its cases one by one without a default, so a compiler can warn when a new
// enumerator is not handled.
GLenum blendFactor(BlendFactor f) {
    switch (f) {
        case BlendFactor::Zero:
            return GL_ZERO;
        case BlendFactor::One:
            return GL_ONE;
        case BlendFactor::DstColor:
            return GL_DST_COLOR;
        case BlendFactor::SrcColor:
            return GL_SRC_COLOR;
        case BlendFactor::OneMinusDstColor:
            return GL_ONE_MINUS_DST_COLOR;
        case BlendFactor::SrcAlpha:
            return GL_SRC_ALPHA;
        case BlendFactor::OneMinusSrcColor:
            return GL_ONE_MINUS_SRC_COLOR;
        case BlendFactor::DstAlpha:
            return GL_DST_ALPHA;
        case BlendFactor::OneMinusDstAlpha:
            return GL_ONE_MINUS_DST_ALPHA;
        case BlendFactor::SrcAlphaSaturate:
            return GL_SRC_ALPHA_SATURATE;
        case BlendFactor::OneMinusSrcAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
    }
    // Reached when the value matches no enumerator, for instance after a cast from a bad number;
    // the colour is then used unscaled.
    return GL_ONE;
}

GLenum stencilCompare(Stencil::Compare c) {
    switch (c) {
        case Stencil::Compare::Always:
            return GL_ALWAYS;
        case Stencil::Compare::Equal:
            return GL_EQUAL;
        case Stencil::Compare::NotEqual:
            return GL_NOTEQUAL;
        case Stencil::Compare::LessEqual:
            return GL_LEQUAL;
        case Stencil::Compare::GreaterEqual:
            return GL_GEQUAL;
    }
    // An unknown comparison lets the pixel through, so the item is still drawn.
    return GL_ALWAYS;
}

GLenum stencilOp(Stencil::Op op) {
    switch (op) {
        case Stencil::Op::Keep:
            return GL_KEEP;
        case Stencil::Op::Replace:
            return GL_REPLACE;
        case Stencil::Op::Increment:
            // GL_INCR stops at 255 and GL_DECR at 0 instead of wrapping round, so deep nesting
            // saturates.
            return GL_INCR;
        case Stencil::Op::Decrement:
            return GL_DECR;
        case Stencil::Op::Zero:
            return GL_ZERO;
    }
    return GL_KEEP;
}

// Rows of RGBA8 pixels reversed (GL keeps the bottom row first; textures keep the top first).

}  // namespace tavrin::gles
