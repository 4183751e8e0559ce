/*
 * Runs a timed title screen. FadeIn stores a first-use stamp if there is none, sets the day count
 * and raises the alpha, while a timer started at the same moment leads to FadeOut and then to
 * Hide, which announces the game's beginning and destroys the object. Both fades share alphaValue,
 * which updateTween copies to the graphics, and a single tween handle, so the running fade is
 * killed before a new one takes its place. Stamps count local wall-clock seconds, and setDay and
 * GetTime depend on that.
 */
#include "screens/UIStart.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <optional>

#include "core/EventManager.h"
#include "core/LogManager.h"
#include "core/Timer.h"
#include "engine/scene/game_object.h"
#include "engine/storage/storage.h"

namespace {

constexpr std::int64_t kSecondsPerDay = 24 * 60 * 60;

// The local wall-clock reading of `now`, in whole seconds since 1970-01-01 00:00:00.
std::int64_t localSeconds(std::chrono::system_clock::time_point now) {
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::time_t utc = static_cast<std::time_t>(std::floor(millis / 1000.0));
    std::tm local{};
    localtime_r(&utc, &local);
    // The time is rounded to the nearest second and moved by the zone's offset, daylight saving
    // included: 1.6 s after the epoch at one hour east gives 2 + 3600 = 3602.
    return static_cast<std::int64_t>(std::llround(millis / 1000.0)) + local.tm_gmtoff;
}

std::optional<std::int64_t> parseStamp(const std::string& text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text has to be one number: "12x" stops early, a value beyond 64 bits sets ec, and
    // empty text is refused too.
    if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
    return value;
}

}  // namespace

void UIStart::onDestroy() {
    if (tavrin::Image* desc = imgDesc1.get(); desc && desc->sprite) desc->sprite->unload();
    killTween();
    if (fadeOutTimer_ != 0) Timer::ClearTimer(fadeOutTimer_);
}

void UIStart::killTween() {
    if (tavrin::tween::Tween* running = tween.get()) running->kill();
}

void UIStart::FadeIn(float time) {
    tavrin::storage::SettingsStore& store = tavrin::storage::settings();
    if (!store.hasKey(kRegisterKey) || store.getString(kRegisterKey).empty()) {
        store.setString(kRegisterKey, GetTimeStamp());
        timeStampStr = GetTimeStamp();
    } else {
        timeStampStr = store.getString(kRegisterKey);
    }
    for (tavrin::Graphic* graphic :
         {static_cast<tavrin::Graphic*>(bg.get()), static_cast<tavrin::Graphic*>(imgDesc1.get()),
          static_cast<tavrin::Graphic*>(imgDesc2.get()),
          static_cast<tavrin::Graphic*>(txtDay.get())})
        if (graphic) graphic->gameObject().setActive(true);
    setDay();
    alphaValue = 0;
    // Applied at once, so the graphics just activated do not show a former alpha until the first
    // tween step.
    updateTween();
    // A second fade-in replaces the first: one fade, one fade-out, one GameBeginShow.
    killTween();
    if (fadeOutTimer_ != 0) Timer::ClearTimer(fadeOutTimer_);
    fadeAlpha(1, time, [this] { HideLoading(); });
    // The hold counts from the start of the fade-in, not from its end: with `time` 0.5 the art
    // stands at full alpha for about 1 of the 1.5 seconds, and a `time` above 1.5 is cut short by
    // FadeOut.
    fadeOutTimer_ = Timer::SetTimeout(kHoldSeconds, [self = tavrin::Handle<UIStart>(this)] {
        if (UIStart* live = self.get()) {
            live->fadeOutTimer_ = 0;
            live->FadeOut();
        }
    });
}

void UIStart::FadeOut() {
    alphaValue = 1;
    updateTween();
    killTween();
    fadeAlpha(0, kFadeOutSeconds, [this] { Hide(); });
}

void UIStart::fadeAlpha(float to, float seconds, std::function<void()> done) {
    // The setter changes only the number; onUpdate carries it to the graphics. Callers kill the
    // previous tween first, because its handle is overwritten here.
    tavrin::tween::Tween& fade = tavrin::tween::to<float>(
        [this] { return alphaValue; }, [this](float a) { alphaValue = a; }, to, seconds);
    fade.setLink(*this).onUpdate([this] { updateTween(); }).onComplete(std::move(done));
    tween = tavrin::Handle<tavrin::tween::Tween>(&fade);
}

void UIStart::HideLoading() {
    if (UILoading* loading = uiLoading.get()) loading->Hide();
}

void UIStart::Hide() {
    // Keeps a second call from sending GameBeginShow again.
    if (hidden_) return;
    hidden_ = true;
    EventManager::sendEvent(GameEvent::GameBeginShow);
    gameObject().destroy();
}

void UIStart::setDay() {
    tavrin::Text* day = txtDay.get();
    if (timeStampStr.empty()) {
        if (day) day->text = "1";
        return;
    }
    const std::optional<std::int64_t> registered = parseStamp(timeStampStr);
    if (!registered) {
        // The stored stamp stays as it is: it may be read by a later version that knows it.
        LogManager::Warn("registerTimeStamp is not a whole number: " + timeStampStr);
        if (day) day->text = "1";
        return;
    }
    // Counts full 24-hour spans since the stamp, starting from 1, and not calendar dates: 90000
    // seconds later gives 1 + 90000 / 86400 = 2. A clock set back by a day or more gives 0 or
    // less, which is shown as "1".
    const std::int64_t days = 1 + (localSeconds(now()) - *registered) / kSecondsPerDay;
    if (day) day->text = days < 1 ? "1" : std::to_string(days);
}

std::string UIStart::GetTimeStamp() {
    return std::to_string(localSeconds(now()));
}

DateTime UIStart::GetTime(std::int64_t TimeStamp, bool AccurateToMilliseconds) {
    // The stamp already counts local wall-clock seconds: read it without a zone.
    const std::int64_t seconds = AccurateToMilliseconds ? TimeStamp / 1000 : TimeStamp;
    // Rounds down for negative seconds as well, so inDay stays within 0 to 86399: -1 gives (-1 -
    // 86400 + 1) / 86400 = -1, inDay becomes 86399, and the time reads 23:59:59.
    const std::int64_t days =
        seconds >= 0 ? seconds / kSecondsPerDay : (seconds - kSecondsPerDay + 1) / kSecondsPerDay;
    const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{days}}};
    const std::int64_t inDay = seconds - days * kSecondsPerDay;
    DateTime t;
    t.year = static_cast<int>(date.year());
    t.month = static_cast<int>(static_cast<unsigned>(date.month()));
    t.day = static_cast<int>(static_cast<unsigned>(date.day()));
    t.hour = static_cast<int>(inDay / 3600);
    t.minute = static_cast<int>(inDay / 60 % 60);
    t.second = static_cast<int>(inDay % 60);
    t.millisecond =
        AccurateToMilliseconds ? static_cast<int>(((TimeStamp % 1000) + 1000) % 1000) : 0;
    return t;
}

void UIStart::updateTween() {
    // The casts give the list one pointer type; a null pointer stays null through them, so an
    // unset graphic is skipped.
    for (tavrin::Graphic* graphic :
         {static_cast<tavrin::Graphic*>(bg.get()), static_cast<tavrin::Graphic*>(imgDesc1.get()),
          static_cast<tavrin::Graphic*>(imgDesc2.get()),
          static_cast<tavrin::Graphic*>(txtDay.get())})
        if (graphic) graphic->color.a = alphaValue;
}
