/*
 * Accepts a string as a SHA-256 hash only in the exact form that catalogs use.
 */
#include "engine/content/hash.h"

namespace tavrin::content {

bool isSha256Hex(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace tavrin::content
