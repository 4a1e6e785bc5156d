// The records kept beside the library: publication states (which drafts are published or
// awaiting confirmation).
#include <cmath>

#include "engine/core/log.h"
#include "engine/io/file_system.h"
#include "engine/io/sha256.h"
#include "engine/io/unicode.h"
#include "engine/io/hex.h"
#include "game/community/community_level_service.h"
#include "game/community/creator_identity.h"
#include "game/level/velmora_level_definition.h"
#include "game/level/velmora_level_package.h"

namespace velmora {

// ---- publication states ------------------------------------------------------------------------

bool CommunityLevelService::is_level_published(const std::string &level_id) const {
    if (const LibraryEntry *stored = _library.find(level_id);
        stored && stored->source == LibraryEntry::SOURCE_PUBLISHED)
        return true;
    return _publication_records.is_published(level_id);
}

bool CommunityLevelService::is_publication_pending(const std::string &level_id) const {
    return _publication_records.is_pending(level_id);
}

}  // namespace velmora
