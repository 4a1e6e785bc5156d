// What the privacy panel asks of the community side: whether the online service is configured at
// all, and the player's request that the service remove their community data. The community
// service serves it; the panel looks it up through this interface and copes with its absence.
#pragma once

#include "engine/core/task.h"
#include "game/community/community_result.h"

namespace velmora {

class CommunityDataRequests {
public:
    static constexpr const char *SERVICE_NAME = "CommunityLevelService";

    virtual ~CommunityDataRequests() = default;

    virtual bool api_configured() const = 0;
    // Asks the service to remove the signed-in player's data; the server's answer names the
    // request under "reference", or the result's `error` says why it was not made.
    virtual engine::Task<CommunityResult> request_data_deletion() = 0;
};

}  // namespace velmora
