#pragma once
// The stored script pack and its meta text ("game.dat" and "game.meta", UpdatePaths).
//
// The pair changes as one step: the new pack is complete on disk before anything changes;
// then the old meta is removed, the pack moved into place and the new meta written. A
// process killed at any point leaves the old pair, a pack without a meta (the next start
// downloads again) or the new pair, never a pack under another pack's meta.
#include <optional>
#include <string>

struct PackStore {
    // The stored meta text without its byte-order mark; none when no meta is stored.
    static std::optional<std::string> meta();
    // Whether the stored pack is the one `meta` names. A meta in the publisher's form, the
    // pack's MD5 digest, must match the stored pack's digest; another text names no digest.
    static bool packMatches(const std::string& meta);
    // Moves the complete pack file `newPack` (in UpdatePaths::root()) into place and stores
    // `meta` with it.
    static void replace(const std::string& newPack, const std::string& meta);
    // Removes what interrupted stores left: temporaries of atomic writes and a downloaded
    // pack that was never stored. A partial download stays, to be resumed.
    static void removeLeftovers();

    // Whether `meta` is an MD5 digest: 32 hexadecimal digits.
    static bool isDigest(const std::string& meta);
    // Whether the file's MD5 digest is the one `meta` spells (in either letter case).
    static bool fileHasDigest(const std::string& path, const std::string& meta);
};
