#pragma once
// The command prefix that runs a child under its own virtual X display. `xvfb-run -a` alone
// searches from display 99, so children started at the same moment by parallel tests race
// for the same number; each process starts its search at a number of its own.
#include <unistd.h>

#include <string>

namespace tavrin::test {

inline std::string virtualDisplayPrefix() {
    return "xvfb-run -a -n " + std::to_string(100 + ::getpid() % 20000) + " ";
}

}  // namespace tavrin::test
