#pragma once
// A fresh VM per test, and a check that a chunk fails with a given message.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "engine/script/script.h"
#include "engine/storage/storage.h"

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

// Runs in a working folder of its own holding `files` (relative path -> content).
class WorkingFolder {
public:
    explicit WorkingFolder(const std::map<std::string, std::string>& files)
        : previous_(std::filesystem::current_path()) {
        for (const auto& [name, content] : files) {
            std::filesystem::create_directories((folder_ / name).parent_path());
            std::ofstream(folder_ / name, std::ios::binary) << content;
        }
        std::filesystem::current_path(folder_.path());
    }
    ~WorkingFolder() { std::filesystem::current_path(previous_); }

private:
    storage::TempFolder folder_;
    std::filesystem::path previous_;
};

}  // namespace tavrin::script::test
