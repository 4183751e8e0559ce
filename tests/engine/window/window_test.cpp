#include "engine/window/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/renderer.h"
#include "engine/testing/virtual_display.h"
#include "tests/engine/render/render_fixture.h"

namespace tavrin {
namespace {

struct Touch {
    int id;
    window::PointerPhase phase;
    float x, y;
};

void pushMouse(Uint32 type, int x, int y) {
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        event.motion.x = x;
        event.motion.y = y;
    } else {
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = x;
        event.button.y = y;
    }
    SDL_PushEvent(&event);
}

// A camera over blue and a red sprite in the middle.
void buildScene(World& world) {
    GameObject& cameraObject = world.createObject("Camera");
    cameraObject.transform().setPosition({0, 0, -10});
    Camera& camera = cameraObject.addComponent<Camera>();
    camera.orthographic = true;
    camera.backgroundColor = {0, 0, 1, 1};
    auto& sprite = world.createObject("Sprite").addComponent<SpriteRenderer>();
    sprite.sprite = test::spriteOf(test::solidTexture(2, 2, {255, 0, 0, 255}), 1);
}

// Runs in a display: the desktop's, or the virtual one the test below starts.
void drawInWindow() {
    test::AppShaders shaders;
    test::Harness harness;
    buildScene(harness.world());
    window::Options options;
    options.width = 90;
    options.height = 160;
    auto window = window::Window::open(options);
    EXPECT_EQ(&GraphicsDevice::current(), &window->device());
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    const int w = Screen::width(), h = Screen::height();
    EXPECT_EQ(w, window->device().screenWidth());
    Renderer renderer(harness.world());
    renderer.render();
    auto pixels = window->device().readScreen();
    auto at = [&](int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 4;
        return test::describe({pixels[i], pixels[i + 1], pixels[i + 2], 255});
    };
    EXPECT_EQ(at(w / 2, h / 2), "(255, 0, 0, 255)");
    EXPECT_EQ(at(2, 2), "(0, 0, 255, 255)");
    window->device().present();
    window.reset();
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());  // back on once the window has gone
    EXPECT_FALSE(GraphicsDevice::current().drawsPixels());
}

void runWithTheMouse() {
    test::AppShaders shaders;
    test::Harness harness;
    buildScene(harness.world());
    std::vector<Touch> touches;
    std::vector<float> seconds;
    window::Options options;
    options.width = 90;
    options.height = 160;
    const long frames = window::runInWindow(
        harness.world(), options,
        [&](int id, window::PointerPhase phase, float x, float y) {
            touches.push_back({id, phase, x, y});
        },
        [&](float dt) {
            seconds.push_back(dt);
            if (seconds.size() == 2) {
                pushMouse(SDL_MOUSEMOTION, 5, 5);  // not pressed: no finger
                pushMouse(SDL_MOUSEBUTTONDOWN, 10, 20);
                pushMouse(SDL_MOUSEMOTION, 30, 40);
                pushMouse(SDL_MOUSEBUTTONUP, 30, 45);
            }
            if (seconds.size() == 4) {
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                SDL_PushEvent(&quit);
            }
            return seconds.size() < 10;
        });
    EXPECT_EQ(frames, 4);  // the quit ends it before a fifth
    for (float dt : seconds) EXPECT_GE(dt, 0);
    ASSERT_EQ(touches.size(), 3u);
    const float scale = static_cast<float>(Screen::width()) / 90;
    const float height = static_cast<float>(Screen::height());
    EXPECT_EQ(touches[0].phase, window::PointerPhase::Began);
    EXPECT_EQ(touches[0].id, 0);
    EXPECT_FLOAT_EQ(touches[0].x, 10 * scale);
    EXPECT_FLOAT_EQ(touches[0].y, height - 20 * scale);  // measured from the bottom
    EXPECT_EQ(touches[1].phase, window::PointerPhase::Moved);
    EXPECT_FLOAT_EQ(touches[1].x, 30 * scale);
    EXPECT_EQ(touches[2].phase, window::PointerPhase::Ended);
    EXPECT_FLOAT_EQ(touches[2].y, height - 45 * scale);

    // A frame callback that stops ends the run too.
    int calls = 0;
    EXPECT_EQ(window::runInWindow(harness.world(), options, {}, [&](float) { return ++calls < 3; }),
              2);
}

// Queues the window events in one step, so the loop takes them all before its next frame.
void pushWindowEvents(std::initializer_list<SDL_WindowEventID> kinds) {
    std::vector<SDL_Event> events;
    for (SDL_WindowEventID kind : kinds) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = kind;
        events.push_back(event);
    }
    SDL_PeepEvents(events.data(), static_cast<int>(events.size()), SDL_ADDEVENT, 0, 0);
}

// What the scene's components hear of the app's lifecycle, with the frame it came in.
class LifecycleRecorder : public Component {
public:
    std::vector<std::string>* heard = nullptr;
    void onApplicationPause(bool paused) override { record(paused ? "pause" : "resume"); }
    void onApplicationFocus(bool focused) override { record(focused ? "focus" : "blur"); }

private:
    void record(const char* what) {
        heard->push_back(std::string(what) + " " + std::to_string(world().time().frameCount));
    }
};

// Minimising the window sends the app to the background and restoring it brings it back;
// the keyboard focus is the app's focus. No frame runs in the background.
void runInTheBackground() {
    test::AppShaders shaders;
    test::Harness harness;
    buildScene(harness.world());
    std::vector<std::string> heard;
    harness.world().createObject("Recorder").addComponent<LifecycleRecorder>().heard = &heard;
    window::Options options;
    options.width = 90;
    options.height = 160;
    int frames = 0;
    std::vector<bool> pausedInFrame;
    window::runInWindow(harness.world(), options, {}, [&](float dt) {
        harness.loop().step(dt);
        pausedInFrame.push_back(harness.loop().paused());
        if (++frames == 2) {
            pushWindowEvents({SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED});
            // Brought back a moment later, while the loop waits in the background.
            SDL_AddTimer(
                20,
                [](Uint32, void*) -> Uint32 {
                    pushWindowEvents({SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_FOCUS_GAINED});
                    return 0;
                },
                nullptr);
        }
        return frames < 4;
    });
    EXPECT_EQ(heard, (std::vector<std::string>{"blur 2", "pause 2", "resume 2", "focus 2"}));
    EXPECT_EQ(pausedInFrame, (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(harness.world().time().frameCount, 4);
}

TEST(Window, ShowsTheWorldWithTheMouseAsAFingerUntilClosed) {
    if (std::getenv("DISPLAY") || std::getenv("TAVRIN_WINDOW_CHILD")) {
        drawInWindow();
        runWithTheMouse();
        runInTheBackground();
        Screen::setSize(1080, 2340);
        return;
    }
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no display and no xvfb-run";
    // The same test again, inside a virtual display.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // In sanitizer builds the child skips the leak check: SDL and the display libraries keep
    // allocations for the life of the process, in libraries already unloaded when the check
    // runs, so they cannot be told apart from ours.
    const std::string command =
        "TAVRIN_WINDOW_CHILD=1 ASAN_OPTIONS=detect_leaks=0 " + test::virtualDisplayPrefix() + "'" +
        self +
        "' --gtest_filter=Window.ShowsTheWorldWithTheMouseAsAFingerUntilClosed"
        " >window-test.log 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << "see window-test.log: " << test::readFile("window-test.log");
}

TEST(Window, WithoutADisplayOpeningFailsWithAClearError) {
    if (std::getenv("DISPLAY") || std::getenv("TAVRIN_WINDOW_CHILD"))
        GTEST_SKIP() << "a display is present";
    setenv("SDL_VIDEODRIVER", "x11", 1);  // the desktop's driver, with no desktop to reach
    EXPECT_THROW(window::Window::open({}), RenderError);
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_FALSE(GraphicsDevice::current().drawsPixels());
}

}  // namespace
}  // namespace tavrin
