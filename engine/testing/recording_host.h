#pragma once
// A scripted host for tests: only the methods given an answer exist, every call is logged
// (unknown ones too), and tests post host-to-app messages themselves.
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/host/host.h"

namespace tavrin::host {

class RecordingHost : public HostBridge {
public:
    struct Call {
        std::string method;
        std::vector<std::string> args;
        bool operator==(const Call&) const = default;
    };
    using Answer = std::function<HostValue(std::span<const std::string> args)>;

    // Makes `method` exist and return `value` (nothing by default), replacing an earlier answer.
    void answer(std::string method, HostValue value = {});
    // Makes `method` exist and run `answer`; it may throw to act as a failing host method.
    void answer(std::string method, Answer answer);

    void post(std::string objectName, std::string methodName,
              std::optional<std::string> argument = std::nullopt);

    const std::vector<Call>& calls() const { return calls_; }
    std::vector<Call> callsTo(std::string_view method) const;

protected:
    HostValue invoke(std::string_view method, std::span<const std::string> args) override;

private:
    std::map<std::string, Answer, std::less<>> answers_;
    std::vector<Call> calls_;
};

}  // namespace tavrin::host
