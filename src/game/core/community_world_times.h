// The community courses' world times as the rankings overlays ask for them: the top times of a
// level, the state of the player's own time on its way up, and a nudge to upload what waits.
// The community service serves it; the overlays look it up through this interface and cope with
// its absence.
#pragma once

#include <string>

#include "engine/core/signal.h"
#include "engine/core/task.h"
#include "engine/io/json.h"
#include "game/community/community_result.h"

namespace velmora {

class CommunityWorldTimes {
public:
    static constexpr const char *SERVICE_NAME = "CommunityLevelService";

    // An upload of the player's time for the level (its id) came back, accepted or not.
    engine::Signal<std::string, CommunityResult> world_time_submission_finished;
    // The state `get_world_time_sync_state` answers for the level (its id) changed.
    engine::Signal<std::string> world_time_sync_changed;

    virtual ~CommunityWorldTimes() = default;

    // The level's ten best times on the server, checked: the result's "rows" ({rank,
    // player_name, milliseconds}, empty on failure), its `error` and `retryable` say why not.
    virtual engine::Task<CommunityResult> get_top_times(std::string level_id) = 0;
    // Where the signed-in player's time for the level stands ("state", "stage", "message",
    // "milliseconds", "retryable" ...); an empty object when nothing is known.
    virtual engine::Json get_world_time_sync_state(const std::string &level_id) const = 0;
    // Lifts the retry wait of the signed-in player's times waiting on this device and sends them.
    virtual void sync_pending_times() = 0;
};

}  // namespace velmora
