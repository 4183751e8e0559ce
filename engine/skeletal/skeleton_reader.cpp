// Reads skeleton files (docs/skeleton-format.md) into SkeletonData, checking every value and
// naming the place of the first fault as a JSON path.
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <set>

#include "engine/render/render.h"
#include "engine/skeletal/skeleton_data.h"

namespace tavrin::skeletal {

using nlohmann::json;

namespace {

// Turns the text of one skeleton file into a SkeletonData by walking a parsed JSON tree. parseFile
// builds the tree, Reader walks it, and a Fields object wraps each JSON object Reader visits,
// refusing unknown keys and carrying the path used in messages. Reader fills its one data_ in the
// order bones, slots, skins, animations, because later sections name entries of earlier ones and
// store them as indices. A fault ends the read by throwing SkeletalError through fail, so the data
// is registered as live only once the last section has been read. skeletonAtlases parses the same
// text separately and looks up just the atlas name.
constexpr int kFormat = 1;

// Being noreturn lets callers use a checked value right after the test, and lets parseFile end in
// a catch block without a return.
[[noreturn]] void fail(const std::string& path, const std::string& what) {
    throw SkeletalError(path + ": " + what);
}

// Paths grow from "$" by these two helpers: member("$", "bones") gives "$.bones", and item of that
// with index 2 gives "$.bones[2]".
std::string member(const std::string& path, std::string_view key) {
    return path + "." + std::string(key);
}
std::string item(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}
std::string inQuotes(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Thrown by the parser callback and caught in parseFile. It is a type of its own so that it cannot
// be mistaken for a json::exception, which is reported as a syntax error.
struct TooDeep {};

json parseFile(std::string_view file) {
    // Checked before parsing, so an oversized file is refused without building a tree for it.
    if (file.size() > kMaxFileBytes)
        fail("$", "the file is larger than " + std::to_string(kMaxFileBytes) + " bytes");
    try {
        // The callback serves only to watch the depth while the tree is being built, which stops a
        // deeply nested file early. Returning true keeps the value; false would drop it from the
        // tree.
        return json::parse(file, [](int depth, json::parse_event_t, json&) {
            if (depth > kMaxNesting) throw TooDeep{};
            return true;
        });
    } catch (const TooDeep&) {
        fail("$", "nests deeper than " + std::to_string(kMaxNesting) + " levels");
    } catch (const json::exception& e) {
        fail("$", std::string("not valid JSON: ") + e.what());
    }
}

// One JSON object being read, with its path; refuses keys it does not know, so a misspelt key
// is an error rather than a silent default.
class Fields {
public:
    // Keeps a reference to `value`, so the JSON tree must outlive the Fields. `known` is read only
    // inside this constructor and may be a temporary list.
    Fields(const json& value, std::string path, std::initializer_list<std::string_view> known)
        : value_(value), path_(std::move(path)) {
        // Uses path_ because the parameter `path` has already been moved from.
        if (!value.is_object()) fail(path_, "must be an object");
        // Runs before any field is read, so an unknown key is reported ahead of a missing or
        // faulty one in the same object.
        for (const auto& [key, v] : value.items())
            if (std::find(known.begin(), known.end(), key) == known.end())
                fail(member(path_, key), "unknown key");
    }

    const std::string& path() const { return path_; }
    std::string path(std::string_view key) const { return member(path_, key); }
    // Returns a pointer into the tree, or nullptr when the key is absent. A key holding JSON null
    // counts as present, so "x": null is refused as not a number instead of taking the fallback.
    const json* find(const char* key) const {
        auto it = value_.find(key);
        return it == value_.end() ? nullptr : &*it;
    }

    // The fallback stands for an absent key only; a present value of the wrong type or range is an
    // error.
    float number(const char* key, float fallback) const {
        const json* v = find(key);
        return v ? finite(*v, path(key)) : fallback;
    }
    float requiredNumber(const char* key) const {
        const json* v = find(key);
        if (!v) fail(path_, "needs " + inQuotes(key));
        return finite(*v, path(key));
    }
    // An empty string is an error, not an absent value. This leaves "" free to mean "none" in the
    // data, as in SlotData::attachment.
    std::optional<std::string> optionalString(const char* key) const {
        const json* v = find(key);
        if (!v) return std::nullopt;
        // The type test must come first: get_ref throws a json exception, not a SkeletalError,
        // when the value is not a string.
        if (!v->is_string() || v->get_ref<const std::string&>().empty())
            fail(path(key), "must be a non-empty string");
        return v->get<std::string>();
    }
    // The required form of optionalString. It also reads references to other entries, such as
    // "bone" or "slot", when given another key.
    std::string name(const char* key = "name") const {
        auto text = optionalString(key);
        if (!text) fail(path_, "needs " + inQuotes(key));
        return *text;
    }
    // A list member; an absent one reads as empty.
    const json& list(const char* key) const {
        // Static because the function returns a reference, which must stay valid after the call. A
        // default-constructed json would be null, not an empty array.
        static const json empty = json::array();
        const json* v = find(key);
        if (!v) return empty;
        if (!v->is_array()) fail(path(key), "must be a list");
        return *v;
    }
    // The fallback is used when the key is absent; a present color must give all four components,
    // alpha included.
    Color color(const char* key, Color fallback) const {
        const json* v = find(key);
        if (!v) return fallback;
        if (!v->is_array() || v->size() != 4)
            fail(path(key), "must be a list of 4 numbers (red, green, blue, alpha)");
        float c[4];
        for (std::size_t i = 0; i < 4; ++i) {
            c[i] = finite((*v)[i], item(path(key), i));
            if (c[i] < 0 || c[i] > 1) fail(item(path(key), i), "must lie within 0 and 1");
        }
        return {c[0], c[1], c[2], c[3]};
    }

    // Static so that elements of a list, which have no Fields of their own, go through the same
    // check; the caller passes the element's path.
    static float finite(const json& v, const std::string& path) {
        if (!v.is_number()) fail(path, "must be a number");
        const double d = v.get<double>();
        // Tested on the double, before narrowing: 1e39 is a finite double but exceeds the largest
        // float (about 3.4e38), and converting such a value to float is undefined.
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
            fail(path, "is out of range");
        return static_cast<float>(d);
    }

private:
    const json& value_;
    std::string path_;
};

// An absent "curve" means linear, the same as the string "linear".
Curve readCurve(const Fields& key) {
    const json* v = key.find("curve");
    if (!v) return {};
    const std::string path = key.path("curve");
    if (v->is_string()) {
        if (*v == "linear") return {};
        if (*v == "stepped") return Curve::stepped();
        fail(path, "must be \"linear\", \"stepped\" or [x1, y1, x2, y2]");
    }
    if (!v->is_array() || v->size() != 4)
        fail(path, "must be \"linear\", \"stepped\" or [x1, y1, x2, y2]");
    float c[4];
    for (std::size_t i = 0; i < 4; ++i) c[i] = Fields::finite((*v)[i], item(path, i));
    // c[0] and c[2] are x1 and x2. Within 0..1 they keep the curve's x from turning back, so each
    // progress has one eased value. The y values are free: [0.3, 1.5, 0.7, 1] is accepted and may
    // overshoot the next key's value.
    if (c[0] < 0 || c[0] > 1 || c[2] < 0 || c[2] > 1)
        fail(path, "x1 and x2 must lie within 0 and 1");
    return Curve::bezier(c[0], c[1], c[2], c[3]);
}

// Key times: at or after 0, each after the one before; returns the key's time.
float readTime(const Fields& key, std::optional<float> previous) {
    // `previous` is empty for the first key of a list, which then only has to be at or after 0.
    const float time = key.requiredNumber("time");
    if (time < 0) fail(key.path("time"), "must not be negative");
    // Equal times are refused too. readKeys divides by the gap between neighbouring keys, so a gap
    // of 0 must not get through.
    if (previous && time <= *previous)
        fail(key.path("time"),
             fmt::format("must come after the previous key's time {}", *previous));
    return time;
}

// For timelines that keep their times in a plain vector; the last element is the previous key.
// Call it before pushing the new time, or the key would be compared with itself.
float readTime(const Fields& key, const std::vector<float>& earlier) {
    return readTime(key, earlier.empty() ? std::nullopt : std::optional(earlier.back()));
}

}  // namespace

// Stays outside the unnamed namespace because SkeletonData befriends tavrin::skeletal::Reader; a
// class of that name inside it would be a different type without access to the private members.
// One Reader reads one file.
class Reader {
public:
    // `atlases` is held by reference and must outlive the Reader. SkeletonData is created with new
    // because its constructor is private and std::make_shared could not call it.
    Reader(const std::string& address, const AtlasLookup& atlases)
        : data_(new SkeletonData()), atlases_(atlases) {
        data_->address_ = address;
    }

    // Call once per Reader, since data_ is moved out at the end. `root` must stay alive for the
    // whole call, because the Fields objects refer into it.
    std::shared_ptr<SkeletonData> read(const json& root) {
        const Fields file(root, "$", {"format", "atlas", "bones", "slots", "skins", "animations"});
        // A file without "format" is accepted and read as the current format.
        if (const json* format = file.find("format"); format && *format != kFormat)
            fail(file.path("format"), "format " + format->dump() +
                                          " is not one this reader knows (it reads " +
                                          std::to_string(kFormat) + ")");
        if (auto atlas = file.optionalString("atlas")) {
            data_->atlasAddress_ = *atlas;
            // An empty AtlasLookup is treated like one that finds nothing; calling it would throw
            // std::bad_function_call.
            data_->atlas_ = atlases_ ? atlases_(*atlas) : nullptr;
            if (!data_->atlas_) fail(file.path("atlas"), "no atlas has the address " + *atlas);
        }
        // The order matters: slots look up bones, skins look up slots and take sprites from the
        // atlas set above, and animations look up both bones and slots.
        readBones(file);
        readSlots(file);
        readSkins(file);
        readAnimations(file);
        std::shared_ptr<SkeletonData> data = std::move(data_);
        // Comes last, so a file that failed partway is never registered and cannot be found
        // through findLive.
        SkeletonData::registerLive(data);
        return data;
    }

private:
    void readBones(const Fields& file) {
        const json& list = file.list("bones");
        if (list.empty()) fail(file.path(), "needs at least one bone in \"bones\"");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Fields bone(
                list[i], item(file.path("bones"), i),
                {"name", "parent", "length", "x", "y", "rotation", "scaleX", "scaleY"});
            BoneData out;
            out.name = bone.name();
            if (auto parent = bone.optionalString("parent")) {
                // Looked up before this bone's own name is added, so a bone can name neither
                // itself nor a later one. That keeps every parent index below the bone's own and
                // rules out cycles: with root at 0 and arm at 1, arm may name root but not the
                // reverse.
                out.parent = data_->findBone(*parent);
                if (out.parent < 0)
                    fail(bone.path("parent"),
                         "names no bone listed before this one: " + inQuotes(*parent));
            }
            out.length = bone.number("length", 0);
            if (out.length < 0) fail(bone.path("length"), "must not be negative");
            out.setup = {bone.number("x", 0), bone.number("y", 0), bone.number("rotation", 0),
                         bone.number("scaleX", 1), bone.number("scaleY", 1)};
            // Must precede the push_back, which moves `out` and its name away. The same holds for
            // slots, skins and animations.
            addName(data_->boneIndex_, out.name, bone, "bone");
            data_->bones_.push_back(std::move(out));
        }
    }

    void readSlots(const Fields& file) {
        const json& list = file.list("slots");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Fields slot(list[i], item(file.path("slots"), i),
                              {"name", "bone", "color", "attachment"});
            SlotData out;
            out.name = slot.name();
            out.bone = boneNamed(slot, "bone");
            out.color = slot.color("color", Color::white());
            // The placeholder is stored as written, without being looked up in a skin; the skins
            // are read after the slots.
            out.attachment = slot.optionalString("attachment").value_or("");
            addName(data_->slotIndex_, out.name, slot, "slot");
            data_->slots_.push_back(std::move(out));
        }
    }

    void readSkins(const Fields& file) {
        const json& list = file.list("skins");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Fields skin(list[i], item(file.path("skins"), i), {"name", "attachments"});
            auto out = std::make_shared<Skin>(skin.name());
            const json& attachments = skin.list("attachments");
            for (std::size_t j = 0; j < attachments.size(); ++j) {
                const Fields entry(attachments[j], item(skin.path("attachments"), j),
                                   {"slot", "placeholder", "name", "sprite", "x", "y", "rotation",
                                    "scaleX", "scaleY", "width", "height"});
                const int slot = slotNamed(entry, "slot");
                const std::string placeholder = entry.name("placeholder");
                // Needed because setAttachment replaces an existing entry silently, which would
                // hide a duplicate in the file.
                if (out->attachment(slot, placeholder))
                    fail(entry.path(), "the skin already has an attachment under slot " +
                                           inQuotes(data_->slots_[slot].name) +
                                           " and placeholder " + inQuotes(placeholder));
                out->setAttachment(slot, placeholder, readRegion(entry, placeholder));
            }
            addName(data_->skinIndex_, out->name(), skin, "skin");
            // Shares the skin with skins_, so it has to copy the pointer before the next line
            // moves it.
            if (out->name() == "default") data_->defaultSkin_ = out;
            data_->skins_.push_back(std::move(out));
        }
    }

    std::shared_ptr<const RegionAttachment> readRegion(const Fields& entry,
                                                       const std::string& placeholder) {
        auto region = std::make_shared<RegionAttachment>();
        // Names fall back in a chain: the attachment's name defaults to the placeholder, and the
        // sprite's name to the attachment's. An entry with just the placeholder "head" uses sprite
        // "head"; adding the name "head_b" makes it use sprite "head_b".
        region->name = entry.optionalString("name").value_or(placeholder);
        const std::string spriteName = entry.optionalString("sprite").value_or(region->name);
        // Checked here and not in read(), so a file without attachments may leave out the atlas.
        if (!data_->atlas_)
            fail(entry.path(), "an attachment needs the file's \"atlas\" to take its sprite from");
        region->sprite = data_->atlas_->getSprite(spriteName);
        if (!region->sprite)
            fail(entry.find("sprite") ? entry.path("sprite") : entry.path(),
                 "atlas " + data_->atlasAddress_ + " has no sprite " + inQuotes(spriteName));
        const Sprite& sprite = *region->sprite;
        region->x = entry.number("x", 0);
        region->y = entry.number("y", 0);
        region->rotation = entry.number("rotation", 0);
        region->scaleX = entry.number("scaleX", 1);
        region->scaleY = entry.number("scaleY", 1);
        // Without a size of its own, the quad takes the size of the sprite's rectangle in the
        // atlas.
        region->width = entry.number("width", sprite.rect.width);
        region->height = entry.number("height", sprite.rect.height);
        if (region->width < 0) fail(entry.path("width"), "must not be negative");
        if (region->height < 0) fail(entry.path("height"), "must not be negative");

        // Corners: the quad centred on (x, y), scaled, then rotated.
        const float radians = region->rotation * kDeg2Rad;
        const float cosine = std::cos(radians), sine = std::sin(radians);
        // A negative scale swaps opposite corners while the texture coordinates keep their order,
        // so the image is mirrored.
        const float halfWidth = region->width / 2 * region->scaleX;
        const float halfHeight = region->height / 2 * region->scaleY;
        const Vector2 local[4] = {{-halfWidth, -halfHeight},
                                  {-halfWidth, halfHeight},
                                  {halfWidth, halfHeight},
                                  {halfWidth, -halfHeight}};
        for (int i = 0; i < 4; ++i)
            region->corners[i] = {region->x + cosine * local[i].x - sine * local[i].y,
                                  region->y + sine * local[i].x + cosine * local[i].y};

        const float textureWidth = static_cast<float>(sprite.texture->width());
        const float textureHeight = static_cast<float>(sprite.texture->height());
        // Divides the sprite's rectangle by the texture size: x 64 and width 32 in a texture 128
        // wide give u0 = 0.5 and u1 = 0.75.
        const float u0 = sprite.rect.x / textureWidth;
        const float v0 = sprite.rect.y / textureHeight;
        const float u1 = (sprite.rect.x + sprite.rect.width) / textureWidth;
        const float v1 = (sprite.rect.y + sprite.rect.height) / textureHeight;
        // Must follow the corner order above, from bottom-left through top-left and top-right to
        // bottom-right, or the image would appear turned or flipped.
        region->uvs[0] = {u0, v0};
        region->uvs[1] = {u0, v1};
        region->uvs[2] = {u1, v1};
        region->uvs[3] = {u1, v0};
        return region;
    }

    void readAnimations(const Fields& file) {
        const json& list = file.list("animations");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Fields animation(list[i], item(file.path("animations"), i),
                                   {"name", "duration", "bones", "slots", "drawOrder", "events"});
            Animation out;
            out.name = animation.name();
            // The latest key time in the animation. The four readers below each raise it through
            // the reference, so they must all run before the duration is settled.
            float lastKey = 0;
            readBoneTimelines(animation, out, lastKey);
            readSlotTimelines(animation, out, lastKey);
            readDrawOrder(animation, out, lastKey);
            readEvents(animation, out, lastKey);
            // With the last key at 2, a "duration" of 1.8 is refused and 2.5 leaves half a second
            // after that key. Without the field the duration is 2, or 0 for an animation with no
            // keys.
            if (animation.find("duration")) {
                out.duration = animation.number("duration", 0);
                if (out.duration < lastKey)
                    fail(animation.path("duration"),
                         fmt::format("ends before its last key at {}", lastKey));
            } else {
                out.duration = lastKey;
            }
            addName(data_->animationIndex_, out.name, animation, "animation");
            data_->animations_.push_back(std::move(out));
        }
    }

    void readBoneTimelines(const Fields& animation, Animation& out, float& lastKey) {
        const json& list = animation.list("bones");
        // Bones already given timelines in this animation. A second entry for one bone is refused,
        // so each bone has at most one BoneTimeline.
        std::set<int> seen;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Fields timelines(list[i], item(animation.path("bones"), i),
                                   {"bone", "rotate", "translate", "scale"});
            BoneTimeline timeline;
            timeline.bone = boneNamed(timelines, "bone");
            if (!seen.insert(timeline.bone).second)
                fail(timelines.path("bone"), "the animation already has timelines for bone " +
                                                 inQuotes(data_->bones_[timeline.bone].name));
            // The fallbacks in these three readers leave the setup pose unchanged: angles and
            // offsets are added, so they default to 0, while scales multiply and default to 1.
            readKeys(timelines, "rotate", {"time", "angle", "curve"}, timeline.rotate, lastKey,
                     [](const Fields& key) { return key.number("angle", 0); });
            readKeys(timelines, "translate", {"time", "x", "y", "curve"}, timeline.translate,
                     lastKey, [](const Fields& key) {
                         return Vector2{key.number("x", 0), key.number("y", 0)};
                     });
            readKeys(timelines, "scale", {"time", "x", "y", "curve"}, timeline.scale, lastKey,
                     [](const Fields& key) {
                         return Vector2{key.number("x", 1), key.number("y", 1)};
                     });
            out.bones.push_back(std::move(timeline));
        }
    }

    void readSlotTimelines(const Fields& animation, Animation& out, float& lastKey) {
        const json& list = animation.list("slots");
        std::set<int> seen;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Fields timelines(list[i], item(animation.path("slots"), i),
                                   {"slot", "attachment", "color"});
            SlotTimeline timeline;
            timeline.slot = slotNamed(timelines, "slot");
            if (!seen.insert(timeline.slot).second)
                fail(timelines.path("slot"), "the animation already has timelines for slot " +
                                                 inQuotes(data_->slots_[timeline.slot].name));
            // Attachment keys switch at their time without blending, so they take no "curve".
            // Times and names are pushed in pairs, and the same index in both vectors is one key.
            const json& keys = timelines.list("attachment");
            for (std::size_t k = 0; k < keys.size(); ++k) {
                const Fields key(keys[k], item(timelines.path("attachment"), k), {"time", "name"});
                timeline.attachmentTimes.push_back(readTime(key, timeline.attachmentTimes));
                const json* name = key.find("name");
                // "name" must be written out even to hide the attachment, so a forgotten name is
                // not taken for null.
                if (!name) fail(key.path(), "needs \"name\" (a placeholder name, or null)");
                // Null becomes an empty optional, meaning nothing is shown. An empty string is
                // refused by name().
                if (name->is_null())
                    timeline.attachmentNames.emplace_back();
                else
                    timeline.attachmentNames.push_back(key.name());
                lastKey = std::max(lastKey, timeline.attachmentTimes.back());
            }
            readKeys(timelines, "color", {"time", "color", "curve"}, timeline.color, lastKey,
                     [](const Fields& key) {
                         // Unlike the bone values, a color has no default here; this check means
                         // the white passed below is never used.
                         if (!key.find("color")) fail(key.path(), "needs \"color\"");
                         return key.color("color", Color::white());
                     });
            out.slots.push_back(std::move(timeline));
        }
    }

    void readDrawOrder(const Fields& animation, Animation& out, float& lastKey) {
        const json& keys = animation.list("drawOrder");
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const Fields key(keys[k], item(animation.path("drawOrder"), k), {"time", "order"});
            out.drawOrderTimes.push_back(readTime(key, out.drawOrderTimes));
            lastKey = std::max(lastKey, out.drawOrderTimes.back());
            const json* order = key.find("order");
            if (!order || !order->is_array())
                fail(key.path(), "needs \"order\", a list of every slot's name");
            std::vector<int> slots;
            // Indexed by slot; marks the slots this key has named so far.
            std::vector<bool> listed(data_->slots_.size(), false);
            for (std::size_t s = 0; s < order->size(); ++s) {
                const std::string path = item(key.path("order"), s);
                const json& name = (*order)[s];
                // A value that is not a string gets -1 as well, so both cases end in the same
                // error.
                const int slot = name.is_string() ? data_->findSlot(name.get<std::string>()) : -1;
                if (slot < 0) fail(path, "names no slot: " + name.dump());
                if (listed[slot]) fail(path, "lists slot " + name.dump() + " a second time");
                listed[slot] = true;
                slots.push_back(slot);
            }
            // With unknown and repeated names already refused, an equal count proves that the list
            // is a permutation of all slots. For slots body, arm, head, the order ["arm", "body",
            // "head"] is stored as 1, 0, 2.
            if (slots.size() != data_->slots_.size())
                fail(key.path("order"), "must list every slot once; it lists " +
                                            std::to_string(slots.size()) + " of " +
                                            std::to_string(data_->slots_.size()));
            out.drawOrders.push_back(std::move(slots));
        }
    }

    void readEvents(const Fields& animation, Animation& out, float& lastKey) {
        const json& keys = animation.list("events");
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const Fields key(keys[k], item(animation.path("events"), k),
                             {"time", "name", "int", "float", "string"});
            EventKey event;
            event.time = key.requiredNumber("time");
            if (event.time < 0) fail(key.path("time"), "must not be negative");
            // Events may share a time, unlike the keys of a timeline, because nothing is
            // interpolated between them. Those at the same time keep their order in the file.
            if (!out.events.empty() && event.time < out.events.back().time)
                fail(key.path("time"), "must not come before the previous event's time");
            event.name = key.name();
            if (const json* value = key.find("int")) {
                if (!value->is_number_integer() || *value < std::numeric_limits<int>::min() ||
                    *value > std::numeric_limits<int>::max())
                    fail(key.path("int"), "must be a 32-bit integer");
                event.intValue = value->get<int>();
            }
            event.floatValue = key.number("float", 0);
            if (const json* value = key.find("string")) {
                // Read directly and not through optionalString, because an event's string may be
                // empty.
                if (!value->is_string()) fail(key.path("string"), "must be a string");
                event.stringValue = value->get<std::string>();
            }
            lastKey = std::max(lastKey, event.time);
            out.events.push_back(std::move(event));
        }
    }

    template <class V, class ReadValue>
    void readKeys(const Fields& timelines, const char* kind,
                  std::initializer_list<std::string_view> known, CurveTimeline<V>& out,
                  float& lastKey, ReadValue readValue) {
        // An absent list leaves the timeline without keys, which CurveTimeline::empty() reports.
        const json& keys = timelines.list(kind);
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const Fields key(keys[k], item(timelines.path(kind), k), known);
            const float time = readTime(
                key, out.keys.empty() ? std::nullopt : std::optional(out.keys.back().time));
            // Fills in the previous key now that its successor's time is known, so it must run
            // before the new key is pushed. Keys at 0.5 and 0.75 give 1 / 0.25 = 4, and at time
            // 0.625 sample() gets the progress 0.125 * 4 = 0.5.
            if (!out.keys.empty()) out.keys.back().toNext = 1 / (time - out.keys.back().time);
            // toNext is left at its default of 0 until another key follows. The last key's curve
            // is still checked, though sample() returns that key's value without applying it.
            out.keys.push_back({time, readValue(key), readCurve(key)});
            lastKey = std::max(lastKey, time);
        }
    }

    // Turns a required reference into an index into bones_. A bone's parent is looked up
    // separately because it is optional and must name an earlier bone.
    int boneNamed(const Fields& fields, const char* key) {
        const std::string name = fields.name(key);
        const int bone = data_->findBone(name);
        if (bone < 0) fail(fields.path(key), "names no bone: " + inQuotes(name));
        return bone;
    }
    int slotNamed(const Fields& fields, const char* key) {
        const std::string name = fields.name(key);
        const int slot = data_->findSlot(name);
        if (slot < 0) fail(fields.path(key), "names no slot: " + inQuotes(name));
        return slot;
    }
    void addName(std::map<std::string, int, std::less<>>& index, const std::string& name,
                 const Fields& fields, const char* kind) {
        // The index's size before insertion equals the position the entry will take, because each
        // caller adds one name and then pushes one element. Pushing an element without adding its
        // name would shift all later indices.
        const int next = static_cast<int>(index.size());
        if (!index.emplace(name, next).second)
            fail(fields.path("name"), std::string("a second ") + kind + " named " + inQuotes(name));
    }

    std::shared_ptr<SkeletonData> data_;
    const AtlasLookup& atlases_;
};

std::shared_ptr<SkeletonData> readSkeletonData(const std::string& address, std::string_view file,
                                               const AtlasLookup& atlases) {
    // The parsed tree is a temporary that lives until the end of this statement, long enough for
    // the Fields objects that refer into it. The result keeps its own copies of what it needs.
    return Reader(address, atlases).read(parseFile(file));
}

std::vector<std::string> skeletonAtlases(std::string_view file) {
    // Parses the whole text, so the size and nesting limits and the syntax check apply here too.
    // Unknown keys and the other sections are left for readSkeletonData to check.
    const json root = parseFile(file);
    // Needed because find() on a JSON value that is not an object returns end(), so a list at the
    // top would pass for a file without an atlas.
    if (!root.is_object()) fail("$", "must be an object");
    auto atlas = root.find("atlas");
    if (atlas == root.end()) return {};
    // Keeps to the rule of Fields::optionalString, so an atlas name refused here is refused by the
    // full read as well.
    if (!atlas->is_string() || atlas->get_ref<const std::string&>().empty())
        fail("$.atlas", "must be a non-empty string");
    return {atlas->get<std::string>()};
}

}  // namespace tavrin::skeletal
