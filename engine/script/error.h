#pragma once
// The error native code sees when Lua code fails: the Lua message and the traceback of the
// Lua stack where the error was raised (empty when none could be taken). It is a traced
// error, so the loop's error containment reports the traceback as the stack text.
#include <string>
#include <utility>

#include "engine/log/log.h"

namespace tavrin::script {

class ScriptError : public TracedError {
public:
    explicit ScriptError(const std::string& message, std::string traceback = {})
        : TracedError(message, std::move(traceback)) {}

    std::string message() const { return what(); }
    const std::string& traceback() const { return stackTrace(); }
};

}  // namespace tavrin::script
