/*
 * Publishes the settings store to scripts as the class PlayerPrefs. Each static function asks
 * storage::settings() for the store anew instead of keeping a reference, so scripts follow a
 * change of data folder. The store holds only texts, and integers are converted on the way in and
 * out.
 */
#include "engine/storage/storage_script_api.h"

#include <charconv>
#include <cstdint>
#include <string>

#include "engine/script/binding.h"
#include "engine/storage/storage.h"

namespace tavrin::script {
namespace {

// The class the scripts see; every operation is class-level, on the current data folder's store.
struct PlayerPrefs {
    static bool HasKey(const std::string& key) { return storage::settings().hasKey(key); }
    // The fallback stands in for a missing key only; a stored empty text is returned as it is.
    static std::string GetString(const std::string& key, const std::string& fallback) {
        return storage::settings().getString(key, fallback);
    }
    // Each call rewrites the whole settings file and flushes it to disk, which makes it costly in
    // a loop that runs every frame.
    static void SetString(const std::string& key, const std::string& value) {
        storage::settings().setString(key, value);
    }
    // A stored text that is not a whole 32-bit number reads as the fallback.
    static std::int32_t GetInt(const std::string& key, std::int32_t fallback) {
        // A missing key reads as an empty text, which from_chars rejects, so it ends in the
        // fallback too.
        const std::string text = storage::settings().getString(key);
        std::int32_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // Parsing must succeed and use up the text: "12abc" stops early, "2147483648" is out of
        // range and " 5" starts with a space, so all three give the fallback. HasKey is still true
        // for such keys.
        return error == std::errc() && end == text.data() + text.size() && !text.empty() ? value
                                                                                         : fallback;
    }
    static void SetInt(const std::string& key, std::int32_t value) {
        // Stored as decimal text, so GetString on the same key returns "42" for 42.
        storage::settings().setString(key, std::to_string(value));
    }
    static void DeleteKey(const std::string& key) { storage::settings().deleteKey(key); }
};

}  // namespace

void registerStorageScriptApi(Registry& registry) {
    Class<PlayerPrefs>(registry, "PlayerPrefs")
        .doc("The settings store: texts and integers by key, kept across restarts")
        .staticFunction("HasKey", &PlayerPrefs::HasKey, args("key"),
                        doc("Whether a value is stored under the key"))
        .staticFunction("GetString", &PlayerPrefs::GetString, args("key", "defaultValue"),
                        defaults(std::string()), doc("The text under the key, or defaultValue"))
        .staticFunction("SetString", &PlayerPrefs::SetString, args("key", "value"),
                        doc("Stores the text under the key at once"))
        .staticFunction("GetInt", &PlayerPrefs::GetInt, args("key", "defaultValue"),
                        defaults(std::int32_t{0}),
                        doc("The integer under the key; defaultValue when none or not a number"))
        .staticFunction("SetInt", &PlayerPrefs::SetInt, args("key", "value"),
                        doc("Stores the integer under the key at once"))
        .staticFunction("DeleteKey", &PlayerPrefs::DeleteKey, args("key"),
                        doc("Forgets the value under the key"));
}

}  // namespace tavrin::script
