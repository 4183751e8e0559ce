/*
 * Holds one process-wide console sink and one list of listeners, and sends messages through both.
 * A message reaches the sink first and then the listeners in the order they subscribed. Uncaught
 * errors are turned into text and take the same path.
 */
#include "engine/log/log.h"

#include <cstdio>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/base/type_name.h"

namespace tavrin::log {
namespace {

struct Entry {
    Subscription id;
    Listener listener;
};

struct State {
    std::vector<Entry> listeners;
    // Ids count up from 1 and are not reused, so an old id cannot remove a newer listener.
    Subscription nextId = 1;
    ConsoleSink sink = [](std::string_view line) {
        // Written by length because a string_view need not end in a null character.
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    };
};

State& state() {
    static State s;
    return s;
}

}  // namespace

std::string_view kindName(Kind kind) {
    switch (kind) {
        case Kind::Log:
            return "Log";
        case Kind::Warning:
            return "Warning";
        case Kind::Error:
            return "Error";
        case Kind::Assert:
            return "Assert";
        case Kind::Exception:
            return "Exception";
    }
    return "Log";
}

void console(std::string_view line) {
    state().sink(line);
}

void message(Kind kind, std::string_view condition, std::string_view stackTrace) {
    console(condition);
    const std::string cond(condition), stack(stackTrace);
    // Copy: a listener may subscribe or unsubscribe while we notify.
    const std::vector<Entry> listeners = state().listeners;
    // Because of the copy, a listener removed during this loop still gets this message, and one
    // added gets only later ones.
    for (const Entry& e : listeners) e.listener(cond, stack, kind);
}

Subscription subscribe(Listener listener) {
    const Subscription id = state().nextId++;
    state().listeners.push_back({id, std::move(listener)});
    return id;
}

void unsubscribe(Subscription id) {
    std::erase_if(state().listeners, [id](const Entry& e) { return e.id == id; });
}

ConsoleSink setConsoleSink(ConsoleSink sink) {
    // Hands back the old sink so the caller can restore it. An empty sink would make the next
    // console line throw std::bad_function_call.
    return std::exchange(state().sink, std::move(sink));
}

}  // namespace tavrin::log

namespace tavrin::log {

namespace {
// "<type>: <message>", as the report's condition reads.
std::string conditionOf(const std::exception& e) {
    return demangle(typeid(e).name()) + ": " + e.what();
}
}  // namespace

// The pointer must not be null, as rethrow_exception requires. TracedError is caught before its
// base std::exception, otherwise its stack trace would be lost.
void uncaught(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const TracedError& e) {
        exception(conditionOf(e), e.stackTrace());
    } catch (const std::exception& e) {
        exception(conditionOf(e), "");
    } catch (...) {
        exception("unknown error", "");
    }
}

}  // namespace tavrin::log
