/*
 * Answers host calls from a table that the test fills, and logs them in order.
 */
#include "engine/testing/recording_host.h"

namespace tavrin::host {

void RecordingHost::answer(std::string method, HostValue value) {
    answer(std::move(method), [value](std::span<const std::string>) { return value; });
}

void RecordingHost::answer(std::string method, Answer answer) {
    answers_.insert_or_assign(std::move(method), std::move(answer));
}

void RecordingHost::post(std::string objectName, std::string methodName,
                         std::optional<std::string> argument) {
    // This method hides the base class's `post`, so the call has to be qualified.
    HostBridge::post({std::move(objectName), std::move(methodName), std::move(argument)});
}

std::vector<RecordingHost::Call> RecordingHost::callsTo(std::string_view method) const {
    std::vector<Call> matching;
    for (const auto& call : calls_)
        if (call.method == method) matching.push_back(call);
    return matching;
}

HostValue RecordingHost::invoke(std::string_view method, std::span<const std::string> args) {
    // Logged before the lookup, so unknown methods and answers that throw are on record too. The
    // arguments are copied because the span merely borrows them.
    calls_.push_back({std::string(method), {args.begin(), args.end()}});
    const auto it = answers_.find(method);
    if (it == answers_.end()) throw HostError(method, "no such method");
    return it->second(args);
}

}  // namespace tavrin::host
