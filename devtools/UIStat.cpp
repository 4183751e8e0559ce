/*
 * Samples frame times and gathers memory, rendering, object and request figures into a text label.
 * Enabling it clears the samples and starts a frame task, which samples each frame and refreshes
 * the label at intervals; a click switches between the two forms and refreshes at once. In
 * refresh, figures takes the snapshot, format turns it into text, and the box is fitted to the
 * label. frames_ and framesTotal_ must change together, as the average and the frame rate are
 * computed from both.
 */
#include "devtools/UIStat.h"

#include <algorithm>

#include <fmt/format.h>

#include "assets/ResourceManager.h"
#include "engine/base/process.h"
#include "engine/loop/task.h"
#include "engine/net/net.h"
#include "engine/render/renderer.h"
#include "engine/scene/world.h"
#include "engine/services/services.h"
#include "lua/LuaManager.h"

void UIStat::onEnable() {
    // Frames from before a disable would otherwise distort the first figures. The refresh below
    // sees an empty window, so the frame figures start out as dashes.
    frames_.clear();
    framesTotal_ = 0;
    refresh();
    tavrin::startTask(*this, keepUpToDate());
}

void UIStat::onPointerClick(tavrin::PointerEventData&) {
    full = !full;
    refresh();
}

tavrin::Task UIStat::keepUpToDate() {
    double sinceRefresh = 0;
    for (;;) {
        co_await tavrin::nextFrame();
        // Unscaled, so that slowed or stopped game time neither falsifies the figures nor holds up
        // the refresh.
        const float seconds = world().time().unscaledDeltaTime;
        sample(seconds);
        sinceRefresh += seconds;
        if (sinceRefresh >= kRefreshSeconds) {
            sinceRefresh = 0;
            refresh();
        }
    }
}

void UIStat::sample(float seconds) {
    frames_.push_back(seconds);
    framesTotal_ += seconds;
    // The oldest frame goes once the newer ones alone cover the window.
    while (frames_.size() > 1 && framesTotal_ - frames_.front() >= kWindowSeconds) {
        // Taking a window of 1 second as an example, frames of 0.4, 0.5 and 0.6 total 1.5. Without
        // the 0.4 they still cover 1.1, so it goes; dropping the 0.5 as well would leave 0.6, so
        // it stays.
        framesTotal_ -= frames_.front();
        frames_.pop_front();
    }
}

StatFigures UIStat::figures() const {
    StatFigures f;
    if (!frames_.empty()) {
        const auto count = static_cast<double>(frames_.size());
        // Two frames totalling 0.04 seconds give an average of 20 ms and, below, 50 fps.
        f.frameMsAverage = static_cast<float>(framesTotal_ / count * 1000);
        f.frameMsWorst = *std::max_element(frames_.begin(), frames_.end()) * 1000;
        // If the samples are all zero the rate stays unset instead of being divided by zero.
        if (framesTotal_ > 0) f.fps = static_cast<float>(count / framesTotal_);
    }
    tavrin::World& w = world();
    if (const auto* lua = w.findObjectOfType<LuaManager>(); lua && lua->luaEnv)
        f.luaKilobytes = lua->luaEnv->memoryKilobytes();
    f.residentBytes = tavrin::process::residentBytes();
    if (const auto frame = tavrin::Renderer::lastFrame()) f.drawCalls = frame->drawCalls;
    f.objects = w.liveObjectCount();
    if (const auto* resources = w.findObjectOfType<ResourceManager>())
        f.assets = resources->heldAssetCount();
    if (const tavrin::net::HttpClient* http = tavrin::Services::current().http)
        f.requests = http->inFlight();
    return f;
}

namespace {

std::string orDash(const std::optional<float>& value, const char* form) {
    // The format string arrives as a parameter, so fmt cannot check it at compile time and needs
    // the runtime wrapper.
    return value ? fmt::format(fmt::runtime(form), *value) : "-";
}

}  // namespace

std::string UIStat::format(const StatFigures& f, bool full) {
    const std::string average = orDash(f.frameMsAverage, "{:.1f}");
    const std::string fps = orDash(f.fps, "{:.0f}");
    const std::string lua = f.luaKilobytes ? fmt::format("{:.0f} KB", *f.luaKilobytes) : "-";
    // Zero bytes counts as not known and shows a dash. Otherwise 157286400 bytes divided by
    // 1048576 shows as 150.0 MB.
    const std::string resident =
        f.residentBytes ? fmt::format("{:.1f} MB", static_cast<double>(f.residentBytes) / (1 << 20))
                        : "-";
    if (!full) return fmt::format("{} fps  {} ms  Lua {}  mem {}", fps, average, lua, resident);
    return fmt::format(
        "frame {} ms (worst {})\nfps {}\nLua {}\nresident {}\ndraw calls {}\nobjects {}\n"
        "assets {}\nrequests {}",
        average, orDash(f.frameMsWorst, "{:.1f}"), fps, lua, resident,
        f.drawCalls ? std::to_string(*f.drawCalls) : "-", f.objects, f.assets, f.requests);
}

void UIStat::refresh() {
    tavrin::Text* text = label.get();
    if (!text) return;
    // The text has to be set before the box is sized, because the preferred width and height are
    // measured from it. The padding counts twice, once for each side.
    text->text = format(figures(), full);
    if (tavrin::RectTransform* rect = gameObject().rectTransform())
        rect->setSizeDelta(
            {text->preferredWidth() + 2 * kPadding, text->preferredHeight() + 2 * kPadding});
}
