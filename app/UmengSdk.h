#pragma once
// The analytics hook. Milestones are reported to no one in this build.
#include <string>

#include "engine/scene/component.h"

class UmengSdk : public tavrin::Component {
public:
    UmengSdk();
    void SendEvent(const std::string& evt);

private:
    std::string appKey;  // the analytics application key, a deployment setting
};
