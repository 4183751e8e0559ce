#pragma once
// The "pop" a script plays on a dialog when it is shown: from scale 0.8 a quick swell, a dip
// and a settle back to 0.8 in 0.56 s. Playing it again restarts it from 0.8; disabling the
// dialog stops it where it is.
#include "engine/tween/tween.h"

class AutoPopup : public tavrin::Component {
public:
    static constexpr float kRestScale = 0.8f;

    void popup();
    bool playing() const { return static_cast<bool>(sequence_); }

    void onDisable() override;

private:
    void stop();

    tavrin::Handle<tavrin::tween::Sequence> sequence_;
};
