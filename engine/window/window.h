#pragma once
// A desktop window (SDL2) showing the game: an OpenGL ES 3 context that the graphics device
// draws into, the mouse as one finger, real time, and closing the window to quit.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tavrin {

class GraphicsDevice;
class World;

namespace window {

// The phases of a finger (the engine's touch-phase numbering).
enum class PointerPhase { Began = 0, Moved = 1, Ended = 3, Canceled = 4 };
// A finger `id` at (x, y) screen pixels, origin at the bottom-left.
using PointerCallback = std::function<void(int id, PointerPhase phase, float x, float y)>;
// The app going to the background (minimised, hidden) and back, or losing and gaining focus.
using LifecycleCallback = std::function<void(bool)>;

struct Options {
    std::string title = "Tavrin";
    int width = 540;  // window size in desktop units; the screen is its size in pixels
    int height = 1170;
};

class Window {
public:
    // Opens the window with its GL ES 3 context, makes its device the current graphics
    // device, sets Screen to its size in pixels and keeps the screen saver off while it is
    // open. Throws RenderError when there is no display or no ES 3 context.
    static std::unique_ptr<Window> open(const Options& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Handles what happened since the last call: the mouse, held down, is finger 0 (pressed,
    // dragged, released; left as Canceled when the window loses it); minimising or hiding the
    // window pauses the app and restoring it resumes it, losing and gaining the keyboard
    // focus are the app's focus; closing the window asks to quit. Returns false once
    // quitting was asked.
    bool pollEvents();
    bool quitRequested() const { return quitRequested_; }
    GraphicsDevice& device() const { return *device_; }

    PointerCallback onPointer;
    LifecycleCallback onPause, onFocus;

private:
    struct Sdl;
    Window() = default;
    void pointer(PointerPhase phase, int x, int y);
    void windowEvent(std::uint8_t kind);
    std::unique_ptr<Sdl> sdl_;
    std::unique_ptr<GraphicsDevice> device_;
    bool quitRequested_ = false;
    bool fingerDown_ = false;
};

// Shows `world` in a new window until it is closed or `frame` returns false: each frame
// handles the window's events, calls `frame` with the real seconds since the last one, draws
// the world's cameras and shows the result. The window's pause and focus go to the current
// frame loop (Loop::setPaused, setFocus); while paused, frames wait for the window's events
// and the time spent in the background is not counted. Returns the number of frames shown.
long runInWindow(World& world, const Options& options, const PointerCallback& onPointer,
                 const std::function<bool(float seconds)>& frame);

}  // namespace window
}  // namespace tavrin
