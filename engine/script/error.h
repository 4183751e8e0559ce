#pragma once
// The error native code sees when Lua code fails: the Lua message and the traceback of the
// Lua stack where the error was raised (empty when none could be taken). It is a traced
// error, so the loop's error containment reports the traceback as the stack text.
#include <string>
#include <utility>

#include "engine/log/log.h"

struct lua_State;

namespace tavrin::script {

class ScriptError : public TracedError {
public:
    explicit ScriptError(const std::string& message, std::string traceback = {})
        : TracedError(message, std::move(traceback)) {}

    std::string message() const { return what(); }
    const std::string& traceback() const { return stackTrace(); }
};

namespace detail {
// Message handler for lua_pcall: turns any error value into {message, traceback}.
int messageHandler(lua_State* L);
// The error that a protected call left at `idx` (through messageHandler, or a bare message
// from a memory error) as a ScriptError; leaves the stack as it was.
ScriptError errorAt(lua_State* L, int idx);
}  // namespace detail

}  // namespace tavrin::script
