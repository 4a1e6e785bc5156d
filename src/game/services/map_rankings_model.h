// What the world top-ten overlay shows, as data: the time text, the rows kept from a result, the
// bottom button after a load, the solo blocking reason, and the upload status box with its
// details text and copied record. No controls here, so every rule is tested without a window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/json.h"

namespace velmora::map_rankings {

inline constexpr const char *DEFAULT_ERROR =
    "World rankings could not be loaded. Check your connection and try again.";
inline constexpr const char *NO_TIMES_YET = "No times yet. Be the first to finish this map.";
inline constexpr const char *CONNECT_TO_COMPARE =
    "Connect Google Play Games to compare your times with players worldwide.";

// "%02d:%02d.%03d" below an hour, "%d:%02d:%02d.%03d" from one (hours not zero-filled).
std::string format_milliseconds(std::int64_t value);

struct Row {
    std::string rank;         // the number, or "—" when missing or not above 0
    std::string player_name;  // on one line
    std::string time;
};

// A load's result in the record form: "ok", "rows", "error", "retryable".
struct LoadOutcome {
    bool ok = false;
    bool retryable = true;
    std::string status;     // the status line
    std::vector<Row> rows;  // shown rows: the first ten entries with milliseconds above 0
};
LoadOutcome read_result(const engine::Json &result);

// What the solo board cannot show, first that holds; empty when none does.
struct SoloFacts {
    bool bridge = false;
    bool play_games_configured = false;
    bool privacy_present = false;
    bool restricted = false;
    bool restart_pending = false;
    bool leaderboards_present = false;
    bool signed_in = false;
    bool board_available = false;
};
std::string solo_blocked_reason(const SoloFacts &facts);

enum class BottomButton { Hidden, TryAgain, Refresh, Connect };
// A retryable solo failure while `blocked_reason` holds hides the button (the reason then
// replaces the error on the status line).
BottomButton bottom_button_after(bool community, const LoadOutcome &outcome,
                                 const std::string &blocked_reason, bool signed_in);

// The upload status box, from a `WorldTimeSyncState` record (empty: no box).
struct UploadStatus {
    bool shown = false;
    std::string text;  // translated
    bool retry = false;
    bool connect = false;
    std::string details;  // translated blocks
};
UploadStatus upload_status(const engine::Json &state, bool signed_in);
std::string upload_details(const engine::Json &state);
// The record "COPY DETAILS" puts on the clipboard: the level id, the build's version and the
// state's plain members, untranslated.
engine::Json copied_details(const engine::Json &state, const std::string &level_id,
                            const std::string &version);

// The error block of the details: control characters gone, trimmed, cut to 400 characters, and
// translated except for a trailing " (Google Play Games: <integer>)".
std::string translated_error(const std::string &error);

}  // namespace velmora::map_rankings
