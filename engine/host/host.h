#pragma once
// The bridge to the app's host (its platform side): the app calls host methods by name with
// string arguments, and the host sends messages back to scene objects by name.
//
// Calls are synchronous, on the main thread. A host method that is missing, fails, or gives
// another kind of result than the caller asked for raises HostError, which reaches the caller.
// Messages from the host wait in the bridge's queue until the loop drains it once per frame.
#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace tavrin::host {

class HostError : public std::runtime_error {
public:
    HostError(std::string_view method, std::string_view reason);
    const std::string& method() const { return method_; }

private:
    std::string method_;
};

// A host-to-app message: call `methodName` on the scene object named `objectName`.
struct HostMessage {
    std::string objectName;
    std::string methodName;
    std::optional<std::string> argument;
    bool operator==(const HostMessage&) const = default;
};

// What a host method returns: nothing, a boolean or a string.
using HostValue = std::variant<std::monostate, bool, std::string>;

class HostBridge {
public:
    virtual ~HostBridge() = default;

    void callVoid(std::string_view method, std::span<const std::string> args = {});
    void callVoid(std::string_view method, std::initializer_list<std::string> args);
    bool callBool(std::string_view method, std::span<const std::string> args = {});
    bool callBool(std::string_view method, std::initializer_list<std::string> args);
    std::string callString(std::string_view method, std::span<const std::string> args = {});
    std::string callString(std::string_view method, std::initializer_list<std::string> args);

    // Hands the messages queued before this call to `deliver`, oldest first. Messages posted
    // meanwhile wait for the next drain. If `deliver` throws, the message it was given is
    // consumed, the others stay queued, and the error propagates.
    void drainMessages(const std::function<void(const HostMessage&)>& deliver);
    std::size_t pendingMessages() const { return queue_.size(); }

protected:
    // Runs the host method; throws HostError when it does not exist or cannot run. Any other
    // exception it throws is reported as a HostError naming the method.
    virtual HostValue invoke(std::string_view method, std::span<const std::string> args) = 0;
    // Runs at the start of every drain, so a host that reports back over time (a download in
    // progress) posts its next messages once per frame.
    virtual void beforeDrain() {}
    void post(HostMessage message) { queue_.push_back(std::move(message)); }

private:
    HostValue call(std::string_view method, std::span<const std::string> args);
    std::deque<HostMessage> queue_;
};

}  // namespace tavrin::host
