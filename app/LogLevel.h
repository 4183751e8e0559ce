#pragma once
// The levels of the app's log. The log itself is a core service built on the start-up flow;
// the level lives here because the root component's `logLevel` setting holds one.
#include <cstdint>

enum class LogLevel : std::int32_t { Log = 0, Warning = 1, Error = 2 };
