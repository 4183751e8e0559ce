#pragma once
// What the layout writers share: the layout-data folder, the number form of the files, and
// their error lines (the engine's debug log, as in the editing environment).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tavrin {
class Transform;
}

// Keys keep the order they were written in.
using LayoutJson = nlohmann::ordered_json;

// The folder the writers use unless a scene names another.
inline constexpr std::string_view kLayoutFolder = "LayoutData";

// A position as the files hold it: the shortest text that reads back as the same
// single-precision value ("1.2", "3.0").
LayoutJson layoutNumber(float value);
// {"x": .., "y": ..} of the object's world position.
LayoutJson layoutPosition(const tavrin::Transform& marker);

// `<root>/<folder>/<name>`. None, with an error line, when the folder is absolute or leads
// out of the root.
std::optional<std::filesystem::path> layoutFile(const std::filesystem::path& root,
                                                const std::string& folder, std::string_view name);
// Replaces the file as one step (the folder is made when missing): a reader finds the old or
// the new text whole. False, with an error line naming the file, when it cannot be written.
bool writeLayoutFile(const std::filesystem::path& file, const std::string& text);

void layoutError(const std::string& message);
void layoutWarning(const std::string& message);
