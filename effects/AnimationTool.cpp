/*
 * Advances a frame counter on a timer and puts the matching sprite on the object's renderer.
 * awake() looks up the renderer and start() copies AutoPlay into IsPlaying; from then on update()
 * does nothing until IsPlaying is set. Each change of picture goes through SetSprite, which leaves
 * the frame counter alone, so playback after a direct call goes on from the counter and not from
 * the sprite shown.
 */
#include "effects/AnimationTool.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/log/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"

using namespace tavrin;

void AnimationTool::awake() {
    ImageSource_ = Handle<SpriteRenderer>(gameObject().getComponent<SpriteRenderer>());
}

void AnimationTool::start() {
    IsPlaying = AutoPlay;
}

void AnimationTool::SetSprite(int idx) {
    if (idx < 0 || idx >= FrameCount())
        throw std::out_of_range("AnimationTool on " + gameObject().name() + " has no frame " +
                                std::to_string(idx) + " (it has " + std::to_string(FrameCount()) +
                                ")");
    if (SpriteRenderer* renderer = ImageSource_.get()) renderer->sprite = SpriteFrames[idx];
}

void AnimationTool::Stop() {
    mCurFrame_ = 0;
    if (!SpriteFrames.empty()) SetSprite(0);
    IsPlaying = false;
}

void AnimationTool::Rewind() {
    mCurFrame_ = 0;
    if (!SpriteFrames.empty()) SetSprite(0);
    IsPlaying = true;
}

void AnimationTool::update() {
    if (!IsPlaying || SpriteFrames.empty()) return;
    // Written as a negation so that NaN is caught along with 0 and negative rates.
    if (!(FPS > 0)) {
        // NaN never equals itself, so without the isnan pair a NaN rate would warn on every frame.
        const bool warned = warnedFps_ == FPS || (std::isnan(FPS) && std::isnan(warnedFps_));
        if (!warned) {
            warnedFps_ = FPS;
            log::message(log::Kind::Warning, "AnimationTool on " + gameObject().name() +
                                                 ": a frame rate of " + std::to_string(FPS) +
                                                 " never steps");
        }
        return;
    }
    mDelta_ += world().time().deltaTime;
    // At FPS 10 with 0.03 s frames the fourth frame reaches 0.12 > 0.1 and steps; the spare 0.02
    // is dropped.
    if (mDelta_ <= 1 / FPS) return;
    mDelta_ = 0;
    mCurFrame_ += Foward ? 1 : -1;
    const int count = FrameCount();
    if (mCurFrame_ >= count) {
        if (Loop) {
            mCurFrame_ = 0;
            SetSprite(0);
        } else {
            IsPlaying = false;
            log::console("播放完成");
        }
    } else if (mCurFrame_ < 0) {
        if (Loop) {
            mCurFrame_ = count - 1;
            SetSprite(mCurFrame_);
        } else {
            IsPlaying = false;
        }
    } else {
        SetSprite(mCurFrame_);
    }
}
