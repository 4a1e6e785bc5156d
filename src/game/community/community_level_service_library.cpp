// The local level library: saving, loading, copying, listing and deleting the levels the device
// holds, and the memo through which stored community levels are found without decoding them
// again.
#include <algorithm>

#include "engine/core/log.h"
#include "engine/io/file_system.h"
#include "engine/io/paths.h"
#include "engine/io/sha256.h"
#include "engine/io/translation_server.h"
#include "engine/io/safe_format.h"
#include "engine/io/unicode.h"
#include "game/community/community_level_service.h"
#include "game/community/creator_identity.h"
#include "game/level/velmora_level_definition.h"

namespace velmora {
namespace {

using Level = VelmoraLevelDefinition;

constexpr const char *LOCKED_ERROR =
    "This level is locked because it has already been submitted for publication.";
constexpr const char *DUPLICATE_REFUSED =
    "Only your own saved creations can be copied. Confirm any pending publication first.";
constexpr const char *DUPLICATE_FAILED = "This saved creation could not be copied.";

void sort_newest_first(std::vector<LibraryEntry> &entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
        return a.updated_at > b.updated_at;
    });
}

}  // namespace

LibraryEntry CommunityLevelService::_entry_from_level(const engine::Json &level,
                                                      const std::string &local_path,
                                                      const std::string &thumbnail_path,
                                                      const std::string &source) const {
    LibraryEntry entry;
    entry.id = engine::json_text(level, "level_id");
    entry.level_id = entry.id;
    entry.title = engine::json_text(level, "title");
    if (entry.title.empty()) entry.title = Level::DEFAULT_TITLE;
    entry.creator = engine::json_text(level, "creator");
    if (entry.creator.empty()) entry.creator = Level::DEFAULT_CREATOR;
    auto lives = level.find("lives");
    entry.lives = lives != level.end() && lives->is_number_integer() ? lives->get<std::int64_t>()
                                                                     : Level::DEFAULT_LIVES;
    if (auto it = _library.find(entry.id); it != _library.end()) {
        entry.votes = it->second.votes;
        entry.best_time = it->second.best_time;
    }
    entry.voted = _lists.has_voted(entry.id);
    entry.created_at = engine::json_text(level, "created_at");
    entry.updated_at = engine::json_text(level, "updated_at");
    entry.local_path = local_path;
    entry.thumbnail_path =
        !thumbnail_path.empty() && engine::file_exists(thumbnail_path) ? thumbnail_path : "";
    entry.source = source;
    entry.cached = true;
    entry.owned = source == LibraryEntry::SOURCE_DRAFT || source == LibraryEntry::SOURCE_PUBLISHED;
    auto tested = level.find("test_passed");
    entry.test_passed = tested != level.end() && tested->is_boolean() && tested->get<bool>();
    auto objects = level.find("objects");
    entry.object_count = objects != level.end() && objects->is_array()
                             ? static_cast<std::int64_t>(objects->size())
                             : 0;
    return entry;
}

std::string CommunityLevelService::_creator_for(const engine::Json &level) const {
    std::string given = engine::json_text(level, "creator");
    return CreatorIdentity::display_name(given.empty() ? Level::DEFAULT_CREATOR : given);
}

std::optional<LibraryEntry> CommunityLevelService::library_entry(
    const std::string &level_id) const {
    auto it = _library.find(level_id);
    if (it == _library.end()) return std::nullopt;
    return it->second;
}

CommunityResult CommunityLevelService::save_draft(const engine::Json &level_data,
                                                  const engine::Image *thumbnail) {
    engine::Json level = Level::sanitize_for_storage(level_data);
    level["creator"] = _creator_for(level);
    std::string id = engine::json_text(level, "level_id");
    if (id.empty()) {
        id = CommunityStorage::new_identifier("draft");
        level["level_id"] = id;
    }
    if (is_level_published(id) || is_publication_pending(id))
        return CommunityResult::failure(engine::tr(LOCKED_ERROR));

    const std::string level_path = _draft_path(id);
    const std::string cover_path = _thumbnail_path(id);
    std::string cover_bytes;
    if (thumbnail && !thumbnail->empty()) {
        engine::Image cover = *thumbnail;
        if (cover.width() > COVER_WIDTH || cover.height() > COVER_HEIGHT)
            cover = cover.resized(COVER_WIDTH, COVER_HEIGHT);
        cover_bytes = cover.encode_jpeg(COVER_JPEG_QUALITY);
    }
    LibraryEntry entry = _entry_from_level(level, level_path, cover_path, LibraryEntry::SOURCE_DRAFT);
    if (!cover_bytes.empty()) entry.thumbnail_path = cover_path;

    CommunityResult commit =
        _commit_local_level(level, entry, cover_bytes.empty() ? nullptr : &cover_bytes);
    if (!commit.ok) return commit;
    return CommunityResult::success().with("level", level).with("entry", entry.to_json());
}

engine::Json CommunityLevelService::load_draft(const std::string &level_id) {
    auto it = _library.find(level_id);
    const std::string path =
        it != _library.end() ? _own_level_path(level_id, it->second) : _draft_path(level_id);
    return path.empty() ? engine::Json::object() : _load_level_file(path);
}

bool CommunityLevelService::can_duplicate_creation(const std::string &level_id) const {
    auto it = _library.find(level_id);
    if (it == _library.end()) return false;
    const LibraryEntry &entry = it->second;
    const bool draft = entry.source == LibraryEntry::SOURCE_DRAFT;
    if (!(draft || entry.source == LibraryEntry::SOURCE_PUBLISHED) || !entry.owned) return false;
    if (is_publication_pending(level_id)) return false;
    if (entry.source_draft_id && is_publication_pending(*entry.source_draft_id)) return false;
    return !draft || !is_level_published(level_id);
}

CommunityResult CommunityLevelService::duplicate_creation(const std::string &level_id) {
    if (!can_duplicate_creation(level_id))
        return CommunityResult::failure(engine::tr(DUPLICATE_REFUSED));
    const engine::Json original = load_draft(level_id);
    if (original.empty() || !Level::validate_for_test(original).valid)
        return CommunityResult::failure(engine::tr(DUPLICATE_FAILED));

    engine::Json copy = original;
    const std::string new_id = CommunityStorage::new_identifier("draft");
    std::string title = engine::json_text(original, "title");
    if (title.empty()) title = Level::DEFAULT_TITLE;
    const std::string now = Level::utc_now();
    copy["level_id"] = new_id;
    copy["title"] = engine::utf8_cut(
        engine::safe_format(engine::tr("Copy of %s"), {title}), Level::MAX_TITLE_LENGTH);
    copy["creator"] = _creator_for(original);
    copy["created_at"] = now;
    copy["updated_at"] = now;
    copy["test_passed"] = false;
    copy["rights"] = engine::Json::object();
    copy = Level::sanitize_for_storage(copy);
    // The cleaning stamps the change time; the copy's two dates stay equal.
    copy["updated_at"] = copy["created_at"];

    const std::string original_cover = _own_cover_path(level_id, _library[level_id]);
    const CoverCheckResult cover = Level::validate_publication_cover(
        original, original_cover.empty() ? "" : engine::globalize_path(original_cover));
    const bool with_cover = cover.valid && !cover.bytes.empty();
    if (!with_cover) copy["thumbnail_hash"] = "";

    const std::string cover_path = _thumbnail_path(new_id);
    LibraryEntry entry =
        _entry_from_level(copy, _draft_path(new_id), cover_path, LibraryEntry::SOURCE_DRAFT);
    if (with_cover) entry.thumbnail_path = cover_path;
    CommunityResult commit = _commit_local_level(copy, entry, with_cover ? &cover.bytes : nullptr);
    if (!commit.ok) return commit;
    return CommunityResult::success()
        .with("level", copy)
        .with("entry", entry.to_json())
        .with("cover_copied", with_cover);
}

std::vector<LibraryEntry> CommunityLevelService::list_drafts() const {
    std::vector<LibraryEntry> out;
    for (const auto &[id, stored] : _library) {
        LibraryEntry entry = stored;
        if (entry.source == LibraryEntry::SOURCE_DRAFT) {
            if (is_level_published(id)) continue;
            const bool pending = is_publication_pending(id);
            entry.publication_pending = pending;
            entry.immutable = pending;
        } else if (entry.source == LibraryEntry::SOURCE_PUBLISHED) {
            if (is_publication_pending(entry.source_draft_id.value_or(""))) continue;
            entry.published = true;
            entry.immutable = true;
        } else {
            continue;
        }
        out.push_back(std::move(entry));
    }
    sort_newest_first(out);
    return out;
}

std::vector<LibraryEntry> CommunityLevelService::list_downloaded() const {
    std::vector<LibraryEntry> out;
    for (const auto &[id, stored] : _library) {
        if (stored.source != LibraryEntry::SOURCE_DOWNLOADED) continue;
        if (stored.origin.value_or("") == "file" || _entry_is_blocked(stored)) continue;
        if (!engine::file_exists(stored.local_path)) continue;
        LibraryEntry entry = stored;
        entry.cached = true;
        out.push_back(std::move(entry));
    }
    sort_newest_first(out);
    return out;
}

bool CommunityLevelService::_entry_is_blocked(const LibraryEntry &entry) const {
    const std::string id = !entry.id.empty() ? entry.id : entry.level_id;
    if (_lists.is_hidden(id)) return true;
    const std::string creator = entry.creator_id.value_or("");
    return !creator.empty() && _lists.is_blocked(creator);
}

bool CommunityLevelService::delete_draft(const std::string &level_id) {
    if (is_level_published(level_id) || is_publication_pending(level_id)) return false;
    return _delete_local_entry(level_id, {LibraryEntry::SOURCE_DRAFT});
}

bool CommunityLevelService::delete_download(const std::string &level_id) {
    if (!_forget_queued_downloads(level_id) || !_hooks.forget_downloads(level_id)) return false;
    return _delete_local_entry(level_id, {LibraryEntry::SOURCE_DOWNLOADED});
}

bool CommunityLevelService::_delete_local_entry(const std::string &level_id,
                                                const std::vector<std::string> &sources) {
    auto it = _library.find(level_id);
    if (level_id.empty() || it == _library.end()) return false;
    const LibraryEntry entry = it->second;
    if (std::find(sources.begin(), sources.end(), entry.source) == sources.end()) return false;

    const std::string level_path = _own_level_path(level_id, entry);
    const std::string cover_path = _own_cover_path(level_id, entry);
    if (level_path.empty() || cover_path.empty()) return false;

    const engine::Json decoded = _load_level_file(level_path);
    std::vector<std::pair<std::string, std::string>> backups;
    for (const std::string &path : {cover_path, level_path}) {
        if (!engine::file_exists(path)) continue;
        engine::FileReadResult file = engine::read_file(path);
        if (file.error != engine::OK) return false;
        backups.emplace_back(path, std::move(file.bytes));
    }
    for (const std::string &path : {cover_path, level_path}) {
        if (_storage.delete_file_if_present(path) != engine::OK) {
            _restore_deleted_draft_files(backups);
            return false;
        }
    }
    _library.erase(level_id);
    if (_save_library() != engine::OK) {
        _library[level_id] = entry;
        _restore_deleted_draft_files(backups);
        return false;
    }
    _memo.erase(level_path);
    if (!decoded.empty()) _hooks.remove_prepared_scenes(decoded);
    library_changed.emit();
    return true;
}

engine::Json CommunityLevelService::_load_cached_level(const std::string &level_id) {
    if (auto it = _library.find(level_id); it != _library.end()) {
        const LibraryEntry &entry = it->second;
        if ((entry.source != LibraryEntry::SOURCE_PUBLISHED &&
             entry.source != LibraryEntry::SOURCE_DOWNLOADED) ||
            entry.origin.value_or("") == "file")
            return engine::Json::object();
        engine::Json level = _read_cached_definition(_own_level_path(level_id, entry));
        if (!level.empty()) return level;
    }
    const std::string safe = CommunityStorage::safe_file_component(level_id);
    for (const char *folder : {PUBLISHED_DIR, DOWNLOADED_DIR}) {
        for (const char *extension : {".velmora", ".Velmora"}) {
            engine::Json level = _read_cached_definition(
                _storage.path(std::string(folder) + "/" + safe + extension));
            if (!level.empty()) return level;
        }
    }
    return engine::Json::object();
}

bool CommunityLevelService::_has_cached_level(const std::string &level_id) {
    return !_load_cached_level(level_id).empty();
}

engine::Json CommunityLevelService::_load_level_file(const std::string &path) {
    const std::string file = engine::globalize_path(path);
    return file.empty() ? engine::Json::object() : Level::load_file(file);
}

engine::Json CommunityLevelService::_read_cached_definition(const std::string &path) {
    if (path.empty() || !engine::file_exists(path)) return engine::Json::object();
    const std::int64_t modified = engine::file_modified_time(path).value_or(0);
    std::optional<std::int64_t> length = engine::file_length(path);
    std::optional<std::string> digest = engine::sha256_file_hex(path);
    if (!length || !digest) return engine::Json::object();
    if (auto it = _memo.find(path); it != _memo.end() && it->second.modified == modified &&
                                    it->second.length == *length && it->second.digest == *digest)
        return it->second.level;
    engine::Json level = _load_level_file(path);
    if (!level.empty()) _memo[path] = MemoEntry{modified, *length, *digest, level};
    return level;
}

}  // namespace velmora
