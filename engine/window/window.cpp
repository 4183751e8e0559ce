/*
 * Opens an SDL window with a GL ES 3 context, turns its events into callbacks and runs a frame
 * loop on it. Opening hands the GL context to the graphics device, which must be gone before the
 * window is destroyed. Polling drains SDL's queue and calls the pointer, pause and focus callbacks
 * directly, so they run before the frame that follows. The loop then either waits, while paused,
 * or runs the frame, draws the world and presents.
 */
#include "engine/window/window.h"

#include <SDL.h>

#include "engine/loop/loop.h"
#include "engine/render/camera.h"
#include "engine/render/gles/gles.h"
#include "engine/render/renderer.h"

namespace tavrin::window {

namespace {

std::string sdlError() {
    const char* error = SDL_GetError();
    return error && *error ? error : "unknown SDL error";
}

// The window's GL context, as the GL ES device sees it.
class SdlContext final : public gles::Context {
public:
    SdlContext(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {}
    ~SdlContext() override { SDL_GL_DeleteContext(context_); }
    int width() const override {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        return w;
    }
    int height() const override {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        return h;
    }
    void swapBuffers() override { SDL_GL_SwapWindow(window_); }

private:
    SDL_Window* window_;
    SDL_GLContext context_;
};

}  // namespace

// Undoes what opening did to SDL. It exists only once the video subsystem has started, so that
// start is matched by one quit even when opening throws halfway; the window is still null if its
// creation failed.
struct Window::Sdl {
    SDL_Window* window = nullptr;
    ~Sdl() {
        if (window) SDL_DestroyWindow(window);
        SDL_EnableScreenSaver();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

std::unique_ptr<Window> Window::open(const Options& options) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw RenderError("no display for a window: " + sdlError());
    std::unique_ptr<Window> self(new Window());
    self->sdl_ = std::make_unique<Sdl>();
    // The driver hint and the GL attributes have to be set before the window is created, since SDL
    // picks the window's pixel format and the context's version from them.
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    self->sdl_->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, options.width, options.height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!self->sdl_->window) throw RenderError("the window does not open: " + sdlError());
    SDL_GLContext context = SDL_GL_CreateContext(self->sdl_->window);
    if (!context) throw RenderError("the window has no OpenGL ES 3 context: " + sdlError());
    // The context must be current before the swap interval is set and before the device makes its
    // first GL calls, as both act on the current context.
    SDL_GL_MakeCurrent(self->sdl_->window, context);
    // Asks for presents that wait for the display's refresh, which paces the frame loop.
    SDL_GL_SetSwapInterval(1);
    // From here the device's context object owns the GL context, so Window has no handle of its
    // own to delete.
    self->device_ = gles::openOnContext(std::make_unique<SdlContext>(self->sdl_->window, context));
    Screen::setSize(self->device_->screenWidth(), self->device_->screenHeight());
    SDL_DisableScreenSaver();
    return self;
}

Window::~Window() {
    device_.reset();  // its GL objects go before the context and the window
}

void Window::pointer(PointerPhase phase, int x, int y) {
    // Window units to pixels, and y up from the bottom.
    int windowWidth = 0, windowHeight = 0;
    SDL_GetWindowSize(sdl_->window, &windowWidth, &windowHeight);
    // A 540x1170 window with a 1080x2340 screen scales by 2, so a press at (100, 170) is reported
    // at (200, 2000). A window without size scales by 1 instead of dividing by zero.
    const float sx = windowWidth > 0 ? static_cast<float>(device_->screenWidth()) / windowWidth : 1;
    const float sy =
        windowHeight > 0 ? static_cast<float>(device_->screenHeight()) / windowHeight : 1;
    if (onPointer)
        onPointer(0, phase, x * sx, static_cast<float>(device_->screenHeight()) - y * sy);
}

void Window::windowEvent(std::uint8_t kind) {
    const auto raise = [](const LifecycleCallback& callback, bool value) {
        if (callback) callback(value);
    };
    switch (kind) {
        case SDL_WINDOWEVENT_CLOSE:
            quitRequested_ = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // The release may happen outside the window and never arrive, so the press ends here.
            // Clearing the flag first makes a late button-up do nothing, and listeners get the
            // cancel before the focus loss.
            if (fingerDown_) {
                fingerDown_ = false;
                int x = 0, y = 0;
                SDL_GetMouseState(&x, &y);
                pointer(PointerPhase::Canceled, x, y);
            }
            raise(onFocus, false);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            raise(onFocus, true);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            raise(onPause, true);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
            raise(onPause, false);
            break;
        default:
            break;
    }
}

bool Window::pollEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT:
                quitRequested_ = true;
                break;
            case SDL_WINDOWEVENT:
                windowEvent(event.window.event);
                break;
            case SDL_MOUSEBUTTONDOWN:
                // Only the left button acts as the finger, and a second press while it is down is
                // dropped, so each Began is followed by one Ended or Canceled before the next
                // Began.
                if (event.button.button == SDL_BUTTON_LEFT && !fingerDown_) {
                    fingerDown_ = true;
                    pointer(PointerPhase::Began, event.button.x, event.button.y);
                }
                break;
            case SDL_MOUSEMOTION:
                if (fingerDown_) pointer(PointerPhase::Moved, event.motion.x, event.motion.y);
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT && fingerDown_) {
                    fingerDown_ = false;
                    pointer(PointerPhase::Ended, event.button.x, event.button.y);
                }
                break;
            default:
                break;
        }
    }
    // A quit request does not cut the queue short: the remaining events are still delivered, and
    // this and later calls return false.
    return !quitRequested_;
}

long runInWindow(World& world, const Options& options, const PointerCallback& onPointer,
                 const std::function<bool(float seconds)>& frame) {
    auto window = Window::open(options);
    window->onPointer = onPointer;
    // Without a current loop there is nothing to pause, and frames keep running in the background.
    // The callbacks hold the bare pointer, so the loop must outlive this window.
    Loop* loop = Loop::currentOrNull();
    if (loop) {
        window->onPause = [loop](bool paused) { loop->setPaused(paused); };
        window->onFocus = [loop](bool focused) { loop->setFocus(focused); };
    }
    // Declared after the window, so it is destroyed first, while the device and its GL context
    // still exist.
    Renderer renderer(world);
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    long frames = 0;
    while (window->pollEvents()) {
        if (loop && loop->paused()) {
            // In the background: no frame runs until the window has news.
            SDL_WaitEventTimeout(nullptr, 100);
            // Restarting the clock on each wait keeps the background time out of the first frame
            // after resuming.
            last = SDL_GetPerformanceCounter();
            continue;
        }
        const Uint64 now = SDL_GetPerformanceCounter();
        // Counter ticks over ticks per second: 160,000 ticks at 10,000,000 a second are 0.016 s.
        // Subtracting as integers first keeps the precision that large counter values would lose.
        const auto seconds = static_cast<float>(static_cast<double>(now - last) / frequency);
        last = now;
        // A frame that returns false is neither drawn nor counted.
        if (!frame(seconds)) break;
        renderer.render();
        window->device().present();
        ++frames;
    }
    return frames;
}

}  // namespace tavrin::window
