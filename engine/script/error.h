#pragma once
// The error native code sees when Lua code fails: the Lua message and the traceback of the
// Lua stack where the error was raised (empty when none could be taken).
#include <stdexcept>
#include <string>
#include <utility>

namespace tavrin::script {

class ScriptError : public std::runtime_error {
public:
    explicit ScriptError(const std::string& message, std::string traceback = {})
        : std::runtime_error(message), traceback_(std::move(traceback)) {}

    std::string message() const { return what(); }
    const std::string& traceback() const { return traceback_; }

private:
    std::string traceback_;
};

}  // namespace tavrin::script
