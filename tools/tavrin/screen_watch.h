#pragma once
// What the player sees of the start screens: the screens of the first scene in the order
// they came up, with the game time of each, until the scripts' game begins (GameBeginShow).
#include <string>
#include <vector>

#include "core/EventManager.h"

namespace tavrin {
class World;
}

namespace tavrin::cli {

class ScreenWatch {
public:
    // With `skipPrelude` the prelude story is skipped (its skip handler) as soon as it shows.
    explicit ScreenWatch(bool skipPrelude);
    ~ScreenWatch();
    ScreenWatch(const ScreenWatch&) = delete;
    ScreenWatch& operator=(const ScreenWatch&) = delete;

    // Looks at the world after a frame.
    void observe(World& world);
    bool gameBegan() const { return gameBegan_; }
    // Whether the prelude story is up, waiting for taps.
    bool preludeShowing() const { return preludeShowing_; }
    // "loading 0.00 s → prelude 3.40 s → start 3.72 s → GameBeginShow 5.74 s"
    std::string sequence() const;

private:
    void saw(const char* screen, double time);

    bool skipPrelude_;
    bool gameBegan_ = false;
    bool preludeShowing_ = false;
    bool skipped_ = false;
    double now_ = 0;
    std::vector<std::pair<std::string, double>> seen_;
    Listener onGameBegin_;
};

}  // namespace tavrin::cli
