/*
 * Wraps a host's invoke in typed calls and delivers the messages the host posts. Each typed call
 * goes through call, which turns standard exceptions into HostError, and then through expect,
 * which checks the kind of result. Posted messages sit in a queue until drainMessages hands them
 * on.
 */
#include "engine/host/host.h"

namespace tavrin::host {

namespace {

const char* kindName(const HostValue& value) {
    // The cases follow the order of the alternatives in HostValue and must change with it.
    switch (value.index()) {
        case 0:
            return "nothing";
        case 1:
            return "a boolean";
        default:
            return "a string";
    }
}

template <class T>
T expect(std::string_view method, HostValue value, const char* wanted) {
    if (auto* result = std::get_if<T>(&value)) return std::move(*result);
    throw HostError(method, std::string("returned ") + kindName(value) + ", expected " + wanted);
}

}  // namespace

HostError::HostError(std::string_view method, std::string_view reason)
    : std::runtime_error("host method " + std::string(method) + ": " + std::string(reason)),
      method_(method) {}

HostValue HostBridge::call(std::string_view method, std::span<const std::string> args) {
    try {
        return invoke(method, args);
    } catch (const HostError&) {
        // HostError is a std::exception too, so it is caught first and passes on as it is, without
        // a second method prefix.
        throw;
    } catch (const std::exception& e) {
        throw HostError(method, e.what());
    }
}

void HostBridge::callVoid(std::string_view method, std::span<const std::string> args) {
    expect<std::monostate>(method, call(method, args), "nothing");
}

void HostBridge::callVoid(std::string_view method, std::initializer_list<std::string> args) {
    callVoid(method, std::span(args.begin(), args.size()));
}

bool HostBridge::callBool(std::string_view method, std::span<const std::string> args) {
    return expect<bool>(method, call(method, args), "a boolean");
}

bool HostBridge::callBool(std::string_view method, std::initializer_list<std::string> args) {
    return callBool(method, std::span(args.begin(), args.size()));
}

std::string HostBridge::callString(std::string_view method, std::span<const std::string> args) {
    return expect<std::string>(method, call(method, args), "a string");
}

std::string HostBridge::callString(std::string_view method,
                                   std::initializer_list<std::string> args) {
    return callString(method, std::span(args.begin(), args.size()));
}

void HostBridge::drainMessages(const std::function<void(const HostMessage&)>& deliver) {
    beforeDrain();
    // The count is taken after beforeDrain, so what that posts still goes out in this drain. The
    // empty test covers a deliver that drains the queue itself.
    for (auto count = queue_.size(); count > 0 && !queue_.empty(); --count) {
        const HostMessage message = std::move(queue_.front());
        queue_.pop_front();
        deliver(message);
    }
}

}  // namespace tavrin::host
