#pragma once
// A flip-book: plays a list of sprites on the sprite renderer of its object at a fixed frame
// rate, forwards or backwards, once or in a loop.
//
// Each frame while playing, the seconds since the last step accumulate; once they exceed
// 1 / FPS the animation steps one frame (the excess is dropped, so long frames slow it down).
// Past the last frame (forwards) a loop wraps to frame 0 and a single run stops with the
// console line "播放完成"; before frame 0 (backwards) a loop wraps to the last frame and a
// single run stops silently. The last frame shown stays visible. A frame rate that is not
// above 0 never steps (one warning per rate).
#include <memory>
#include <vector>

#include "engine/render/render.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

class AnimationTool : public tavrin::Component {
public:
    float FPS = 15;
    std::vector<std::shared_ptr<tavrin::Sprite>> SpriteFrames;
    bool IsPlaying = false;
    bool Foward = false;  // true: to the next frame; false: to the previous one
    bool AutoPlay = false;
    bool Loop = false;

    // The fields scenes set and scripts read and write.
    template <class Fields>
    static void describeFields(Fields& fields) {
        fields.field("FPS", &AnimationTool::FPS)
            .field("SpriteFrames", &AnimationTool::SpriteFrames)
            .field("IsPlaying", &AnimationTool::IsPlaying)
            .field("Foward", &AnimationTool::Foward)
            .field("AutoPlay", &AnimationTool::AutoPlay)
            .field("Loop", &AnimationTool::Loop);
    }

    int FrameCount() const { return static_cast<int>(SpriteFrames.size()); }
    // The frame last shown, or about to be.
    int currentFrame() const { return mCurFrame_; }

    void Play() { IsPlaying = true; }
    // Plays in the direction Foward gives.
    void PlayReverse() { IsPlaying = true; }
    void Pause() { IsPlaying = false; }
    void Resume() { IsPlaying = true; }
    // Back to frame 0, shown when there is one, and stopped.
    void Stop();
    // Back to frame 0, shown when there is one, and playing.
    void Rewind();
    // Shows frame `idx`; an index outside the list is an error and changes nothing.
    void SetSprite(int idx);

    void awake() override;
    void start() override;
    void update() override;

private:
    tavrin::Handle<tavrin::SpriteRenderer> ImageSource_;
    int mCurFrame_ = 0;
    float mDelta_ = 0;
    float warnedFps_ = 1;  // the last rate warned about (a rate above 0 never is)
};
