#include "engine/skeletal/skeleton_data.h"

#include <algorithm>
#include <cmath>

#include "engine/render/render.h"

namespace tavrin::skeletal {

namespace {

// Live data in reading order, for resolving addresses in files.
std::vector<std::weak_ptr<const SkeletonData>>& liveData() {
    static std::vector<std::weak_ptr<const SkeletonData>> all;
    return all;
}

float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
Vector2 lerp(Vector2 a, Vector2 b, float t) {
    return {lerp(a.x, b.x, t), lerp(a.y, b.y, t)};
}
Color lerp(Color a, Color b, float t) {
    return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}

// One coordinate of the Bézier from 0 to 1 with inner control values a and b, and its slope.
float bezier(float t, float a, float b) {
    const float u = 1 - t;
    return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
}
float bezierSlope(float t, float a, float b) {
    const float u = 1 - t;
    return 3 * u * u * a + 6 * u * t * (b - a) + 3 * t * t * (1 - b);
}

}  // namespace

const Texture* RegionAttachment::texture() const {
    return sprite ? sprite->texture.get() : nullptr;
}

// ---- Skin ----

void Skin::setAttachment(int slot, std::string placeholder,
                         std::shared_ptr<const RegionAttachment> attachment) {
    for (Entry& entry : entries_)
        if (entry.slot == slot && entry.placeholder == placeholder) {
            entry.attachment = std::move(attachment);
            return;
        }
    entries_.push_back({slot, std::move(placeholder), std::move(attachment)});
}

void Skin::removeAttachment(int slot, std::string_view placeholder) {
    std::erase_if(entries_, [&](const Entry& entry) {
        return entry.slot == slot && entry.placeholder == placeholder;
    });
}

std::shared_ptr<const RegionAttachment> Skin::attachment(int slot,
                                                         std::string_view placeholder) const {
    for (const Entry& entry : entries_)
        if (entry.slot == slot && entry.placeholder == placeholder) return entry.attachment;
    return nullptr;
}

void Skin::clear() {
    entries_.clear();
}

// ---- curves and timelines ----

float Curve::apply(float p) const {
    switch (type) {
        case Type::Linear:
            return p;
        case Type::Stepped:
            return p < 1 ? 0.0f : 1.0f;
        case Type::Bezier:
            break;
    }
    // Find t with x(t) = p: Newton's method from t = p, which converges in a few steps for
    // the curves artists draw; bisection when it leaves 0..1 or stalls.
    float t = p;
    for (int i = 0; i < 8; ++i) {
        const float error = bezier(t, x1, x2) - p;
        if (std::fabs(error) < 1e-6f) return bezier(t, y1, y2);
        const float slope = bezierSlope(t, x1, x2);
        if (std::fabs(slope) < 1e-6f) break;
        t -= error / slope;
        if (t < 0 || t > 1) break;
    }
    float low = 0, high = 1;
    t = p;
    for (int i = 0; i < 40; ++i) {
        const float x = bezier(t, x1, x2);
        if (std::fabs(x - p) < 1e-6f) break;
        (x < p ? low : high) = t;
        t = (low + high) / 2;
    }
    return bezier(t, y1, y2);
}

std::size_t Animation::keyAt(const std::vector<float>& times, float time) {
    auto after = std::upper_bound(times.begin(), times.end(), time);
    return after == times.begin() ? 0 : static_cast<std::size_t>(after - times.begin()) - 1;
}

template <class V>
V CurveTimeline<V>::sample(float time) const {
    const std::size_t key = Animation::keyAt(times, time);
    if (time <= times[key] || key + 1 == times.size()) return values[key];
    const float progress = (time - times[key]) / (times[key + 1] - times[key]);
    return lerp(values[key], values[key + 1], curves[key].apply(progress));
}

template struct CurveTimeline<float>;
template struct CurveTimeline<Vector2>;
template struct CurveTimeline<Color>;

// ---- SkeletonData ----

SkeletonData::~SkeletonData() {
    std::erase_if(liveData(), [](const auto& data) { return data.expired(); });
}

namespace {
template <class Map>
int indexIn(const Map& map, std::string_view name) {
    auto it = map.find(name);
    return it == map.end() ? -1 : it->second;
}
}  // namespace

int SkeletonData::findBone(std::string_view name) const {
    return indexIn(boneIndex_, name);
}

int SkeletonData::findSlot(std::string_view name) const {
    return indexIn(slotIndex_, name);
}

std::shared_ptr<const Skin> SkeletonData::findSkin(std::string_view name) const {
    const int index = indexIn(skinIndex_, name);
    return index < 0 ? nullptr : skins_[index];
}

const Animation* SkeletonData::findAnimation(std::string_view name) const {
    const int index = indexIn(animationIndex_, name);
    return index < 0 ? nullptr : &animations_[index];
}

std::shared_ptr<const SkeletonData> SkeletonData::findLive(std::string_view address) {
    const auto& all = liveData();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (auto data = it->lock(); data && data->address() == address) return data;
    return nullptr;
}

void SkeletonData::registerLive(const std::shared_ptr<const SkeletonData>& data) {
    liveData().push_back(data);
}

}  // namespace tavrin::skeletal
