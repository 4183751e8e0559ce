#pragma once
// What the root component asks of the start-up screens it holds. The screens implement
// these beside their component base, so the start-up flow reaches them without depending
// on the screens' own code; a held screen that does not implement its interface is treated
// as absent.
#include <string>

#include "engine/script/payload.h"

class ErrorPopup {
public:
    virtual ~ErrorPopup() = default;
    virtual void Show(const std::string& msg) = 0;
};

class UpdatePrompt {
public:
    virtual ~UpdatePrompt() = default;
    // Shows the prompt: a newer app version is published.
    virtual void show() = 0;
    virtual void UpdateDownload(int downloaded, int total) = 0;
    virtual void Retry() = 0;
};

class SwitchScreen {
public:
    virtual ~SwitchScreen() = default;
    virtual void Show() = 0;
    virtual void Hide() = 0;
};

class AgeNotice {
public:
    virtual ~AgeNotice() = default;
    // Whether the notice is open.
    virtual bool IsActive() const = 0;
};

class LoadingScreen {
public:
    virtual ~LoadingScreen() = default;
    virtual void onLoadComplete(const tavrin::script::Payload& data) = 0;
};
