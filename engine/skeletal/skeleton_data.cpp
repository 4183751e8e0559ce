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

// ---- curves ----

// The Bézier's polynomials, x(t) = ((ax t + bx) t + cx) t and y(t) alike, and a table of first
// guesses for solving x(t) = p.
struct Curve::Bezier {
    static constexpr int kGuesses = kTableSteps;
    // Where x(t) climbs at least this steeply everywhere, one Newton step from the guess is
    // within 2e-5 (checked over a grid of curves); elsewhere the solver iterates.
    static constexpr float kSteep = 0.5f;
    float ax, bx, cx, ay, by, cy;
    // Accepted error of the eased-value table; the table stands where it keeps to this.
    static constexpr double kTableError = 4e-6;
    float guess[kGuesses + 1];  // t where x(t) = k / kGuesses
    bool steep;
    // Where `tabled`: y and h dy/dp at p = k / kGuesses (h the step) interleaved, for a cubic
    // Hermite between them that needs neither a solve nor a division.
    bool tabled = false;
    float table[2 * (kGuesses + 1)];

    float x(float t) const { return ((ax * t + bx) * t + cx) * t; }
    float y(float t) const { return ((ay * t + by) * t + cy) * t; }
    float slope(float t) const { return (3 * ax * t + 2 * bx) * t + cx; }
    double solveSteep(double p, double t) const;
    void tabulate();
};

// t where x(t) = p, in double: Newton's method from `t`, on a curve whose x climbs steeply.
double Curve::Bezier::solveSteep(double p, double t) const {
    for (int step = 0; step < 8; ++step) {
        const double error = ((ax * t + bx) * t + cx) * t - p;
        t -= error / ((3.0 * ax * t + 2.0 * bx) * t + cx);
    }
    return t;
}

// Fills the eased-value table of a steep curve and keeps it where it is within kTableError
// of the solved value at a quarter, the middle and three quarters of every step.
void Curve::Bezier::tabulate() {
    constexpr int n = kGuesses;
    constexpr double h = 1.0 / n;
    for (int k = 0; k <= n; ++k) {
        const double t = solveSteep(k * h, guess[k]);
        const double dx = (3.0 * ax * t + 2.0 * bx) * t + cx;
        const double dy = (3.0 * ay * t + 2.0 * by) * t + cy;
        table[2 * k] = static_cast<float>(((ay * t + by) * t + cy) * t);
        table[2 * k + 1] = static_cast<float>(h * dy / dx);
    }
    for (int k = 0; k < n; ++k)
        for (const double u : {0.25, 0.5, 0.75}) {
            const double t = solveSteep((k + u) * h, guess[k] + u * (guess[k + 1] - guess[k]));
            const double y = ((ay * t + by) * t + cy) * t;
            const float* at = table + 2 * k;
            const float eased = hermite(at[0], at[2], at[1], at[3], static_cast<float>(u));
            if (std::fabs(eased - y) > kTableError) return;
        }
    tabled = true;
}

Curve Curve::stepped() {
    Curve curve;
    curve.type_ = Type::Stepped;
    return curve;
}

Curve Curve::bezier(float x1, float y1, float x2, float y2) {
    auto b = std::make_shared<Bezier>();
    b->cx = 3 * x1;
    b->bx = 3 * x2 - 6 * x1;
    b->ax = 1 + 3 * x1 - 3 * x2;
    b->cy = 3 * y1;
    b->by = 3 * y2 - 6 * y1;
    b->ay = 1 + 3 * y1 - 3 * y2;
    // x(t) never falls when x1 and x2 lie within 0..1, so bisection finds where it meets each
    // k / kGuesses; solving then starts from a guess in this table.
    auto x = [&](double t) { return ((b->ax * t + b->bx) * t + b->cx) * t; };  // in double
    for (int k = 0; k <= Bezier::kGuesses; ++k) {
        const double target = static_cast<double>(k) / Bezier::kGuesses;
        double low = 0, high = 1;
        for (int i = 0; i < 50; ++i) {
            const double mid = (low + high) / 2;
            (x(mid) < target ? low : high) = mid;
        }
        b->guess[k] = static_cast<float>((low + high) / 2);
    }
    // The slope x'(t) = 3 ax t^2 + 2 bx t + cx is least at an end or at its vertex.
    float least = std::min(b->slope(0), b->slope(1));
    if (b->ax != 0)
        if (const float vertex = -b->bx / (3 * b->ax); vertex > 0 && vertex < 1)
            least = std::min(least, b->slope(vertex));
    b->steep = least >= Bezier::kSteep;
    if (b->steep) b->tabulate();
    Curve curve;
    curve.type_ = Type::Bezier;
    if (b->tabled) curve.table_ = b->table;
    curve.bezier_ = std::move(b);
    return curve;
}

float Curve::solveBezier(float p) const {
    // The ends exactly: rounded coefficients may leave x(1) a hair below 1.
    if (p <= 0) return 0;
    if (p >= 1) return 1;
    const Bezier& b = *bezier_;
    const float scaled = p * Bezier::kGuesses;
    const int k = std::min(static_cast<int>(scaled), Bezier::kGuesses - 1);
    float t = b.guess[k] + (b.guess[k + 1] - b.guess[k]) * (scaled - static_cast<float>(k));
    if (b.steep) {
        t -= (b.x(t) - p) / b.slope(t);
        return b.y(std::clamp(t, 0.0f, 1.0f));
    }
    // Where x(t) is nearly flat (x1 or x2 near 0 or 1), y changes much faster than x there,
    // so t is found in double precision: Newton's method kept inside the guesses' bracket,
    // halving the bracket where a step would leave it.
    double low = b.guess[k], high = b.guess[k + 1], u = t;
    auto x = [&](double v) { return ((b.ax * v + b.bx) * v + b.cx) * v; };
    for (int step = 0; step < 60 && high - low > 1e-12; ++step) {
        const double error = x(u) - p;
        if (error == 0) break;
        (error < 0 ? low : high) = u;
        const double slope = (3.0 * b.ax * u + 2.0 * b.bx) * u + b.cx;
        const double next = slope > 0 ? u - error / slope : low - 1;
        u = next > low && next < high ? next : (low + high) / 2;
    }
    return static_cast<float>(((b.ay * u + b.by) * u + b.cy) * u);
}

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
