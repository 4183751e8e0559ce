#pragma once
#include <optional>

#include "core/GameEvent.h"

namespace tavrin::cli {

// One line that follows the start-up stages: rewritten in place on a terminal, else one line
// per stage with the furthest progress it reached.
class ProgressLine {
public:
    explicit ProgressLine(bool quiet);
    void show(Loading stage, int progress);
    void end();

private:
    void printStage();
    bool quiet_, terminal_;
    std::optional<Loading> stage_;
    int furthest_ = 0;
};

}  // namespace tavrin::cli
