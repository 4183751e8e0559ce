/*
 * Plays a dialog's pop animation frame by frame and checks the scale at the end of each phase, on
 * a restart and after disabling. The fixture owns one dialog and advances it in fixed frames, so a
 * test can name a moment by its frame number. The scale rests at 0.8, where each pop both starts
 * and ends.
 */
#include "ui/AutoPopup.h"

#include <gtest/gtest.h>

#include "tests/ui/UiKitFixture.h"

using namespace tavrin;

namespace {

// Frame n ends at n times 0.02 s, so frame 7 is 0.14 s and frame 28 is 0.56 s.
constexpr float kFrame = 0.02f;

class AutoPopupTest : public uikit::UiKitTest {
protected:
    AutoPopupTest() {
        dialog = &box("Dialog", {375, 667}, {500, 400}).gameObject().addComponent<AutoPopup>();
        step();
    }
    // The uniform scale after each of `frames` frames.
    std::vector<float> play(int frames) {
        std::vector<float> scales;
        for (int i = 0; i < frames; ++i) {
            step(1, kFrame);
            scales.push_back(dialog->transform().localScale().x);
        }
        return scales;
    }
    AutoPopup* dialog = nullptr;
};

}  // namespace

TEST_F(AutoPopupTest, APopSwellsDipsAndSettlesBackInAboutHalfASecond) {
    // Set away from the rest, so the next check proves that popup() itself writes 0.8 at once,
    // before a frame passes.
    dialog->transform().setLocalScale({1, 1, 1});
    dialog->popup();
    EXPECT_EQ(dialog->transform().localScale(), (Vector3{0.8f, 0.8f, 0.8f}));
    const std::vector<float> scales = play(30);
    struct Mark {
        int frame;  // 1-based
        float scale;
    };
    // The end of each step: swell (0.02 s), hold (0.04 s), dip (OutExpo, 0.14 s), rise
    // (OutSine, 0.4 s), settle (0.56 s). Frames of 0.02 s fall a hair short of each end.
    for (const Mark m : {Mark{1, 0.9012634f}, Mark{2, 0.9012634f}, Mark{7, 0.6941391f},
                         Mark{20, 0.8893f}, Mark{28, 0.8f}}) {
        SCOPED_TRACE(m.frame);
        EXPECT_NEAR(scales[m.frame - 1], m.scale, 2e-3f);
    }
    // Frame 30 is at 0.6 s, past the 0.56 s end, so the value must be exact here.
    EXPECT_EQ(scales.back(), 0.8f);
    EXPECT_FALSE(dialog->playing());
    const Vector3 s = dialog->transform().localScale();
    EXPECT_EQ(s.x, s.z) << "uniform";
}

TEST_F(AutoPopupTest, PlayingAgainRestartsFromTheRestAndDisablingStopsIt) {
    dialog->popup();
    // Twelve frames are 0.24 s, in the middle of the rise, so the second popup() interrupts a
    // running one.
    const std::vector<float> fresh = play(12);
    dialog->popup();
    EXPECT_EQ(dialog->transform().localScale().x, 0.8f) << "no jump from the killed pop";
    EXPECT_EQ(play(12), fresh);

    dialog->setEnabled(false);
    // Read after disabling: the scale has to stay where the pop was cut off, which need not be the
    // rest.
    const float stopped = dialog->transform().localScale().x;
    play(5);
    EXPECT_EQ(dialog->transform().localScale().x, stopped);
    EXPECT_FALSE(dialog->playing());
}
