#pragma once
// Skeleton data: the shared, read-only description of a 2D skeleton read from our JSON format
// (docs/skeleton-format.md): bones, slots, region attachments from a sprite atlas, skins and
// animations. Skeleton instances (skeleton.h) and animation states (animation_state.h) share
// one SkeletonData.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/math.h"

namespace tavrin {
struct Sprite;
class SpriteAtlas;
class Texture;
}  // namespace tavrin

namespace tavrin::skeletal {

class SkeletalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A bone's placement in its parent's frame: translate, then rotate (degrees, counter-
// clockwise), then scale.
struct BonePose {
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct BoneData {
    std::string name;
    int parent = -1;  // index of the parent, always below the bone's own; -1 for a root
    float length = 0;
    BonePose setup;
};

struct SlotData {
    std::string name;
    int bone = 0;
    Color color = Color::white();
    std::string attachment;  // placeholder name shown in the setup pose; empty for none
};

// A sprite drawn as a quad in its slot's bone frame.
struct RegionAttachment {
    std::string name;
    std::shared_ptr<const Sprite> sprite;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
    // The quad's corners in the bone frame and their texture coordinates (0..1, origin at the
    // bottom-left), in the order bottom-left, top-left, top-right, bottom-right.
    Vector2 corners[4];
    Vector2 uvs[4];
    const Texture* texture() const;
};

// A named set of attachments, each under a slot and a placeholder name. Entries keep the
// order in which they were first set.
class Skin {
public:
    struct Entry {
        int slot;
        std::string placeholder;
        std::shared_ptr<const RegionAttachment> attachment;
    };

    explicit Skin(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }

    // Sets or replaces the attachment under (slot, placeholder).
    void setAttachment(int slot, std::string placeholder,
                       std::shared_ptr<const RegionAttachment> attachment);
    // Removes the entry under (slot, placeholder), if any.
    void removeAttachment(int slot, std::string_view placeholder);
    // The attachment under (slot, placeholder), or nullptr.
    std::shared_ptr<const RegionAttachment> attachment(int slot,
                                                       std::string_view placeholder) const;
    void clear();
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::string name_;
    std::vector<Entry> entries_;
};

// How a value moves from one key to the next: straight, held until the next key, or along a
// cubic Bézier from (0, 0) to (1, 1) through (x1, y1) and (x2, y2), x1 and x2 within 0..1.
class Curve {
public:
    enum class Type : std::uint8_t { Linear, Stepped, Bezier };
    static Curve linear() { return {}; }
    static Curve stepped();
    static Curve bezier(float x1, float y1, float x2, float y2);

    Type type() const { return type_; }
    // The eased progress for progress `p` (0..1) between two keys.
    float apply(float p) const {
        if (type_ == Type::Linear) return p;
        if (table_ && p > 0 && p < 1) {
            const float scaled = p * kTableSteps;
            const int k = std::min(static_cast<int>(scaled), kTableSteps - 1);
            const float* at = table_ + 2 * k;
            return hermite(at[0], at[2], at[1], at[3], scaled - static_cast<float>(k));
        }
        if (type_ == Type::Stepped) return p < 1 ? 0.0f : 1.0f;
        return solveBezier(p);
    }

private:
    struct Bezier;
    // The cubic from v0 (slope m0) at u = 0 to v1 (slope m1) at u = 1, at u.
    template <class T>
    static T hermite(T v0, T v1, T m0, T m1, T u) {
        const T u2 = u * u, u3 = u2 * u;
        return (2 * u3 - 3 * u2 + 1) * v0 + (u3 - 2 * u2 + u) * m0 + (3 * u2 - 2 * u3) * v1 +
               (u3 - u2) * m1;
    }
    static constexpr int kTableSteps = 32;
    float solveBezier(float p) const;

    Type type_ = Type::Linear;
    // For a Bézier whose eased value a table gives closely: y and the rise of y over one
    // step at p = k / kTableSteps, interleaved; owned by `bezier_`. Null otherwise.
    const float* table_ = nullptr;
    std::shared_ptr<const Bezier> bezier_;
};

// Index of the key in effect at `time` among strictly increasing `times`, or 0 before the
// first. Timelines hold few keys, so a forward scan beats a binary search.
inline std::size_t keyAt(const std::vector<float>& times, float time) {
    std::size_t key = 0;
    while (key + 1 < times.size() && times[key + 1] <= time) ++key;
    return key;
}

inline float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
inline Vector2 lerp(Vector2 a, Vector2 b, float t) {
    return {lerp(a.x, b.x, t), lerp(a.y, b.y, t)};
}
inline Color lerp(Color a, Color b, float t) {
    return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}

// One key of an interpolated value, with the curve towards the next key.
template <class V>
struct Key {
    float time = 0;
    V value{};
    Curve curve;
    float toNext = 0;  // 1 / (the next key's time - this time); 0 for the last key
};

// Keys of one interpolated value, times strictly increasing. Before the first key the value is
// the first key's, after the last key the last key's.
template <class V>
struct CurveTimeline {
    std::vector<Key<V>> keys;
    bool empty() const { return keys.empty(); }
    V sample(float time) const {
        std::size_t at = 0;
        while (at + 1 < keys.size() && keys[at + 1].time <= time) ++at;
        const Key<V>& key = keys[at];
        if (time <= key.time || at + 1 == keys.size()) return key.value;
        return lerp(key.value, keys[at + 1].value, key.curve.apply((time - key.time) * key.toNext));
    }
};

struct BoneTimeline {
    int bone = 0;
    CurveTimeline<float> rotate;       // degrees added to the setup rotation
    CurveTimeline<Vector2> translate;  // added to the setup position
    CurveTimeline<Vector2> scale;      // multiplies the setup scale
};

struct SlotTimeline {
    int slot = 0;
    std::vector<float> attachmentTimes;                       // strictly increasing
    std::vector<std::optional<std::string>> attachmentNames;  // placeholder, or none shown
    CurveTimeline<Color> color;
};

struct EventKey {
    float time = 0;
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

struct Animation {
    std::string name;
    float duration = 0;
    std::vector<BoneTimeline> bones;
    std::vector<SlotTimeline> slots;
    std::vector<float> drawOrderTimes;         // strictly increasing
    std::vector<std::vector<int>> drawOrders;  // slot indices, back to front
    std::vector<EventKey> events;              // by time
};

class SkeletonData {
public:
    ~SkeletonData();
    SkeletonData(const SkeletonData&) = delete;
    SkeletonData& operator=(const SkeletonData&) = delete;

    const std::string& address() const { return address_; }
    // Address of the atlas its attachments come from; empty when it names none.
    const std::string& atlasAddress() const { return atlasAddress_; }
    const std::vector<BoneData>& bones() const { return bones_; }
    const std::vector<SlotData>& slots() const { return slots_; }
    const std::vector<std::shared_ptr<const Skin>>& skins() const { return skins_; }
    const std::vector<Animation>& animations() const { return animations_; }

    // Indices by name, or -1.
    int findBone(std::string_view name) const;
    int findSlot(std::string_view name) const;
    std::shared_ptr<const Skin> findSkin(std::string_view name) const;
    // The skin named "default", or nullptr.
    const Skin* defaultSkin() const { return defaultSkin_.get(); }
    const Animation* findAnimation(std::string_view name) const;

    // The most recently read live data with that address, or nullptr; file fields that name
    // a skeleton by address are resolved through it.
    static std::shared_ptr<const SkeletonData> findLive(std::string_view address);

private:
    friend class Reader;
    SkeletonData() = default;
    static void registerLive(const std::shared_ptr<const SkeletonData>& data);

    std::string address_, atlasAddress_;
    std::shared_ptr<SpriteAtlas> atlas_;  // keeps the sprites' atlas alive
    std::vector<BoneData> bones_;
    std::vector<SlotData> slots_;
    std::vector<std::shared_ptr<const Skin>> skins_;
    std::shared_ptr<const Skin> defaultSkin_;
    std::vector<Animation> animations_;
    std::map<std::string, int, std::less<>> boneIndex_, slotIndex_, skinIndex_, animationIndex_;
};

// Reading a skeleton file. Files are at most kMaxFileBytes long and nest at most
// kMaxNesting levels; every error names its place as a JSON path ("$.bones[2].parent: ...").
constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;
constexpr int kMaxNesting = 32;

// Supplies the atlas a file names, or nullptr when there is none of that address.
using AtlasLookup = std::function<std::shared_ptr<SpriteAtlas>(const std::string& address)>;

// Reads a skeleton file under `address`. Throws SkeletalError.
std::shared_ptr<SkeletonData> readSkeletonData(const std::string& address, std::string_view file,
                                               const AtlasLookup& atlases);
// The atlas addresses a skeleton file names (none or one), without reading the rest, so a
// loader can fetch them first. Throws SkeletalError when the file is not a JSON object.
std::vector<std::string> skeletonAtlases(std::string_view file);

}  // namespace tavrin::skeletal
