#pragma once
// A fresh VM per test, and a check that a chunk fails with a given message.
#include <gtest/gtest.h>

#include <string>

#include "engine/script/script.h"

namespace tavrin::script::test {

class ScriptTest : public ::testing::Test {
protected:
    // The message of the ScriptError that `code` raises ("" when it does not fail).
    std::string errorOf(const std::string& code) {
        try {
            vm.run(code);
        } catch (const ScriptError& e) {
            return e.what();
        }
        return "";
    }

    Vm vm;
};

}  // namespace tavrin::script::test
