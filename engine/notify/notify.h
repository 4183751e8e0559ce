#pragma once
// Local notifications shown by the system while the app is not running: scheduled one-shot
// or repeating, replaced when scheduled again under the same id, cancelled by id.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace tavrin::notify {

// How a notification presents itself.
struct Look {
    struct Rgba {
        std::uint8_t r = 255, g = 255, b = 255, a = 255;
        bool operator==(const Rgba&) const = default;
    };
    Rgba background;
    bool sound = true;
    bool vibration = true;
    bool lights = true;
    std::string bigIcon;    // empty: none
    std::string soundName;  // empty: the default sound
    bool operator==(const Look&) const = default;
};

struct Notification {
    int id = 0;
    std::string title;
    std::string text;
    std::string channel;
    std::int64_t delayMs = 0;                      // until it first fires
    std::optional<std::int64_t> repeatIntervalMs;  // none: fires once
    Look look;
    bool operator==(const Notification&) const = default;
};

class NotificationService {
public:
    virtual ~NotificationService() = default;

    // Throw std::invalid_argument for a negative delay or a repeat interval that is not
    // positive; nothing is scheduled then.
    void scheduleOnce(int id, std::string title, std::string text, std::int64_t delayMs,
                      std::string channel, Look look = {});
    void scheduleRepeating(int id, std::string title, std::string text, std::int64_t firstDelayMs,
                           std::int64_t intervalMs, std::string channel, Look look = {});
    // Cancelling an id that is not pending does nothing.
    virtual void cancel(int id) = 0;

protected:
    // Replaces any pending notification with the same id.
    virtual void schedule(Notification notification) = 0;
};

// A service that keeps the pending notifications itself, for backends with no system of
// their own to ask (the desktop player, tests).
class PendingNotifications : public NotificationService {
public:
    void cancel(int id) override;

    const std::map<int, Notification>& pending() const { return pending_; }
    std::optional<Notification> pending(int id) const;

protected:
    void schedule(Notification notification) override;

private:
    std::map<int, Notification> pending_;
};

}  // namespace tavrin::notify
