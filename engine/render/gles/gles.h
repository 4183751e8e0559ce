#pragma once
// The OpenGL ES 3 graphics device: headless through EGL (Mesa's surfaceless platform, drawing
// into framebuffer objects), or on a context that a window made current.
#include <functional>
#include <memory>

#include "engine/render/renderer.h"

namespace tavrin::gles {

// A GL ES 3 context owned by someone else (a window): current while the device lives.
class Context {
public:
    virtual ~Context() = default;
    // The default framebuffer's size in pixels.
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual void swapBuffers() = 0;
};

// Opens a headless device and makes it the current graphics device until it is destroyed.
// Its screen is an offscreen framebuffer of Screen's size. Throws RenderError when EGL, the
// surfaceless platform or an ES 3 context is not available.
std::unique_ptr<GraphicsDevice> openHeadless();

// A device drawing into the default framebuffer of `context`, current until destroyed.
std::unique_ptr<GraphicsDevice> openOnContext(std::unique_ptr<Context> context);

// Renders the world's cameras into an offscreen target of the screen's size and writes it as
// a PNG, through the current device, or a headless one opened for the purpose when the
// current device draws nothing. Throws RenderError when no device can draw or the file
// cannot be written.
void saveScreenshot(World& world, const std::filesystem::path& path);

}  // namespace tavrin::gles
