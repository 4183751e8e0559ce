/*
 * Turns JSON into live object trees and back, and clones a tree by doing both in a row. Reading
 * runs in a fixed order: build all objects inactive, set the roots that paths start from, apply
 * the fields, then activate. A failure before activation destroys everything built so far. Writing
 * numbers the objects of the tree first, so that a reference can name an object not yet written.
 * SceneReader and SceneWriter are the two sides of one ReferenceMap and have to agree on object
 * order and on the forms a reference takes.
 */
#include "engine/scene/serialization.h"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace tavrin {

using nlohmann::json;

namespace {

SceneError objectsTooDeep() {
    return SceneError("objects nest more than " + std::to_string(kMaxObjectDepth) + " levels deep");
}

}  // namespace

// Uses its own stack instead of recursion, so deeply nested input cannot exhaust the call stack.
// Only arrays and objects count as levels, with `data` itself as level 1: {"a": [1]} is deeper
// than 1 but not deeper than 2.
bool nestsDeeperThan(const json& data, std::size_t levels) {
    std::vector<std::pair<const json*, std::size_t>> stack{{&data, 1}};
    while (!stack.empty()) {
        const auto [value, depth] = stack.back();
        stack.pop_back();
        if (!value->is_structured()) continue;
        if (depth > levels) return true;
        for (const json& child : *value) stack.emplace_back(&child, depth + 1);
    }
    return false;
}

// Builds object trees from JSON with every object held inactive until fields and
// references are set, so awake and onEnable see a complete tree.
class SceneReader final : public ReferenceMap {
public:
    // `externals` is null when reading files; a clone passes the list its writer filled, which
    // must outlive the reader.
    SceneReader(World& world, const std::vector<Handle<Object>>* externals)
        : world_(world), externals_(externals) {}

    GameObject& build(const json& data, Transform* parent, std::size_t depth = 1) {
        if (!data.is_object()) throw SceneError("an object must be a JSON object");
        // Tested before the object is created, which also bounds this function's recursion. The
        // root is level 1.
        if (depth > kMaxObjectDepth) throw objectsTooDeep();
        const bool rect = data.contains("rect");
        GameObject& o = rect ? world_.createUiObject(data.value("name", "GameObject"))
                             : world_.createObject(data.value("name", "GameObject"));
        // Recorded at once, so that discard() also reaches this object if a later step throws.
        created_.push_back(&o);
        // Cleared before any component is attached; activate() brings it up to date once the
        // fields are set.
        o.activeInHierarchyCache_ = false;
        o.setTag(data.value("tag", "Untagged"));
        // data.value() below would quietly turn 2.5 into 2, so other types are refused first.
        if (auto l = data.find("layer"); l != data.end() && !l->is_number_integer())
            throw SceneError("\"layer\" must be an integer");
        o.setLayer(data.value("layer", 0));
        o.activeSelf_ = data.value("active", true);
        // Both directions of the link are set by hand, and the scene is taken from the parent.
        // Without a parent the object keeps what the world gave it.
        if (parent) {
            o.transform_->parent_ = parent;
            parent->children_.push_back(o.transform_);
            o.scene_ = parent->gameObject().scene_;
        }
        readTransform(o, data);
        if (auto it = data.find("components"); it != data.end()) {
            if (!it->is_array()) throw SceneError("\"components\" must be an array");
            for (const json& cd : *it) {
                const std::string typeName = cd.value("type", "");
                const ComponentType* type = world_.registry().find(typeName);
                if (!type) throw SceneError("unknown component type \"" + typeName + "\"");
                Component& c = o.attach(type->create(), type->hookMask);
                // Sets the flag directly, before the object becomes active.
                c.enabled_ = cd.value("enabled", true);
                // Fields wait until every object exists, since a reference may point to a sibling
                // or child built later. The entry points into `data`, so the JSON must stay alive
                // and unchanged until applyFields() has run.
                if (auto f = cd.find("fields"); f != cd.end()) pending_.push_back({&c, type, &*f});
            }
        }
        if (auto it = data.find("children"); it != data.end()) {
            if (!it->is_array()) throw SceneError("\"children\" must be an array");
            // Recursing here, after this object was recorded, gives created_ its parent-first
            // order, which "node" references depend on.
            for (const json& child : *it) build(child, o.transform_, depth + 1);
        }
        return o;
    }

    // Needs setRoots() to have run, because reading a reference may look up a path. Fields that
    // the JSON leaves out keep the values the component's factory gave them.
    void applyFields() {
        for (const Pending& p : pending_) {
            if (!p.fields->is_object()) throw SceneError("\"fields\" must be an object");
            for (const auto& [name, value] : p.fields->items()) {
                const FieldInfo* field = p.type->field(name);
                if (!field)
                    throw SceneError("component " + p.type->name + " has no field \"" + name +
                                     "\"");
                try {
                    // Passes this reader as the ReferenceMap, so reference fields come back to
                    // resolve().
                    field->read(*p.component, value, *this);
                } catch (const json::exception& e) {
                    // Both handlers put the component and field in front of the message, since the
                    // codecs know neither.
                    throw SceneError(p.type->name + "." + name + ": " + e.what());
                } catch (const SceneError& e) {
                    throw SceneError(p.type->name + "." + name + ": " + e.what());
                }
            }
        }
    }

    void activate(GameObject& root) { root.propagateActivation(); }

    void discard() {
        // Covers every object built by this reader, including those of a half-built tree.
        for (GameObject* o : created_) world_.destroyObject(*o);
    }

    // A template has one root and paths start below it; in a scene the first segment of a
    // path names a root object.
    void setRoots(std::vector<GameObject*> roots, bool scene) {
        roots_ = std::move(roots);
        scene_ = scene;
    }

    // Accepts three forms: "node" and "external" are indices written by a clone, "ref" is a path
    // from a file. A value that is not an object has none of these keys and ends in the error for
    // a missing "ref".
    Object* resolve(const json& ref) const override {
        if (auto node = ref.find("node"); node != ref.end()) {
            const auto index = node->get<std::size_t>();
            if (index >= created_.size()) throw SceneError("bad node reference " + ref.dump());
            return withComponent(*created_[index], ref);
        }
        if (auto ext = ref.find("external"); ext != ref.end()) {
            const auto index = ext->get<std::size_t>();
            if (!externals_ || index >= externals_->size())
                throw SceneError("bad external reference " + ref.dump());
            // The entry is already the exact target, component or object, so no "component" key is
            // looked at. It reads as null if the target has been destroyed.
            return (*externals_)[index].get();
        }
        auto path = ref.find("ref");
        if (path == ref.end() || !path->is_string())
            throw SceneError("a reference needs \"ref\": " + ref.dump());
        GameObject* target = findByPath(path->get<std::string>());
        if (!target) throw SceneError("reference to a missing object " + ref.dump());
        return withComponent(*target, ref);
    }

    json write(const Object*) const override { return nullptr; }

private:
    // Borrowed pointers only: the object owns the component, the registry the type and the caller
    // the JSON.
    struct Pending {
        Component* component;
        const ComponentType* type;
        const json* fields;
    };

    Object* withComponent(GameObject& target, const json& ref) const {
        auto comp = ref.find("component");
        if (comp == ref.end()) return &target;
        const std::string name = comp->get<std::string>();
        // Either name gives the object's one transform, without a registry lookup.
        if (name == "Transform" || name == "RectTransform") return &target.transform();
        // Compares the exact registered type, so the name of a base class does not match. With
        // several components of the type, the first one is taken.
        for (const auto& c : target.components())
            if (const ComponentType* t = world_.registry().typeOf(*c); t && t->name == name)
                return c.get();
        throw SceneError("object \"" + target.name() + "\" has no component " + name);
    }

    GameObject* findByPath(const std::string& path) const {
        if (roots_.empty()) return nullptr;
        // An empty path means the root itself, which is also what SceneWriter::pathFromRoot()
        // gives for it.
        if (!scene_ && path.empty()) return roots_.front();
        if (!scene_) {
            Transform* t = roots_.front()->transform().find(path);
            return t ? &t->gameObject() : nullptr;
        }
        // A scene: the first segment names a root object.
        const auto slash = path.find('/');
        // For "Canvas/Panel/Title" this is "Canvas", and the search below that root gets
        // "Panel/Title". Without a slash it is the whole path.
        const std::string first = path.substr(0, slash);
        for (GameObject* root : roots_) {
            if (root->name() != first) continue;
            if (slash == std::string::npos) return root;
            // Root names may repeat, so a root that lacks the rest of the path does not end the
            // search; the next one of that name is tried.
            if (Transform* t = root->transform().find(path.substr(slash + 1)))
                return &t->gameObject();
        }
        return nullptr;
    }

    static void readTransform(GameObject& o, const json& data) {
        auto vec3 = [](const json& j, const char* key, Vector3 fallback) {
            auto it = j.find(key);
            if (it == j.end()) return fallback;
            auto f = readFloats(*it, 3);
            return Vector3{f[0], f[1], f[2]};
        };
        auto vec2 = [](const json& j, const char* key, Vector2 fallback) {
            auto it = j.find(key);
            if (it == j.end()) return fallback;
            auto f = readFloats(*it, 2);
            return Vector2{f[0], f[1]};
        };
        Transform& t = o.transform();
        // An object built from JSON with "rect" has a RectTransform, so at() finds the key. A
        // "transform" key beside it is ignored.
        if (RectTransform* r = o.rectTransform()) {
            const json& d = data.at("rect");
            if (!d.is_object()) throw SceneError("\"rect\" must be an object");
            // Anchors, pivot and size keep the new object's own values when the key is missing.
            r->setAnchorMin(vec2(d, "anchorMin", r->anchorMin()));
            r->setAnchorMax(vec2(d, "anchorMax", r->anchorMax()));
            r->setPivot(vec2(d, "pivot", r->pivot()));
            const Vector2 ap = vec2(d, "anchoredPosition", {});
            r->setAnchoredPosition3D({ap.x, ap.y, d.value("z", 0.0f)});
            r->setSizeDelta(vec2(d, "sizeDelta", r->sizeDelta()));
            t.setLocalEulerAngles(vec3(d, "rotation", {}));
            // A missing scale means one on each axis, as for a plain transform below.
            t.setLocalScale(vec3(d, "scale", Vector3::one()));
            return;
        }
        auto it = data.find("transform");
        if (it == data.end()) return;
        if (!it->is_object()) throw SceneError("\"transform\" must be an object");
        t.localPosition_ = vec3(*it, "position", {});
        t.setLocalEulerAngles(vec3(*it, "rotation", {}));
        t.setLocalScale(vec3(*it, "scale", Vector3::one()));
    }

    World& world_;
    const std::vector<Handle<Object>>* externals_;
    std::vector<GameObject*> created_;  // pre-order
    std::vector<GameObject*> roots_;
    bool scene_ = false;
    std::vector<Pending> pending_;
};

namespace {

// The steps shared by loading a template and cloning. Activation lies inside the try, so an
// exception that leaves it also destroys the new tree. JSON library errors come out as SceneError;
// everything else is passed on unchanged.
GameObject& readWith(SceneReader& reader, const json& data, Transform* parent) {
    try {
        GameObject& root = reader.build(data, parent);
        reader.setRoots({&root}, false);
        reader.applyFields();
        reader.activate(root);
        return root;
    } catch (const json::exception& e) {
        reader.discard();
        throw SceneError(std::string("bad object data: ") + e.what());
    } catch (...) {
        reader.discard();
        throw;
    }
}

// Writes objects as JSON; references into the written tree become node indices (clone) or
// paths (templates).
class SceneWriter final : public ReferenceMap {
public:
    // A null `externals` selects the file form with paths; a list selects the clone form with
    // indices and collects the targets outside the tree.
    SceneWriter(const GameObject& root, std::vector<Handle<Object>>* externals)
        : root_(root), externals_(externals) {
        index(root);
    }

    json object(const GameObject& o, std::size_t depth = 1) const {
        if (depth > kMaxObjectDepth) throw objectsTooDeep();
        json out;
        out["name"] = o.name();
        // Tag, layer and active flag are written only when they differ from the values build()
        // assumes for a missing key.
        if (o.tag() != "Untagged") out["tag"] = o.tag();
        if (o.layer() != 0) out["layer"] = o.layer();
        if (!o.activeSelf()) out["active"] = false;
        const Transform& t = o.transform();
        const Vector3 e = t.localEulerAngles(), s = t.localScale();
        if (const RectTransform* r = o.rectTransform()) {
            const Vector3 ap = r->anchoredPosition3D();
            out["rect"] = {{"anchorMin", {r->anchorMin().x, r->anchorMin().y}},
                           {"anchorMax", {r->anchorMax().x, r->anchorMax().y}},
                           {"pivot", {r->pivot().x, r->pivot().y}},
                           {"anchoredPosition", {ap.x, ap.y}},
                           {"z", ap.z},
                           {"sizeDelta", {r->sizeDelta().x, r->sizeDelta().y}},
                           {"rotation", {e.x, e.y, e.z}},
                           {"scale", {s.x, s.y, s.z}}};
        } else {
            const Vector3 p = t.localPosition();
            out["transform"] = {{"position", {p.x, p.y, p.z}},
                                {"rotation", {e.x, e.y, e.z}},
                                {"scale", {s.x, s.y, s.z}}};
        }
        json components = json::array();
        for (const auto& c : o.components()) {
            // The transform has already been written above. Destroyed components can still be in
            // the list until their memory is released.
            if (c.get() == &t || c->destroyed()) continue;
            const ComponentType* type = o.world().registry().typeOf(*c);
            // Throws rather than leaving the component out, so a copy is never silently
            // incomplete.
            if (!type)
                throw SceneError("cannot copy a component of unregistered type " +
                                 componentTypeName(typeid(*c)));
            json fields = json::object();
            for (const FieldInfo& f : type->fields) fields[f.name] = f.write(*c, *this);
            components.push_back(
                {{"type", type->name}, {"enabled", c->enabled()}, {"fields", fields}});
        }
        if (!components.empty()) out["components"] = std::move(components);
        json children = json::array();
        for (const Transform* child : t.children())
            if (!child->destroyed()) children.push_back(object(child->gameObject(), depth + 1));
        if (!children.empty()) out["children"] = std::move(children);
        return out;
    }

    json write(const Object* target) const override {
        if (!target) return nullptr;
        // A reference to a component is looked up through the object that owns it.
        const GameObject* owner = dynamic_cast<const GameObject*>(target);
        const Component* component = owner ? nullptr : dynamic_cast<const Component*>(target);
        if (component) owner = &component->gameObject();
        if (!owner) return nullptr;
        auto it = std::find(order_.begin(), order_.end(), owner);
        json ref;
        if (it != order_.end()) {
            if (externals_)
                ref["node"] = it - order_.begin();
            else
                ref["ref"] = pathFromRoot(*owner);
        } else {
            // A file cannot name an object outside its own tree, so such a reference becomes null.
            if (!externals_) return nullptr;
            // The size before the push is the index of the new entry: the first external is 0. A
            // target referenced twice gets two entries. The handle holds the component itself, so
            // no "component" key is needed.
            ref["external"] = externals_->size();
            externals_->push_back(Handle<Object>(const_cast<Object*>(target)));
            return ref;
        }
        if (component) {
            // Named by hand to match the special case in SceneReader::withComponent().
            if (component == &owner->transform())
                ref["component"] = owner->rectTransform() ? "RectTransform" : "Transform";
            else if (const ComponentType* t = owner->world().registry().typeOf(*component))
                ref["component"] = t->name;
        }
        return ref;
    }

    Object* resolve(const json&) const override { return nullptr; }

private:
    // Parents before their children, in child order.
    void index(const GameObject& root) {
        std::vector<const GameObject*> stack{&root};
        while (!stack.empty()) {
            const GameObject* o = stack.back();
            stack.pop_back();
            order_.push_back(o);
            const auto& children = o->transform().children();
            // Pushed in reverse so that the first child is popped first. For a root A with
            // children B and D, and C below B, the order is A 0, B 1, C 2, D 3, the same as in
            // created_.
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                if (!(*it)->destroyed()) stack.push_back(&(*it)->gameObject());
        }
    }

    std::string pathFromRoot(const GameObject& o) const {
        std::string path;
        // Walks up from the object and stops before the root, whose name is left out: for Title in
        // Panel below the root, "Title" becomes "Panel/Title".
        for (const Transform* t = &o.transform(); t && t != &root_.transform(); t = t->parent())
            path = path.empty() ? t->gameObject().name() : t->gameObject().name() + "/" + path;
        return path;
    }

    const GameObject& root_;
    std::vector<Handle<Object>>* externals_;
    std::vector<const GameObject*> order_;
};

}  // namespace

// There is no list of externals here, so an "external" reference in the data throws.
GameObject& readObject(World& world, const json& data, Transform* parent) {
    SceneReader reader(world, nullptr);
    return readWith(reader, data, parent);
}

void readSceneObjects(World& world, const json& sceneData) {
    if (!sceneData.is_object()) throw SceneError("a scene must be a JSON object");
    auto objects = sceneData.find("objects");
    // A scene without "objects" is valid and empty.
    if (objects == sceneData.end()) return;
    if (!objects->is_array()) throw SceneError("\"objects\" must be an array");
    SceneReader reader(world, nullptr);
    std::vector<GameObject*> roots;
    try {
        // All roots are built before any field is read, so a reference may lead from one root's
        // tree into another's.
        for (const json& o : *objects) roots.push_back(&reader.build(o, nullptr));
        reader.setRoots(roots, true);
        reader.applyFields();
    } catch (const json::exception& e) {
        reader.discard();
        throw SceneError(std::string("bad scene data: ") + e.what());
    } catch (...) {
        reader.discard();
        throw;
    }
    // Runs after every root has its fields, so hooks of the first root already find the later ones
    // filled in. It is outside the try, so the objects are kept from here on.
    for (GameObject* root : roots) reader.activate(*root);
}

namespace {

// Checks types and field names without creating anything. Field values are not read, and "fields"
// or "children" of the wrong JSON type are left for the reader to reject.
void checkObjectTypes(const ComponentRegistry& registry, const json& object, std::size_t depth) {
    if (!object.is_object()) throw SceneError("an object must be a JSON object");
    if (depth > kMaxObjectDepth) throw objectsTooDeep();
    if (auto components = object.find("components"); components != object.end()) {
        if (!components->is_array()) throw SceneError("\"components\" must be a list");
        for (const json& component : *components) {
            // A component that is not an object gives end() too, so the next test covers that
            // case, a missing type and a type that is not a string.
            auto type = component.is_object() ? component.find("type") : component.end();
            if (type == component.end() || !type->is_string())
                throw SceneError("a component needs a \"type\"");
            const ComponentType* known = registry.find(type->get<std::string>());
            if (!known)
                throw SceneError("unknown component type \"" + type->get<std::string>() + "\"");
            if (auto fields = component.find("fields");
                fields != component.end() && fields->is_object())
                for (const auto& [name, value] : fields->items())
                    if (!known->field(name))
                        throw SceneError("component " + known->name + " has no field \"" + name +
                                         "\"");
        }
    }
    if (auto children = object.find("children"); children != object.end() && children->is_array())
        for (const json& child : *children) checkObjectTypes(registry, child, depth + 1);
}

}  // namespace

void checkComponentTypes(const ComponentRegistry& registry, const json& data, bool scene) {
    if (!scene) return checkObjectTypes(registry, data, 1);
    if (auto objects = data.find("objects"); objects != data.end()) {
        if (!objects->is_array()) throw SceneError("\"objects\" must be a list");
        for (const json& object : *objects) checkObjectTypes(registry, object, 1);
    }
}

json writeObject(const GameObject& root) {
    return SceneWriter(root, nullptr).object(root);
}

// References inside the copied tree lead to the copies, while those leaving it still lead to the
// original targets through `externals`. The list and the JSON are locals that outlive the reader's
// use of them.
GameObject& cloneObject(World& world, const GameObject& original, Transform* parent) {
    std::vector<Handle<Object>> externals;
    const json data = SceneWriter(original, &externals).object(original);
    SceneReader reader(world, &externals);
    return readWith(reader, data, parent);
}

}  // namespace tavrin
