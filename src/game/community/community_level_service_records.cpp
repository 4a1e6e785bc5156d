// The records kept beside the library: publication states (which drafts are published or
// awaiting confirmation), and the address rule.
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/project_settings.h"
#include "engine/io/file_system.h"
#include "engine/io/sha256.h"
#include "engine/io/unicode.h"
#include "engine/io/hex.h"
#include "game/community/community_level_service.h"
#include "game/community/creator_identity.h"
#include "game/level/velmora_level_definition.h"
#include "game/level/velmora_level_package.h"

namespace velmora {
namespace {

std::string lower_ascii(std::string text) {
    for (char &c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

}  // namespace

// ---- publication states ------------------------------------------------------------------------

bool CommunityLevelService::is_level_published(const std::string &level_id) const {
    if (auto it = _library.find(level_id);
        it != _library.end() && it->second.source == LibraryEntry::SOURCE_PUBLISHED)
        return true;
    return _publication_records.is_published(level_id);
}

bool CommunityLevelService::is_publication_pending(const std::string &level_id) const {
    return _publication_records.is_pending(level_id);
}

// ---- address rule ------------------------------------------------------------------------------

bool CommunityLevelService::_transport_url_allowed(const std::string &url) {
    if (url.empty() || engine::trim_text(url) != url) return false;
    if (url.find_first_of("\\\r\n\t") != std::string::npos) return false;
    // Trimming covers only codes up to 32; other white space at the ends is refused too.
    if (std::isspace(static_cast<unsigned char>(url.front())) ||
        std::isspace(static_cast<unsigned char>(url.back())))
        return false;
    const std::size_t marker = url.find("://");
    if (marker == std::string::npos) return false;
    const std::string scheme = lower_ascii(url.substr(0, marker));
    if (scheme != "https" && scheme != "http") return false;
    std::string authority = url.substr(marker + 3);
    for (char stop : {'/', '?', '#'}) authority = authority.substr(0, authority.find(stop));
    authority = lower_ascii(authority);
    if (authority.empty() || authority.find_first_of("@ ") != std::string::npos) return false;
    if (scheme == "https") return true;
    if (!engine::ProjectSettings::is_debug_build()) return false;
    const std::string host = authority.substr(0, authority.find(':'));
    return host == "localhost" || host == "127.0.0.1" || authority == "[::1]" ||
           authority.rfind("[::1]:", 0) == 0;
}

bool CommunityLevelService::api_configured() const {
    return _transport_url_allowed(api_base_url());
}

}  // namespace velmora
