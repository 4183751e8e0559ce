/*
 * Turns the marker nodes under the editor's object into one JSON object and writes it to the
 * layout file. Named ways come first, then the numbered groups, then the employee points, which
 * share the same top-level keys. A missing node is logged and left out while the rest goes on, but
 * a key clash or text that cannot be serialised stops the whole save.
 */
#include "house/HouseEditor.h"

#include <array>
#include <tuple>
#include <utility>

#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "house/LayoutMarkers.h"

namespace {

// The named ways, in the order the file lists them: node name, key.
const std::array<std::pair<const char*, const char*>, 33> kWays{{
    {"餐厅入口", "enter"},
    {"餐厅排队", "eatQueue"},
    {"去往宾馆", "enterHotel"},
    {"去往餐厅", "enterEat"},
    {"前台排队", "frontQueue"},
    {"电梯排队", "liftQueue"},
    {"结账", "pay"},
    {"离开宾馆", "leaveHotel"},
    {"离开餐厅", "leaveEat"},
    {"宾馆点赞", "hotelLike"},
    {"宾馆入口", "hotelEntry"},
    {"上菜路线", "serve"},
    {"服务点", "hero"},
    {"avg入口", "enterAvg"},
    {"avg等待", "waitAvg"},
    {"随机闲逛", "walk"},
    {"离线垃圾点", "offlineGarbage"},
    {"沙发位置", "sit"},
    {"动物移动点", "animal"},
    {"花房入口", "enterFlower"},
    {"花房排队", "flowerQueue"},
    {"别墅入口1", "goVilla1"},
    {"别墅入口2", "goVilla2"},
    {"别墅入口3", "goVilla3"},
    {"别墅入口4", "goVilla4"},
    {"前台到别墅入口1", "frontGoVilla1"},
    {"前台到别墅入口2", "frontGoVilla2"},
    {"前台到别墅入口3", "frontGoVilla3"},
    {"前台到别墅入口4", "frontGoVilla4"},
    {"别墅活动点1", "villaPoint1"},
    {"别墅活动点2", "villaPoint2"},
    {"别墅活动点3", "villaPoint3"},
    {"别墅活动点4", "villaPoint4"},
}};

// The numbered groups of ways: group node, way name prefix, key. Way i (from 1 to the
// group's child count) is stored under "pos<i>".
const std::array<std::tuple<const char*, const char*, const char*>, 4> kGroups{{
    {"吃饭路线", "路线", "eat"},
    {"饭后点赞", "路线", "eatLike"},
    {"取菜位置", "位置", "pick"},
    {"收割位置", "位置", "harvestPos"},
}};

// The child, or none with the error line for a missing node.
const tavrin::Transform* needNode(const tavrin::Transform* parent, const std::string& name) {
    const tavrin::Transform* node = parent->find(name);
    if (!node) layoutError("找不到节点" + name);
    return node;
}

LayoutJson pointsOf(const tavrin::Transform& route) {
    LayoutJson points = LayoutJson::array();
    for (const tavrin::Transform* p : route.children())
        points.push_back(HouseEditor::createPoint(*p));
    return points;
}

// Writes one way in one of two shapes. With fewer than two children it is a single route, an
// object whose points hang under the child "点"; with two or more, each child is a route of its own
// and the value is an array of such objects. A missing way leaves its key out of the target.
void writeWay(const tavrin::Transform& parent, const std::string& name, const std::string& key,
              LayoutJson& target) {
    const tavrin::Transform* way = needNode(&parent, name);
    if (!way) return;
    if (way->childCount() < 2) {
        LayoutJson route = LayoutJson::object();
        const tavrin::Transform* points = way->find("点");
        if (points && points->childCount() > 0)
            route["points"] = pointsOf(*points);
        else
            layoutWarning("此结点路径为空， 请检查" + way->gameObject().name());
        // Stored even without points, so an empty way gives {} along with its warning.
        target[key] = std::move(route);
        return;
    }
    LayoutJson routes = LayoutJson::array();
    for (const tavrin::Transform* r : way->children())
        routes.push_back(LayoutJson{{"points", pointsOf(*r)}});
    target[key] = std::move(routes);
}

}  // namespace

LayoutJson HouseEditor::createPoint(const tavrin::Transform& marker) {
    LayoutJson point = layoutPosition(marker);
    // The "type" key appears only on markers that carry a WayPoint; the others are a bare
    // position.
    if (const auto* w = marker.gameObject().getComponent<WayPoint>())
        point["type"] = static_cast<int>(w->type);
    return point;
}

std::optional<std::string> HouseEditor::text() const {
    LayoutJson out = LayoutJson::object();
    if (const tavrin::Transform* ways = needNode(&transform(), "wayPoints")) {
        for (const auto& [name, key] : kWays) writeWay(*ways, name, key, out);
        for (const auto& [groupName, prefix, key] : kGroups) {
            const tavrin::Transform* group = needNode(ways, groupName);
            if (!group) continue;
            LayoutJson numbered = LayoutJson::object();
            // Ways are looked up by name, the child count only setting the last number: with three
            // children named 1, 2 and 4, number 3 is logged as missing and "pos3" is left out.
            for (int i = 1; i <= group->childCount(); ++i)
                writeWay(*group, prefix + std::to_string(i), "pos" + std::to_string(i), numbered);
            out[key] = std::move(numbered);
        }
    }
    for (const EmployeePoint* e : gameObject().getComponentsInChildren<EmployeePoint>()) {
        // Employee names share the object with the ways written above, so an employee called "pay"
        // would replace that way's data. Refusing the whole text also catches two employees with
        // one name.
        if (out.contains(e->name)) {
            layoutError(std::string(kFileName) + ": the key \"" + e->name + "\" of " +
                        e->gameObject().name() + " is already taken; nothing is written");
            return std::nullopt;
        }
        out[e->name] = layoutPosition(e->transform());
    }
    // nlohmann's dump throws on strings that are not valid UTF-8, which a name from the scene
    // could hold.
    try {
        return out.dump();
    } catch (const nlohmann::json::exception& e) {
        layoutError(std::string(kFileName) + ": " + e.what());
        return std::nullopt;
    }
}

bool HouseEditor::save(const std::filesystem::path& root) const {
    const auto file = layoutFile(root, folder, kFileName);
    if (!file) return false;
    const auto content = text();
    // The text is complete before the file is touched, so a refused layout leaves the existing
    // file as it was.
    return content && writeLayoutFile(*file, *content);
}
