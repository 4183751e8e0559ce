/*
 * Renumbers the drawing order of rooms by adding differences to the orders already set, so the
 * sprites of one room keep their order among themselves. The two parallel lists say what was added
 * before and are replaced at the end.
 */
#include "house/RoomTool.h"

#include <algorithm>

#include "engine/log/log.h"
#include "engine/render/render.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"

void RoomTool::Reset() {
    // Pads missing offsets with 0, so the lookup by a room's position stays within the list.
    offsets.resize(rooms.size());
    std::vector<std::string> keptRooms;
    std::vector<int> keptOffsets;
    int index = 0;
    for (tavrin::Transform* child : transform().children()) {
        tavrin::GameObject& room = child->gameObject();
        const int offset = 10 - 10 * ++index;
        // What the room already has: its recorded offset, and the sprites' lift with it.
        int given = 0, lift = 0;
        if (const auto known = std::find(rooms.begin(), rooms.end(), room.name());
            known != rooms.end()) {
            given = offsets[static_cast<std::size_t>(known - rooms.begin())];
            lift = kSpriteLift;
        }
        // A new third room has offset -20, so its sprites get -20 + 60 = 40; a known one moving
        // from first to third gets -20 + 60 - 0 - 60 = -20.
        for (auto* sprite : room.getComponentsInChildren<tavrin::SpriteRenderer>(true))
            sprite->sortingOrder += offset + kSpriteLift - given - lift;
        for (auto* canvas : room.getComponentsInChildren<tavrin::Canvas>(true))
            canvas->sortingOrder += offset - given;
        keptRooms.push_back(room.name());
        keptOffsets.push_back(offset);
    }
    // Rooms no longer under the tool are forgotten.
    rooms = std::move(keptRooms);
    offsets = std::move(keptOffsets);
    tavrin::log::message(tavrin::log::Kind::Log, "完成");
}
