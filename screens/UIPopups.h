#pragma once
// The small popups of the first scene: the age-rating notice and the error popup.
#include <string>

#include "app/StartScreens.h"
#include "engine/scene/component.h"
#include "engine/ui/widgets.h"

// The age-rating notice: pops open when activated, can be closed only once the opening has
// finished, and holds back the end of the loading screen while open.
class UIAge : public tavrin::Component, public AgeNotice {
public:
    static constexpr float kPopSeconds = 0.3f;

    void onEnable() override;
    bool IsActive() const override { return isShow; }
    // Closes the notice, unless it is still opening.
    void Hide();

    bool canHide() const { return bCanHide; }

private:
    bool bCanHide = false;
    bool isShow = false;
};

class UIError : public tavrin::Component, public ErrorPopup {
public:
    void Show(const std::string& msg) override;
    // The popup's close control.
    void Hide();

    tavrin::Handle<tavrin::Text> txtError;
};
