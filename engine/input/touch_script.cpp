/*
 * Parses a line of touch gestures by cutting it at spaces and tabs, then cutting each item at ':',
 * '>' and '@' and its point lists at '+' and ','. Every number must use up its whole piece of
 * text, which is how stray characters are caught. The first malformed item throws TouchScriptError
 * with that item quoted, so a caller gets the complete list or nothing. Gestures come back in text
 * order, not sorted by time.
 */
#include <charconv>
#include <cmath>
#include <string>

#include "engine/input/input.h"

namespace tavrin::input {
namespace {

[[noreturn]] void fail(std::string_view item, const std::string& why) {
    throw TouchScriptError("bad gesture \"" + std::string(item) + "\": " + why);
}

// from_chars stops at the first character it cannot use, so the end check is what rejects "1.5x"
// instead of reading 1.5. It also accepts "inf" and "nan", hence the isfinite test.
double number(std::string_view text, std::string_view item, const char* what) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value))
        fail(item, std::string(what) + " \"" + std::string(text) + "\" is not a number");
    return value;
}

// "x,y" or "x,y+x,y"; returns how many points were read.
int points(std::string_view text, std::string_view item, Vector2 (&out)[2]) {
    int count = 0;
    while (true) {
        const auto plus = text.find('+');
        const std::string_view point = text.substr(0, plus);
        const auto comma = point.find(',');
        if (comma == std::string_view::npos) fail(item, "a point is x,y");
        // Must come before the write below: a third point would land past the end of out.
        if (count == 2) fail(item, "at most two fingers");
        out[count++] = {static_cast<float>(number(point.substr(0, comma), item, "x")),
                        static_cast<float>(number(point.substr(comma + 1), item, "y"))};
        if (plus == std::string_view::npos) return count;
        text = text.substr(plus + 1);
    }
}

Gesture gesture(std::string_view item) {
    const auto colon = item.find(':');
    if (colon == std::string_view::npos) fail(item, "expected time:x,y");
    Gesture g;
    g.time = number(item.substr(0, colon), item, "time");
    if (g.time < 0) fail(item, "the time is negative");
    std::string_view body = item.substr(colon + 1);

    const auto arrow = body.find('>');
    // Without '>' the item is a tap: "1.5:375,667" gives time 1.5, duration 0 and both from[0] and
    // to[0] at (375, 667).
    if (arrow == std::string_view::npos) {
        if (points(body, item, g.from) != 1) fail(item, "a tap has one point");
        g.to[0] = g.from[0];
        return g;
    }
    std::string_view target = body.substr(arrow + 1);
    g.duration = Input::kDragDuration;
    if (const auto at = target.find('@'); at != std::string_view::npos) {
        g.duration = number(target.substr(at + 1), item, "duration");
        if (g.duration < 0) fail(item, "the duration is negative");
        target = target.substr(0, at);
    }
    // Both sides must name the same number of fingers: "1:0,0+9,9>5,5" has two starts and one end,
    // so it fails.
    const int starts = points(body.substr(0, arrow), item, g.from);
    if (points(target, item, g.to) != starts)
        fail(item, "as many end points as start points are needed");
    g.kind = starts == 2 ? Gesture::Kind::Pinch : Gesture::Kind::Drag;
    return g;
}

}  // namespace

std::vector<Gesture> parseTouchScript(std::string_view line) {
    std::vector<Gesture> out;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        const auto end = line.find_first_of(" \t", i);
        const std::string_view item =
            line.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
        out.push_back(gesture(item));
        // Stops on the separator, which the next pass skips. The item holds at least one
        // character, so the loop always advances.
        i += item.size();
    }
    return out;
}

}  // namespace tavrin::input
