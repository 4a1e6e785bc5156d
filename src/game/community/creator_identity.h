// Who the creator is: the name written into levels (the Play Games player name when signed in,
// else a name typed on this device) and the verified Play Games identity that publishing, sessions
// and world times rely on. Static operations only, usable before any service exists.
#pragma once

#include <functional>
#include <string>

#include "engine/core/error.h"
#include "engine/io/json.h"

namespace velmora {

struct PlayGamesIdentity {
    bool ok = false;
    std::string provider = "play_games";
    std::string display_name;
    std::string player_id;
    std::string error;
};

class CreatorIdentity final {
public:
    static constexpr int MAX_NAME_LENGTH = 32;
    static constexpr const char *DEFAULT_NAME = "Player";
    static constexpr const char *FILE_NAME = "creator_identity.cfg";

    // Returns the native player snapshot: an object with "configured", "authenticated",
    // "display_name" and "player_id", or an empty object when it cannot report.
    using SnapshotProvider = std::function<engine::Json()>;

    static std::string display_name(const std::string &fallback_name = DEFAULT_NAME);
    static bool is_account_name_available();
    static bool requires_account_for_publication() { return true; }
    static PlayGamesIdentity publication_identity(const std::string &fallback_name = DEFAULT_NAME);
    static PlayGamesIdentity verified_account_identity();
    static std::string local_name();
    static engine::Error set_local_name(const std::string &value);
    // An empty provider removes the installed one.
    static void set_play_games_provider(SnapshotProvider snapshot_provider);

    // Line breaks and tabs become spaces, other controls go, white space is trimmed, and the
    // result is cut to MAX_NAME_LENGTH characters.
    static std::string _clean_name(const std::string &value);
};

}  // namespace velmora
