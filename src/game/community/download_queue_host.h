// What the download queue asks of its owner: the service address and whether it may go online,
// where a stored copy of a level lies, the hand-off of a decoded level to the library, and what
// is on screen (decoding and preparation hold still or take smaller steps).
#pragma once

#include <string>

#include "engine/io/json.h"
#include "game/community/community_result.h"

namespace velmora {

// The folder under which the community side keeps its files, the queue's journal included.
inline constexpr const char *COMMUNITY_ROOT_DIR = "userdata://CommunityLevels";

class DownloadQueueHost {
public:
    virtual ~DownloadQueueHost() = default;

    // The configured service address, trimmed, without one trailing "/".
    virtual std::string api_base_url() const = 0;
    virtual bool api_configured() const = 0;
    virtual bool download_access_allowed() const = 0;
    // Where a stored copy of the level lies ({path, fingerprint}), or an empty record.
    virtual engine::Json cached_download_info(const std::string &level_id,
                                              const std::string &api) const = 0;
    // Takes a decoded level into the library; fails when the address changed meanwhile.
    virtual CommunityResult store_decoded_download(const engine::Json &entry,
                                                   const engine::Json &artifact,
                                                   const std::string &expected_api) = 0;
    // A covered scene change is under way.
    virtual bool download_preparation_should_pause() const = 0;
    // Gameplay or the editor is on screen.
    virtual bool download_preparation_is_interactive() const = 0;
};

}  // namespace velmora
