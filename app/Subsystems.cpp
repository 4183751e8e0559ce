/*
 * Keeps one owned Subsystems object in a function-local static; install replaces it and destroys
 * the previous one, so references from current must not outlive it.
 */
#include "app/Subsystems.h"

#include <stdexcept>

namespace {
std::unique_ptr<Subsystems>& installed() {
    static std::unique_ptr<Subsystems> subsystems;
    return subsystems;
}
}  // namespace

Subsystems& Subsystems::current() {
    if (!installed()) throw std::logic_error("the app has not been assembled (assembleGame)");
    return *installed();
}

void Subsystems::install(std::unique_ptr<Subsystems> subsystems) {
    installed() = std::move(subsystems);
}
