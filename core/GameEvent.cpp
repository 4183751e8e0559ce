/*
 * Finds an event's name by binary search, which works only while kGameEventNames ascends by value.
 */
#include "core/GameEvent.h"

#include <algorithm>

std::optional<std::string_view> gameEventName(GameEvent evt) {
    const auto* it =
        std::lower_bound(kGameEventNames.begin(), kGameEventNames.end(), evt,
                         [](const auto& entry, GameEvent value) { return entry.second < value; });
    // lower_bound stops at the first value not below evt: for the unassigned 14 that is Tick, 16,
    // so equality must be tested.
    if (it == kGameEventNames.end() || it->second != evt) return std::nullopt;
    return it->first;
}
