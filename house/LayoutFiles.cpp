/*
 * Turns marker positions into JSON numbers, resolves output paths below a project root and writes
 * the text there, reporting failures by an error line and an empty or false result.
 */
#include "house/LayoutFiles.h"

#include <charconv>
#include <cstdlib>

#include "engine/log/log.h"
#include "engine/scene/transform.h"
#include "engine/storage/storage.h"

namespace fs = std::filesystem;

// Widening 1.2f directly would give 1.2000000476837158; going through the shortest text gives 1.2.
LayoutJson layoutNumber(float value) {
    if (value == 0) value = 0;  // no "-0.0"
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text - 1, value).ptr;
    *end = '\0';
    // The double nearest that text prints as the text itself.
    return std::strtod(text, nullptr);
}

LayoutJson layoutPosition(const tavrin::Transform& marker) {
    const tavrin::Vector3 p = marker.position();
    return {{"x", layoutNumber(p.x)}, {"y", layoutNumber(p.y)}};
}

std::optional<fs::path> layoutFile(const fs::path& root, const std::string& folder,
                                   std::string_view name) {
    // Normalizing first brings any climb to the front: "a/../../b" becomes "../b", so one look at
    // the first part is enough. An empty folder means the root itself.
    const fs::path relative = fs::path(folder).lexically_normal();
    if (relative.is_absolute() || relative.has_root_name() ||
        (!relative.empty() && *relative.begin() == "..")) {
        layoutError("the layout folder \"" + folder + "\" is outside the project");
        return std::nullopt;
    }
    return root / relative / name;
}

bool writeLayoutFile(const fs::path& file, const std::string& text) {
    try {
        if (file.has_parent_path()) fs::create_directories(file.parent_path());
        tavrin::storage::writeAtomic(file.string(), text);
        return true;
    } catch (const std::exception& e) {
        layoutError("cannot write " + file.string() + ": " + e.what());
        return false;
    }
}

void layoutError(const std::string& message) {
    tavrin::log::message(tavrin::log::Kind::Error, message);
}

void layoutWarning(const std::string& message) {
    tavrin::log::message(tavrin::log::Kind::Warning, message);
}
