// The one vote a player may give a community level right after finishing it, as the results
// panel asks for it. The community service serves it; the panel looks it up through this
// interface and copes with its absence.
#pragma once

#include <string>

#include "engine/core/task.h"
#include "engine/io/json.h"
#include "game/community/community_result.h"

namespace velmora {

class CommunityVotes {
public:
    static constexpr const char *SERVICE_NAME = "CommunityLevelService";

    virtual ~CommunityVotes() = default;

    // What the panel may offer for `level_id`: "eligible" (the level was just finished and may be
    // voted on), "voted" (this installation has voted for it), "votes" (its count) and
    // "pending" (a vote request runs).
    virtual engine::Json completed_level_vote_state(const std::string &level_id) const = 0;
    // Sends the vote. Accepted when the answer is `ok` or `already_voted`; else its `error` says
    // why for the player.
    virtual engine::Task<CommunityResult> vote_for_level(std::string level_id) = 0;
};

}  // namespace velmora
