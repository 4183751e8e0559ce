#include "ui/UnderLine.h"

#include <cmath>

#include "engine/scene/world.h"

void UnderLine::awake() {
    underLineText_ = underLineType == UnderLineType::Center ? '-' : '_';
}

void UnderLine::start() {
    if (autoLink) CreateLink(linkText.get(), nullptr);
}

tavrin::GameObject* UnderLine::CreateLink(tavrin::Text* text, std::function<void()> onClickBtn) {
    if (!text) return nullptr;
    tavrin::GameObject& source = text->gameObject();
    tavrin::GameObject& line = world().clone(source, &source.transform());
    // The copy must not underline itself in turn when it starts.
    if (auto* copied = line.getComponent<UnderLine>()) copied->autoLink = false;
    line.setName("Underline");
    line.transform().setLocalScale({1, 1, 1});
    if (tavrin::RectTransform* r = line.rectTransform()) {
        r->setAnchoredPosition3D({0, 0, 0});
        r->setAnchorMin({0, 0});
        r->setAnchorMax({1, 1});
        r->setOffsetMin({0, 0});
        r->setOffsetMax({0, 0});
    }
    if (auto* row = line.getComponent<tavrin::Text>()) {
        row->raycastTarget = false;
        row->text = std::string(1, underLineText_);
        // As many characters as fit the text's width, halves to the even count; a character
        // that measures nothing stays one.
        const float one = row->preferredWidth();
        const float count = one > 0 ? std::nearbyint(text->preferredWidth() / one) : 1;
        if (std::isfinite(count) && count > 1)
            row->text = std::string(static_cast<std::size_t>(count), underLineText_);
    }
    if (onClickBtn)
        source.addComponent<tavrin::Button>().onClick.addListener(std::move(onClickBtn));
    return &line;
}
