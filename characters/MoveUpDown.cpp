#include "characters/MoveUpDown.h"

#include "engine/scene/transform.h"
#include "engine/scene/world.h"

namespace {
// Within this of its time, a reversal counts as due (timing rules share it).
constexpr double kTimeSlack = 1e-6;
}  // namespace

void MoveUpDown::start() {
    nextReversal_ = world().time().exactTime + interval;
}

void MoveUpDown::update() {
    const tavrin::FrameTime& time = world().time();
    // Due reversals first: a frame that begins at the reversal already moves the other way.
    while (interval > 0 && time.exactTime + kTimeSlack >= nextReversal_) {
        velocity = -velocity;
        nextReversal_ += interval;
    }
    tavrin::Vector3 p = transform().position();
    p.x += velocity.x * time.deltaTime;
    p.y += velocity.y * time.deltaTime;
    transform().setPosition(p);
}
