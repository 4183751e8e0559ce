#include "update/EntryManager.h"

void EntryManager::Async(std::function<void()> completion,
                         tavrin::Handle<tavrin::Component> updatePrompt) {
    onComplete = std::move(completion);
    uiUpdateTips = std::move(updatePrompt);
}
