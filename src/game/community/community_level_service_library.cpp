// The service's side of the local library: the calls the editor and the browser use, each
// answered by the library, and what the library asks of the rest of the service.
#include "game/community/community_level_service.h"

namespace velmora {

LocalLibrary::Host CommunityLevelService::_library_host() {
    return {.is_published = [this](const std::string &id) { return is_level_published(id); },
            .is_publication_pending =
                [this](const std::string &id) { return is_publication_pending(id); },
            .has_voted = [this](const std::string &id) { return _lists.has_voted(id); },
            .is_blocked = [this](const LibraryEntry &entry) { return _entry_is_blocked(entry); },
            .remove_prepared_scenes =
                [this](const engine::Json &level) { _hooks.remove_prepared_scenes(level); },
            .changed = [this] { library_changed.emit(); }};
}

std::optional<LibraryEntry> CommunityLevelService::library_entry(
    const std::string &level_id) const {
    if (const LibraryEntry *entry = _library.find(level_id)) return *entry;
    return std::nullopt;
}

CommunityResult CommunityLevelService::save_draft(const engine::Json &level_data,
                                                  const engine::Image *thumbnail) {
    return _library.save_draft(level_data, thumbnail);
}

engine::Json CommunityLevelService::load_draft(const std::string &level_id) {
    return _library.load_draft(level_id);
}

bool CommunityLevelService::can_duplicate_creation(const std::string &level_id) const {
    return _library.can_duplicate_creation(level_id);
}

CommunityResult CommunityLevelService::duplicate_creation(const std::string &level_id) {
    return _library.duplicate_creation(level_id);
}

std::vector<LibraryEntry> CommunityLevelService::list_drafts() const {
    return _library.list_drafts();
}

std::vector<LibraryEntry> CommunityLevelService::list_downloaded() const {
    return _library.list_downloaded();
}

bool CommunityLevelService::_entry_is_blocked(const LibraryEntry &entry) const {
    const std::string id = !entry.id.empty() ? entry.id : entry.level_id;
    if (_lists.is_hidden(id)) return true;
    const std::string creator = entry.creator_id.value_or("");
    return !creator.empty() && _lists.is_blocked(creator);
}

bool CommunityLevelService::delete_draft(const std::string &level_id) {
    return _library.delete_draft(level_id);
}

bool CommunityLevelService::delete_download(const std::string &level_id) {
    // The queue's jobs and the course side's downloads of the level go before its files do.
    if (!_forget_queued_downloads(level_id) || !_hooks.forget_downloads(level_id)) return false;
    return _library.delete_download(level_id);
}

}  // namespace velmora
