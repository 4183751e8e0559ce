#pragma once
// What the player sees of the start screens: the screens of the first scene in the order
// they came up, with the game time of each, until the scripts' game begins (GameBeginShow).
#include <optional>
#include <string>
#include <vector>

#include "core/EventManager.h"

namespace tavrin {
class World;
}
namespace tavrin::input {
class Input;
}

namespace tavrin::cli {

// What the run does when the prelude story shows on a first start.
enum class PreludeTaps {
    Wait,  // nothing: the run's own taps (--taps, or someone at the window) advance it
    Skip,  // its skip handler, as soon as it shows (--skip-prelude)
    Tap,   // a player's taps in the middle of the screen, one a second while it shows
};

class ScreenWatch {
public:
    // Taps go to `input`, which must outlive the watch.
    ScreenWatch(PreludeTaps prelude, input::Input& input);
    ~ScreenWatch();
    ScreenWatch(const ScreenWatch&) = delete;
    ScreenWatch& operator=(const ScreenWatch&) = delete;

    // Looks at the world after a frame.
    void observe(World& world);
    bool gameBegan() const { return gameBegan_; }
    // Whether the prelude story is up, waiting for taps.
    bool preludeShowing() const { return preludeShowing_; }
    // How many taps PreludeTaps::Tap made.
    int preludeTaps() const { return preludeTaps_; }
    // "loading 0.00 s → prelude 3.40 s → start 3.72 s → GameBeginShow 5.74 s"
    std::string sequence() const;

private:
    void saw(const char* screen, double time);

    void tapPrelude();

    PreludeTaps prelude_;
    input::Input& input_;
    bool gameBegan_ = false;
    bool preludeShowing_ = false;
    bool skipped_ = false;
    int preludeTaps_ = 0;
    std::optional<double> nextTap_;  // from the story's showing
    double now_ = 0;
    std::vector<std::pair<std::string, double>> seen_;
    Listener onGameBegin_;
};

}  // namespace tavrin::cli
