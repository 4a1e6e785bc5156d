// What the world-time uploader asks of its owner: the service address and whether the game may go
// online, the verified account and its sign-in context, the protected requests, and the library's
// record of a played course.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/task.h"
#include "engine/io/json.h"
#include "game/community/community_result.h"
#include "game/community/creator_identity.h"
#include "game/community/library_entry.h"

namespace velmora {

class WorldTimeUploadHost {
public:
    virtual ~WorldTimeUploadHost() = default;

    // The configured service address, trimmed, without one trailing "/".
    virtual std::string api_base_url() const = 0;
    virtual bool api_configured() const = 0;
    // Whether an address may be reached at all (a journal entry names the one it is for).
    virtual bool world_time_address_allowed(const std::string &url) const = 0;
    // Whether the privacy settings let the game go online, and the failure to give when not.
    virtual bool world_time_access_allowed() const = 0;
    virtual CommunityResult world_time_access_error() const = 0;
    // The verified account the times belong to; not ok while no one is signed in.
    virtual PlayGamesIdentity world_time_account() const = 0;
    // Counts the account, privacy and address changes; an upload keeps the one it began with.
    virtual std::uint64_t world_time_auth_epoch() const = 0;
    // The back-off of a refused sign-in in this context, or {} when a sign-in may be tried.
    virtual engine::Json world_time_sign_in_backoff(const std::string &base, std::uint64_t epoch,
                                                    const std::string &player_id) const = 0;
    // The back-off of the current account's sign-in, or {}.
    virtual engine::Json authentication_retry_state() const = 0;
    // Waits out an identity refresh; true while the context is still the one given.
    virtual engine::Task<bool> world_time_context_matches(std::string base, std::uint64_t epoch,
                                                          std::string player_id) = 0;
    // A request to the service, signed in as `expected_player_id` where the endpoint needs it.
    virtual engine::Task<CommunityResult> world_time_request(std::string method,
                                                             std::string endpoint,
                                                             engine::Json payload,
                                                             std::string expected_player_id) = 0;
    // The library's entry of a level, if it has one.
    virtual std::optional<LibraryEntry> world_time_course(const std::string &level_id) const = 0;
};

}  // namespace velmora
