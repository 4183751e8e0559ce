#pragma once
// Orders the drawing of the rooms under the tool's object: the i-th room (from 1) is offset
// by 10 - 10 i, its sprites by 60 more (60, 50, 40, ... for the first rooms' sprites), its
// canvases by the offset alone.
//
// The tool records the offset it gave each room (by the room's name), so that a second reset
// only moves a room whose place changed, by the difference.
#include <string>
#include <vector>

#include "engine/scene/component.h"

class RoomTool : public tavrin::Component {
public:
    static constexpr int kSpriteLift = 60;

    // The rooms offset so far and the offset each one got.
    std::vector<std::string> rooms;
    std::vector<int> offsets;

    // Then "完成" to the debug log.
    void Reset();
};
