#pragma once
// Trying a snippet in a scene: when it starts, the component runs the named Lua function of
// the scripts once and logs what it returned, or its error. An error is only logged (as an
// error, not an uncaught exception, so no error report is sent); the frame goes on.
//
// It does nothing in a release build: one whose `GameConst.Debug` is not set.
#include <string>

#include "engine/scene/component.h"

class ScratchTest : public tavrin::Component {
public:
    // A global function ("try_shop"), or one reached from a global or loaded module table by
    // dots ("ui.shop.open"). Taken as a name only: it is never run as code.
    std::string functionName;

    void start() override;
    // Runs the function now, in any build; false when it could not be found or failed.
    bool Run();

    template <class Fields>
    static void describeFields(Fields& fields) {
        fields.field("functionName", &ScratchTest::functionName);
    }
};
