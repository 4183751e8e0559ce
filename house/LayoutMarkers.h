#pragma once
// The markers of the house scene's authored layout: route points, staff positions and the
// script-bound interface nodes.
#include <string>

#include "engine/scene/component.h"

// How a walker treats a route point (the values are the ones the layout files hold).
enum class WayType { Linear = 1, Pie = 2 };

class WayPoint : public tavrin::Component {
public:
    WayType type = WayType::Linear;
};

// A staff position, saved under its name.
class EmployeePoint : public tavrin::Component {
public:
    std::string name;
};

// Marks an interface object that a script view binds to.
class Node : public tavrin::Component {
public:
    std::string nodeName;
    std::string extend;  // the script-side view kind
    std::string folder;

    // Fills the fields from the object's name: the view kind from its prefix ("UI", "Cell",
    // "List", "Game", tested in that order, case-sensitively), none otherwise.
    void Reset();
};
