#pragma once
// An underline (or a line through the middle) under a UI text: a copy of the text, stretched
// over it, showing a row of "_" (or "-") about as wide as the text. Optionally the text
// becomes a button.
#include <functional>

#include "engine/ui/widgets.h"

enum class UnderLineType { Bottom = 0, Center = 1 };

class UnderLine : public tavrin::Component {
public:
    tavrin::Handle<tavrin::Text> linkText;  // underlined at start when autoLink is set
    UnderLineType underLineType = UnderLineType::Bottom;
    bool autoLink = true;

    // The fields scenes set and scripts read and write.
    template <class Fields>
    static void describeFields(Fields& fields) {
        fields.field("linkText", &UnderLine::linkText)
            .field("underLineType", &UnderLine::underLineType)
            .field("autoLink", &UnderLine::autoLink);
    }

    // Lays the line over `text`; with `onClickBtn`, a click on the text calls it. Returns the
    // line's object, or nullptr without a text.
    tavrin::GameObject* CreateLink(tavrin::Text* text, std::function<void()> onClickBtn);

    void awake() override;
    void start() override;

private:
    char underLineText_ = '_';
};
