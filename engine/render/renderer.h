#pragma once
// Drawing a world: the renderer collects, per camera, the sprite masks, sprite renderers,
// mesh renderers and draw sources, sorts them (draw.h), merges neighbours into draw calls and
// hands them to the graphics device; then the screen overlay of the draw sources.
//
// The graphics device is process-wide: the null device (which draws nothing) until a real one
// is opened, such as OpenGL ES through EGL (engine/render/gles) or in a window
// (engine/window).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/draw.h"
#include "engine/render/render.h"

namespace tavrin {

class Shader;
class World;

// One draw call: consecutive indices of the pass sharing one state.
struct DrawBatch {
    DrawState state;
    std::uint32_t firstIndex = 0, indexCount = 0;
};

// What a camera (or the overlay) draws, ready for the device.
struct RenderPass {
    RenderTexture* target = nullptr;  // nullptr: the device's screen
    Rect viewport;                    // in target pixels
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Color background;
    Matrix4x4 viewProjection;
    float time = 0;  // engine seconds, for the shaders' _Time
    std::span<const Vertex> vertices;
    std::span<const std::uint32_t> indices;
    std::span<const DrawBatch> batches;
};

class GraphicsDevice {
public:
    virtual ~GraphicsDevice();
    // The device in use: the null device unless another is current.
    static GraphicsDevice& current();

    virtual std::string description() const = 0;
    // Whether draws leave pixels (false for the null device).
    virtual bool drawsPixels() const = 0;
    // The screen's size in pixels: the window's, or Screen's for an offscreen screen.
    virtual int screenWidth() const { return Screen::width(); }
    virtual int screenHeight() const { return Screen::height(); }

    // Clears the pass's viewport as its flags say (the stencil always) and draws its batches.
    // A batch whose shader does not compile is skipped after one error (Shader::isSupported).
    virtual void draw(const RenderPass& pass) = 0;
    // Clears a render texture's colour to `color`, and its depth and stencil.
    virtual void clear(const RenderTexture& texture, Color color) = 0;
    // RGBA8, rows from the top.
    virtual std::vector<std::uint8_t> readPixels(const RenderTexture& texture) = 0;
    // The device's screen as RGBA8 rows from the top.
    virtual std::vector<std::uint8_t> readScreen() = 0;
    // Shows the finished frame (a window swaps buffers).
    virtual void present() {}
    // Returns once everything drawn so far is done (for timing).
    virtual void finish() {}
    virtual bool supports(const Shader& shader) = 0;

protected:
    // Devices make themselves current when opened and step back when closed.
    void makeCurrent();
    void stopBeingCurrent();
};

struct RenderStats {
    int passes = 0;     // cameras drawn, plus the overlay when it drew anything
    int items = 0;      // draw items collected
    int drawCalls = 0;  // batches handed to the device
    int vertices = 0;
};

class Renderer {
public:
    explicit Renderer(World& world);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws every camera of the world in depth order (each followed by its object's
    // CameraRenderListeners), then the draw sources' overlay, through the current device. Cameras
    // without a target texture draw into `screen` when it is given, else onto the device's screen.
    // Throws RenderError when an item is malformed.
    void render(RenderTexture* screen = nullptr);
    // What the last render did.
    const RenderStats& stats() const { return stats_; }
    // What the most recent finished render of any renderer in the process did (the last frame
    // drawn); none before the first.
    static std::optional<RenderStats> lastFrame();

private:
    struct Scratch;
    void drawCamera(Camera& camera, RenderTexture* screen);
    void drawOverlay(RenderTexture* screen);
    void submit(RenderPass& pass, std::size_t unsortedFrom);
    World& world_;
    std::unique_ptr<Scratch> scratch_;
    RenderStats stats_;
};

// Renders the world's cameras into an offscreen texture of the screen's size and returns
// its pixels (RGBA8, rows from the top).
std::shared_ptr<Texture> captureScreen(World& world);
// An image as a PNG file; throws RenderError when it cannot be written.
void writePng(Texture& image, const std::filesystem::path& path);
std::string encodePng(Texture& image);

}  // namespace tavrin
