// Fuzz target of the scene and template readers. Each input is read as a template and as a
// scene, each into a world of its own whose component types have a field of every kind. A read
// either fails with SceneError and leaves no object behind, or builds one object per object of
// the file, wakes what is active, passed the component type check made before files are used,
// and writes back to a template that reads back the same, as its clone does.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/base/math.h"
#include "engine/scene/registry.h"
#include "engine/scene/serialization.h"
#include "engine/scene/world.h"
#include "engine/testing/fuzz/fuzz.h"

namespace tavrin::fuzz::scene {
namespace {

using nlohmann::json;

enum class Mood { Calm, Busy, Asleep };

class Probe : public Component {
public:
    bool flag = false;
    int count = 0;
    float speed = 0;
    std::string label;
    Mood mood = Mood::Calm;
    Vector2 offset;
    Vector3 target;
    Vector4 margin;
    Color tint;
    Handle<GameObject> partner;
    Handle<Transform> anchor;
    Handle<Probe> twin;
    std::vector<int> steps;
    std::vector<Handle<GameObject>> members;

    bool awoken = false;
    void awake() override { awoken = true; }
};

class Marker : public Component {
public:
    std::string note;
};

ComponentRegistry& registry() {
    static ComponentRegistry* types = [] {
        auto* r = new ComponentRegistry;
        r->add<Probe>("Probe")
            .field("flag", &Probe::flag)
            .field("count", &Probe::count)
            .field("speed", &Probe::speed)
            .field("label", &Probe::label)
            .field("mood", &Probe::mood)
            .field("offset", &Probe::offset)
            .field("target", &Probe::target)
            .field("margin", &Probe::margin)
            .field("tint", &Probe::tint)
            .field("partner", &Probe::partner)
            .field("anchor", &Probe::anchor)
            .field("twin", &Probe::twin)
            .field("steps", &Probe::steps)
            .field("members", &Probe::members);
        r->add<Marker>("Marker").field("note", &Marker::note);
        return r;
    }();
    return *types;
}

// Objects in a file that read: the object and every child, at any depth.
std::size_t objectsIn(const json& object) {
    std::size_t count = 0;
    std::vector<const json*> todo{&object};
    while (!todo.empty()) {
        const json* o = todo.back();
        todo.pop_back();
        ++count;
        if (auto children = o->find("children"); children != o->end())
            for (const json& child : *children) todo.push_back(&child);
    }
    return count;
}

// Every active object's probes were woken, and no inactive one's.
void requireAwake(const GameObject& root) {
    std::vector<const GameObject*> todo{&root};
    while (!todo.empty()) {
        const GameObject* o = todo.back();
        todo.pop_back();
        for (const auto& c : o->components())
            if (const auto* probe = dynamic_cast<const Probe*>(c.get()))
                require(probe->awoken == o->activeInHierarchy(),
                        "awake did not follow the activity of \"" + o->name() + "\"");
        for (const Transform* child : o->transform().children())
            todo.push_back(&child->gameObject());
    }
}

bool closeNumbers(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    if (a == b) return true;
    return std::abs(a - b) <= 1e-3 * std::max({1.0, std::abs(a), std::abs(b)});
}

// Euler angles name one rotation in several ways (and wrap at 360), so rotations compare
// as quaternions.
bool sameRotation(const json& a, const json& b) {
    auto quaternion = [](const json& e) {
        return Quaternion::euler({e[0].get<float>(), e[1].get<float>(), e[2].get<float>()});
    };
    const Quaternion p = quaternion(a), q = quaternion(b);
    const float dot = p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w;
    if (std::isnan(dot)) return true;  // a non-finite angle reads as no rotation at all
    return std::abs(dot) >= 0.9999f;
}

bool isAngles(const json& j) {
    return j.is_array() && j.size() == 3 &&
           std::all_of(j.begin(), j.end(), [](const json& v) { return v.is_number(); });
}

// The same tree, numbers compared with a tolerance for float rounding.
bool sameTree(const json& a, const json& b, const std::string& key = {}) {
    if (a.is_number() && b.is_number()) return closeNumbers(a.get<double>(), b.get<double>());
    if (a.type() != b.type()) return false;
    if (key == "rotation" && isAngles(a) && isAngles(b)) return sameRotation(a, b);
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
            if (i.key() != j.key() || !sameTree(*i, *j, i.key())) return false;
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!sameTree(a[i], b[i])) return false;
        return true;
    }
    return a == b;
}

// Whether the check done before a file is used finds its component types and fields known.
bool typesKnown(const json& data, bool scene) {
    try {
        checkComponentTypes(registry(), data, scene);
        return true;
    } catch (const SceneError&) {
        return false;
    }
}

bool readAsTemplate(World& world, const json& data) {
    const bool known = typesKnown(data, false);
    const std::size_t before = world.objectCount();
    GameObject* root = nullptr;
    try {
        root = &readObject(world, data, nullptr);
    } catch (const SceneError&) {
        world.flushDestroyed();
        require(world.objectCount() == before, "a template that failed left objects behind");
        return false;
    }
    require(known, "a template that the type check refuses was read");
    require(world.objectCount() == before + objectsIn(data),
            "a template did not build one object per object of the file");
    requireAwake(*root);

    const json written = writeObject(*root);
    try {
        const json again = writeObject(readObject(world, written, nullptr));
        require(sameTree(again, written), "a written template reads back different:\n" +
                                              written.dump() + "\n" + again.dump());
    } catch (const SceneError& e) {
        throw Violation("a written template does not read back: " + std::string(e.what()) + "\n" +
                        written.dump());
    }
    const json cloned = writeObject(cloneObject(world, *root, nullptr));
    require(sameTree(cloned, written), "a clone differs from its original");
    return true;
}

bool readAsScene(World& world, const json& data) {
    const bool known = typesKnown(data, true);
    const std::size_t before = world.objectCount();
    try {
        readSceneObjects(world, data);
    } catch (const SceneError&) {
        world.flushDestroyed();
        require(world.objectCount() == before, "a scene that failed left objects behind");
        return false;
    }
    require(known, "a scene that the type check refuses was read");
    std::size_t expected = 0;
    if (auto objects = data.find("objects"); objects != data.end())
        for (const json& o : *objects) expected += objectsIn(o);
    require(world.objectCount() == before + expected,
            "a scene did not build one object per object of the file");
    for (GameObject* root : world.activeScene().rootObjects()) requireAwake(*root);
    return true;
}

}  // namespace

bool fuzzOne(const std::uint8_t* data, std::size_t size) {
    const json document = json::parse(data, data + size, nullptr, false);
    if (document.is_discarded()) return false;
    bool asTemplate = false;
    {
        World world(&registry());
        asTemplate = readAsTemplate(world, document);
    }
    World world(&registry());
    const bool asScene = readAsScene(world, document);
    // A file with a list of objects is meant as a scene, any other as a template.
    return document.is_object() && document.contains("objects") ? asScene : asTemplate;
}

}  // namespace tavrin::fuzz::scene
