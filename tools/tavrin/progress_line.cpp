/*
 * Shows start-up progress on standard output, choosing its style once by whether that is a
 * terminal. On a terminal each show() redraws the line; elsewhere a stage is printed only when the
 * next one starts or end() is called. The remembered stage links the calls, and end() clears it,
 * so a second end() prints nothing.
 */
#include "tools/tavrin/progress_line.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include <fmt/format.h>

namespace tavrin::cli {
namespace {

const char* stageName(Loading stage) {
    switch (stage) {
        case Loading::CheckingVersion:
            return "checking version";
        case Loading::CheckingLua:
            return "downloading scripts";
        case Loading::CheckingUpdate:
            return "checking scripts";
        case Loading::LoadingBundle:
            return "downloading content";
        case Loading::LoadingScene:
            return "loading scene";
    }
    return "loading";
}

std::string text(Loading stage, int progress) {
    return fmt::format("[{:>3}%] {}", progress, stageName(stage));
}

}  // namespace

ProgressLine::ProgressLine(bool quiet) : quiet_(quiet), terminal_(::isatty(STDOUT_FILENO)) {}

void ProgressLine::show(Loading stage, int progress) {
    if (quiet_) return;
    if (terminal_) {
        // The padding to 40 columns wipes what a longer earlier text left behind.
        std::printf("\r%-40s", text(stage, progress).c_str());
        std::fflush(stdout);
    } else if (stage_ && *stage_ != stage) {
        // Prints the stage being left, so it must run before stage_ is replaced below.
        printStage();
    }
    // A new stage starts from its own progress; within one, 40, 70, 55 keeps 70.
    if (!stage_ || *stage_ != stage) furthest_ = progress;
    furthest_ = std::max(furthest_, progress);
    stage_ = stage;
}

void ProgressLine::end() {
    if (quiet_ || !stage_) return;
    if (terminal_)
        std::printf("\n");
    else
        printStage();
    stage_.reset();
}

void ProgressLine::printStage() {
    std::printf("%s\n", text(*stage_, furthest_).c_str());
    std::fflush(stdout);
}

}  // namespace tavrin::cli
