#pragma once
// The engine console and the log-message notification.
//
// `console` writes one line to the engine console (stdout by default, capturable by tests).
// `message` both writes the line and notifies every subscriber with (condition, stack
// trace, kind), the way the root component turns uncaught errors into error reports.
#include <cstdint>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavrin::log {

enum class Kind { Log, Warning, Error, Assert, Exception };
std::string_view kindName(Kind kind);

using Listener =
    std::function<void(const std::string& condition, const std::string& stackTrace, Kind kind)>;
using Subscription = std::uint64_t;

// Writes one line to the engine console.
void console(std::string_view line);
// Writes a console line and notifies the log-message listeners.
void message(Kind kind, std::string_view condition, std::string_view stackTrace = {});
inline void exception(std::string_view condition, std::string_view stackTrace) {
    message(Kind::Exception, condition, stackTrace);
}

Subscription subscribe(Listener listener);
void unsubscribe(Subscription id);

// Where console lines go; the default prints to stdout. Tests and the quiet player swap it.
using ConsoleSink = std::function<void(std::string_view line)>;
ConsoleSink setConsoleSink(ConsoleSink sink);

}  // namespace tavrin::log

namespace tavrin {

// An error that carries the stack text of where it was raised (script tracebacks); the
// loop's error containment reports it as the message's stack trace.
class TracedError : public std::runtime_error {
public:
    TracedError(const std::string& message, std::string stackTrace)
        : std::runtime_error(message), stackTrace_(std::move(stackTrace)) {}
    const std::string& stackTrace() const { return stackTrace_; }

private:
    std::string stackTrace_;
};

namespace log {
// Reports an error that escaped a callback as exactly one Exception message, whose condition
// is the error's type and message ("std::runtime_error: boom").
void uncaught(const std::exception_ptr& error);
}  // namespace log

}  // namespace tavrin
