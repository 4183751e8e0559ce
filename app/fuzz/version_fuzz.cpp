// Fuzz target of the version parser that reads the published "Version.txt": any text either
// is a version, with one value not below zero that both forms of the parser agree on, or is
// refused by both forms.
#include <stdexcept>
#include <string>

#include "app/Utils.h"
#include "engine/testing/fuzz/fuzz.h"

namespace tavrin::fuzz::version {

bool fuzzOne(const std::uint8_t* data, std::size_t size) {
    const std::string text(asText(data, size));
    const std::optional<int> value = Utils::tryVersionToInt(text);
    try {
        const int strict = Utils::versionToInt(text);
        require(value && *value == strict, "the two forms disagree on \"" + text + "\"");
    } catch (const std::invalid_argument&) {
        require(!value, "only one form refused \"" + text + "\"");
    }
    if (value) require(*value >= 0, "\"" + text + "\" gave a negative version");
    return value.has_value();
}

}  // namespace tavrin::fuzz::version
