#pragma once
// UTF-8 text helpers.
#include <string_view>

namespace tavrin::text {

// The UTF-8 byte-order mark.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The text without a leading UTF-8 byte-order mark.
inline std::string_view withoutBom(std::string_view text) {
    return text.starts_with(kUtf8Bom) ? text.substr(kUtf8Bom.size()) : text;
}

}  // namespace tavrin::text
