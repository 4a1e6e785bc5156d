/*
 * Keeps drafts, published copies and downloads as files on the device, with an index of them in
 * `_entries`. load() fills that index and has to run before lookups can find stored levels.
 * save_draft and duplicate_creation build an entry with entry_from_level and pass it to
 * commit_level, which writes level, cover and index as one group or hands a staged download to
 * commit_staged_download_level. Commits and deletions undo their steps when one fails, and call
 * _changed() only once the index is saved. Reads go through own_level_path, or through two caches
 * keyed by path that compare the file's digest before they answer.
 */
#include "game/community/local_library.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/io/atomic_file_group.h"
#include "engine/io/atomic_write.h"
#include "engine/io/file_system.h"
#include "engine/io/paths.h"
#include "engine/io/safe_format.h"
#include "engine/io/sha256.h"
#include "engine/io/translation_server.h"
#include "engine/io/unicode.h"
#include "engine/render/texture.h"
#include "game/community/creator_identity.h"
#include "game/level/velmora_level_definition.h"

namespace velmora {
namespace {

using Level = VelmoraLevelDefinition;

constexpr const char *COMMIT_READ_ERROR = "The previous saved level could not be read.";
constexpr const char *COMMIT_WRITE_ERROR = "The level or cover could not be saved on this device.";
constexpr const char *COMMIT_INDEX_ERROR =
    "The level library could not be saved. Your previous files were kept.";
constexpr const char *FILE_NAME_TAKEN =
    "This level could not be saved: another saved level already uses its file name.";
constexpr const char *LOCKED_ERROR =
    "This level is locked because it has already been submitted for publication.";
constexpr const char *DUPLICATE_REFUSED =
    "Only your own saved creations can be copied. Confirm any pending publication first.";
constexpr const char *DUPLICATE_FAILED = "This saved creation could not be copied.";

// Compares the dates as text, so newest first holds only while all entries write updated_at in one
// format that sorts by time. Entries with equal dates keep the id order of the map they were
// collected from.
void sort_newest_first(std::vector<LibraryEntry> &entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto &a, const auto &b) { return a.updated_at > b.updated_at; });
}

// An empty or missing creator is replaced by the default before display_name sees it, so both
// cases end up with the same name.
std::string creator_for(const engine::Json &level) {
    std::string given = engine::json_text(level, "creator");
    return CreatorIdentity::display_name(given.empty() ? Level::DEFAULT_CREATOR : given);
}

}  // namespace

// `changed`, `has_voted` and `remove_prepared_scenes` are tested before use and may be left unset.
// `is_published`, `is_publication_pending` and `is_blocked` are called directly, so the host has
// to supply them.
LocalLibrary::LocalLibrary(const CommunityStorage &storage, Host host)
    : _storage(storage), _host(std::move(host)) {}

LocalLibrary::~LocalLibrary() = default;

void LocalLibrary::_changed() const {
    if (_host.changed) _host.changed();
}

// ---- the index ---------------------------------------------------------------------------------

void LocalLibrary::load() {
    for (const char *folder : {"", DRAFTS_DIR, PUBLISHED_DIR, DOWNLOADED_DIR, THUMBNAILS_DIR})
        engine::make_folder(_storage.path(folder));
    // A commit of level, cover and index that a crash cut short is put back first, so the index
    // read below belongs to the files beside it.
    engine::AtomicFileGroup::recover(_storage.path(COMMIT_JOURNAL_PATH));
    // Emptied first, so a repeated load drops entries that are no longer in the file. Pointers
    // handed out by find() or edit() before this are invalid afterwards.
    _entries.clear();
    const engine::Json stored = _storage.load_store(INDEX_PATH, true);
    for (const auto &[id, value] : stored.items()) {
        // The key in the index decides under which id an entry is found, not the `id` member
        // inside it. A value that is not an object is skipped without stopping the rest.
        if (value.is_object()) _entries[id] = LibraryEntry::from_json(value);
    }
}

const LibraryEntry *LocalLibrary::find(const std::string &level_id) const {
    auto it = _entries.find(level_id);
    return it != _entries.end() ? &it->second : nullptr;
}

// Changes made through the pointer exist only in memory until save_index() or a later commit
// writes the whole index. Don't keep the pointer across load(), commit_level() or a deletion:
// these can free the element it points to.
LibraryEntry *LocalLibrary::edit(const std::string &level_id) {
    auto it = _entries.find(level_id);
    return it != _entries.end() ? &it->second : nullptr;
}

// Rewrites the complete index from `_entries`, so the map must already hold the wanted state.
// Callers that changed the map roll it back themselves on an error.
engine::Error LocalLibrary::save_index() {
    engine::Json index = engine::Json::object();
    for (const auto &[id, entry] : _entries) index[id] = entry.to_json();
    return _storage.save_json_file(_storage.path(INDEX_PATH), index);
}

// ---- the player's own levels -------------------------------------------------------------------

LibraryEntry LocalLibrary::entry_from_level(const engine::Json &level,
                                            const std::string &local_path,
                                            const std::string &thumbnail_path,
                                            const std::string &source) const {
    // Reads the id from the level itself, so the level must have its level_id before this is
    // called.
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
    // Votes and best time are not taken from the level data. They are carried over from the stored
    // entry, or saving a level again would reset them to 0 and -1.
    if (const LibraryEntry *stored = find(entry.id)) {
        entry.votes = stored->votes;
        entry.best_time = stored->best_time;
    }
    entry.voted = _host.has_voted && _host.has_voted(entry.id);
    entry.created_at = engine::json_text(level, "created_at");
    entry.updated_at = engine::json_text(level, "updated_at");
    entry.local_path = local_path;
    // The cover path is kept only if the file exists now. A caller that is about to write the
    // first cover has to set the path again afterwards, as save_draft and duplicate_creation do.
    entry.thumbnail_path =
        !thumbnail_path.empty() && engine::file_exists(thumbnail_path) ? thumbnail_path : "";
    entry.source = source;
    entry.cached = true;
    entry.owned = source == LibraryEntry::SOURCE_DRAFT || source == LibraryEntry::SOURCE_PUBLISHED;
    auto tested = level.find("test_passed");
    // A missing or non-boolean member counts as not tested.
    entry.test_passed = tested != level.end() && tested->is_boolean() && tested->get<bool>();
    auto objects = level.find("objects");
    entry.object_count = objects != level.end() && objects->is_array()
                             ? static_cast<std::int64_t>(objects->size())
                             : 0;
    return entry;
}

CommunityResult LocalLibrary::save_draft(const engine::Json &level_data,
                                         const engine::Image *thumbnail) {
    engine::Json level = Level::sanitize_for_storage(level_data);
    level["creator"] = creator_for(level);
    std::string id = engine::json_text(level, "level_id");
    // A level without an id is a new draft. The id is also written into the level, because
    // entry_from_level reads it there and the caller gets it back in the result.
    if (id.empty()) {
        id = CommunityStorage::new_identifier("draft");
        level["level_id"] = id;
    }
    // Checked before anything is written, so a refused save leaves the stored draft and its cover
    // as they were.
    if (_host.is_published(id) || _host.is_publication_pending(id))
        return CommunityResult::failure(engine::tr(LOCKED_ERROR));

    const std::string level_path = draft_path(id);
    const std::string cover_path = thumbnail_path(id);
    std::string cover_bytes;
    if (thumbnail && !thumbnail->empty()) {
        engine::Image cover = *thumbnail;
        // One side over the limit is enough to resize; a cover within both limits keeps its size.
        if (cover.width() > COVER_WIDTH || cover.height() > COVER_HEIGHT)
            cover = cover.resized(COVER_WIDTH, COVER_HEIGHT);
        cover_bytes = cover.encode_jpeg(COVER_JPEG_QUALITY);
    }
    LibraryEntry entry =
        entry_from_level(level, level_path, cover_path, LibraryEntry::SOURCE_DRAFT);
    // entry_from_level dropped the path if no cover file existed yet. Without this line the first
    // cover would be written to an empty path, since commit_level takes the target from the entry.
    if (!cover_bytes.empty()) entry.thumbnail_path = cover_path;

    CommunityResult commit =
        commit_level(level, entry, cover_bytes.empty() ? nullptr : &cover_bytes);
    // With no new cover, commit_level gets a null pointer and leaves an existing cover file alone,
    // and the entry still points to it.
    if (!commit.ok) return commit;
    return CommunityResult::success().with("level", level).with("entry", entry.to_json());
}

engine::Json LocalLibrary::load_draft(const std::string &level_id) const {
    const LibraryEntry *entry = find(level_id);
    // A draft file without an index entry can still be loaded by its id. An indexed entry whose
    // path is not one of its own gives an empty path, and so an empty object.
    const std::string path = entry ? own_level_path(level_id, *entry) : draft_path(level_id);
    return path.empty() ? engine::Json::object() : load_level_file(path);
}

// Refuses a published copy while its source draft is pending, not only when its own id is. A draft
// already published is refused too, while its published copy may pass; list_drafts hides such a
// draft in the same way.
bool LocalLibrary::can_duplicate_creation(const std::string &level_id) const {
    const LibraryEntry *entry = find(level_id);
    if (!entry) return false;
    const bool draft = entry->source == LibraryEntry::SOURCE_DRAFT;
    if (!(draft || entry->source == LibraryEntry::SOURCE_PUBLISHED) || !entry->owned) return false;
    if (_host.is_publication_pending(level_id)) return false;
    if (entry->source_draft_id && _host.is_publication_pending(*entry->source_draft_id))
        return false;
    return !draft || !_host.is_published(level_id);
}

CommunityResult LocalLibrary::duplicate_creation(const std::string &level_id) {
    if (!can_duplicate_creation(level_id))
        return CommunityResult::failure(engine::tr(DUPLICATE_REFUSED));
    const engine::Json original = load_draft(level_id);
    // The original has to pass the test validation, so a damaged or incomplete level is not
    // multiplied.
    if (original.empty() || !Level::validate_for_test(original).valid)
        return CommunityResult::failure(engine::tr(DUPLICATE_FAILED));

    engine::Json copy = original;
    const std::string new_id = CommunityStorage::new_identifier("draft");
    std::string title = engine::json_text(original, "title");
    if (title.empty()) title = Level::DEFAULT_TITLE;
    const std::string now = Level::utc_now();
    copy["level_id"] = new_id;
    // The prefix makes the title longer, so it is cut back to the limit after formatting. The cut
    // is made on the translated text, whose prefix may differ in length.
    copy["title"] = engine::utf8_cut(engine::safe_format(engine::tr("Copy of %s"), {title}),
                                     Level::MAX_TITLE_LENGTH);
    copy["creator"] = creator_for(original);
    copy["created_at"] = now;
    copy["updated_at"] = now;
    // The copy starts untested and with empty rights, whatever the original had; neither result
    // carries over to the new id.
    copy["test_passed"] = false;
    copy["rights"] = engine::Json::object();
    copy = Level::sanitize_for_storage(copy);
    // The cleaning stamps the change time; the copy's two dates stay equal.
    copy["updated_at"] = copy["created_at"];

    // The dereference relies on can_duplicate_creation() having found the entry above, with
    // nothing removing it since. A cover path that is not the entry's own comes back empty and
    // goes to the check as an empty path.
    const std::string original_cover = own_cover_path(level_id, *find(level_id));
    const CoverCheckResult cover = Level::validate_publication_cover(
        original, original_cover.empty() ? "" : engine::globalize_path(original_cover));
    const bool with_cover = cover.valid && !cover.bytes.empty();
    // Without a usable cover the copy is still made, but the hash is cleared so that the level
    // does not name a cover it lacks. The `cover_copied` member tells the caller which case it
    // was.
    if (!with_cover) copy["thumbnail_hash"] = "";

    const std::string cover_path = thumbnail_path(new_id);
    LibraryEntry entry =
        entry_from_level(copy, draft_path(new_id), cover_path, LibraryEntry::SOURCE_DRAFT);
    if (with_cover) entry.thumbnail_path = cover_path;
    CommunityResult commit = commit_level(copy, entry, with_cover ? &cover.bytes : nullptr);
    if (!commit.ok) return commit;
    return CommunityResult::success()
        .with("level", copy)
        .with("entry", entry.to_json())
        .with("cover_copied", with_cover);
}

// Shows one entry per creation as it moves through publication. With a draft d and its published
// copy p, d is listed as immutable while d is pending and p is hidden; once d is published and no
// longer pending, d is hidden and p is listed. The flags are set on copies, so `_entries` stays
// untouched.
std::vector<LibraryEntry> LocalLibrary::list_drafts() const {
    std::vector<LibraryEntry> out;
    for (const auto &[id, stored] : _entries) {
        LibraryEntry entry = stored;
        if (entry.source == LibraryEntry::SOURCE_DRAFT) {
            if (_host.is_published(id)) continue;
            const bool pending = _host.is_publication_pending(id);
            entry.publication_pending = pending;
            entry.immutable = pending;
        } else if (entry.source == LibraryEntry::SOURCE_PUBLISHED) {
            if (_host.is_publication_pending(entry.source_draft_id.value_or(""))) continue;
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

std::vector<LibraryEntry> LocalLibrary::list_downloaded() const {
    std::vector<LibraryEntry> out;
    for (const auto &[id, stored] : _entries) {
        if (stored.source != LibraryEntry::SOURCE_DOWNLOADED) continue;
        // Levels with origin "file" are left out here, just as load_cached_level refuses them.
        if (stored.origin.value_or("") == "file" || _host.is_blocked(stored)) continue;
        // An entry whose file has gone is only hidden; it stays in the index.
        if (!engine::file_exists(stored.local_path)) continue;
        LibraryEntry entry = stored;
        entry.cached = true;
        out.push_back(std::move(entry));
    }
    sort_newest_first(out);
    return out;
}

bool LocalLibrary::delete_draft(const std::string &level_id) {
    if (_host.is_published(level_id) || _host.is_publication_pending(level_id)) return false;
    return _delete_entry(level_id, LibraryEntry::SOURCE_DRAFT);
}

bool LocalLibrary::delete_download(const std::string &level_id) {
    return _delete_entry(level_id, LibraryEntry::SOURCE_DOWNLOADED);
}

bool LocalLibrary::_delete_entry(const std::string &level_id, const std::string &source) {
    auto it = _entries.find(level_id);
    if (level_id.empty() || it == _entries.end()) return false;
    // A copy, because erasing the element below would leave a reference dangling while the
    // rollback still needs the entry.
    const LibraryEntry entry = it->second;
    if (entry.source != source) return false;

    const std::string level_path = own_level_path(level_id, entry);
    const std::string cover_path = own_cover_path(level_id, entry);
    // An empty path means the index names a file outside this entry's own names. Nothing is
    // deleted then, so an edited index cannot make this remove some other file.
    if (level_path.empty() || cover_path.empty()) return false;

    // Read before the files go, because remove_prepared_scenes needs the level's content after the
    // deletion.
    const engine::Json decoded = load_level_file(level_path);
    std::vector<std::pair<std::string, std::string>> backups;
    // Both files are held in memory before the first one is deleted. One that exists but cannot be
    // read ends the deletion here, with nothing changed yet.
    for (const std::string &path : {cover_path, level_path}) {
        if (!engine::file_exists(path)) continue;
        engine::FileReadResult file = engine::read_file(path);
        if (file.error != engine::OK) return false;
        backups.emplace_back(path, std::move(file.bytes));
    }
    // If the second deletion fails, the first file is written back from its backup, and the index
    // has not been touched.
    for (const std::string &path : {cover_path, level_path}) {
        if (_storage.delete_file_if_present(path) != engine::OK) {
            _restore_deleted_files(backups);
            return false;
        }
    }
    // The index is saved after the files are gone. If that fails, the entry returns to the map and
    // the files are restored, so memory, index and files agree again.
    _entries.erase(level_id);
    if (save_index() != engine::OK) {
        _entries[level_id] = entry;
        _restore_deleted_files(backups);
        return false;
    }
    _memo.erase(level_path);
    if (!decoded.empty() && _host.remove_prepared_scenes) _host.remove_prepared_scenes(decoded);
    _changed();
    return true;
}

void LocalLibrary::_restore_deleted_files(
    const std::vector<std::pair<std::string, std::string>> &backups) {
    for (const auto &[path, bytes] : backups) {
        // A file that still exists was never deleted, for example the one whose deletion failed,
        // so it is not written again.
        if (engine::file_exists(path)) continue;
        // Written through the atomic path too: a crash during the restore must not leave a torn
        // file where the player's level was.
        bool opened = false;
        const engine::Error error =
            engine::atomic_write(path, bytes, CommunityStorage::write_temp_path(path), &opened);
        if (error == engine::OK) continue;
        if (!opened)
            engine::log_error(engine::tr("Unable to restore draft file %s").c_str(), path);
        else
            engine::log_error(engine::tr("Unable to restore draft file %s: %s").c_str(), path,
                              engine::error_name(error));
    }
}

// ---- commits -----------------------------------------------------------------------------------

CommunityResult LocalLibrary::commit_level(const engine::Json &level, const LibraryEntry &entry,
                                           const std::string *cover_bytes,
                                           const std::string &staged_level_path) {
    // Ids that differ only in what a file name cannot hold would share one set of files, and
    // the second save would overwrite the first.
    const std::string stem = CommunityStorage::safe_file_component(entry.id);
    // If two ids reduce to the same file name, the one saved first keeps it and the other is
    // refused. Saving the same id again is no clash.
    for (const auto &[id, item] : _entries)
        if (id != entry.id && CommunityStorage::safe_file_component(id) == stem)
            return CommunityResult::failure(engine::tr(FILE_NAME_TAKEN));
    if (!staged_level_path.empty()) return commit_staged_download_level(entry, staged_level_path);

    // Level, cover and index go through one journalled group: a failure at any step, or a crash
    // between the writes, leaves all three as they were.
    const std::string level_text = Level::encode(level);
    // The change is made on a copy of the map, so a failed commit leaves `_entries` as it was with
    // nothing to roll back.
    std::map<std::string, LibraryEntry> next_entries = _entries;
    next_entries[entry.id] = entry;
    engine::Json index = engine::Json::object();
    for (const auto &[id, item] : next_entries) index[id] = item.to_json();

    engine::AtomicFileGroup group(_storage.path(COMMIT_JOURNAL_PATH),
                                  &CommunityStorage::write_temp_path);
    // The index must be added last, since the error handling below recognises it by its position.
    // With a cover the group has 3 files and the index is number 2; without one it has 2 files and
    // the index is number 1.
    group.add(entry.local_path, level_text);
    if (cover_bytes) group.add(entry.thumbnail_path, *cover_bytes);
    const std::string index_path = _storage.path(INDEX_PATH);
    group.add(index_path, engine::canonical_json(index, engine::JsonForm::Tabs));
    const engine::Error error = group.commit();
    if (error != engine::OK) {
        if (error == engine::ERR_FILE_CANT_READ) return CommunityResult::failure(COMMIT_READ_ERROR);
        for (const std::string &path : group.unrestored()) {
            engine::log_error(engine::tr("Unable to restore the previous saved level: %s").c_str(),
                              path);
        }
        const bool index_failed = group.failed_index() == group.size() - 1;
        if (index_failed) {
            engine::log_error(engine::tr("Unable to write %s: %s").c_str(), index_path,
                              engine::error_name(error));
        }
        return CommunityResult::failure(index_failed ? COMMIT_INDEX_ERROR : COMMIT_WRITE_ERROR);
    }
    // This frees the old elements, so `entry` must not be a reference into `_entries`: it is still
    // used on the next line. The callers here pass a local entry.
    _entries = std::move(next_entries);
    // Dropped before _changed(), so a listener that reads the level at once gets the new content.
    _memo.erase(entry.local_path);
    _changed();
    return CommunityResult::success();
}

// Moves the staged file into place instead of writing it anew, with the old level kept under a
// backup name until the index is saved. The level data and cover bytes given to commit_level play
// no part here.
CommunityResult LocalLibrary::commit_staged_download_level(const LibraryEntry &entry,
                                                           const std::string &staged_path) {
    const std::string level_path = entry.local_path;
    const std::string backup_path = level_path + ".download-backup";

    // A backup found at the start comes from a commit that did not finish. If the level is
    // missing, the backup is the only copy and is put back; if the level is there, the backup is
    // stale and would be in the way of the next rename.
    if (engine::file_exists(backup_path)) {
        if (!engine::file_exists(level_path)) {
            if (engine::rename_file(backup_path, level_path) != engine::OK)
                return CommunityResult::failure(COMMIT_READ_ERROR);
        } else {
            engine::remove_file(backup_path);
        }
    }
    // False for a first download. The rollbacks below then have nothing to put back.
    const bool moved_aside = engine::file_exists(level_path);
    if (moved_aside && engine::rename_file(level_path, backup_path) != engine::OK)
        return CommunityResult::failure(COMMIT_READ_ERROR);
    // The staged bytes reach the disk before the rename and the rename itself after it, as
    // for every other store: otherwise a power loss can leave an empty level under its name.
    if (engine::sync_path(staged_path) != engine::OK ||
        engine::rename_file(staged_path, level_path) != engine::OK) {
        if (moved_aside) engine::rename_file(backup_path, level_path);
        return CommunityResult::failure(COMMIT_WRITE_ERROR);
    }
    // Syncs the folder that holds the level, since a rename is recorded in the folder and not in
    // the file.
    engine::sync_path(level_path.substr(0, level_path.rfind('/')));
    // Copied by value, because the assignment below overwrites the very element that find() points
    // to.
    std::optional<LibraryEntry> previous;
    if (const LibraryEntry *stored = find(entry.id)) previous = *stored;
    _entries[entry.id] = entry;
    if (save_index() != engine::OK) {
        if (previous)
            _entries[entry.id] = *previous;
        else
            _entries.erase(entry.id);
        // The new level is removed first and the old one then takes its name again. After a failed
        // first download neither file nor entry remains, and the staged file is used up, so a
        // retry needs a new one.
        engine::remove_file(level_path);
        if (moved_aside) engine::rename_file(backup_path, level_path);
        return CommunityResult::failure(COMMIT_INDEX_ERROR);
    }
    // Deleted only after the index is saved; until then it is the way back to the old level.
    engine::remove_file(backup_path);
    _memo.erase(level_path);
    _changed();
    return CommunityResult::success();
}

// ---- paths -------------------------------------------------------------------------------------

std::string LocalLibrary::thumbnail_path(const std::string &level_id) const {
    return _storage.path(std::string(THUMBNAILS_DIR) + "/" +
                         CommunityStorage::safe_file_component(level_id) + ".jpg");
}

std::string LocalLibrary::draft_path(const std::string &level_id) const {
    return _storage.path(std::string(DRAFTS_DIR) + "/" +
                         CommunityStorage::safe_file_component(level_id) + Level::FILE_EXTENSION);
}

// Builds the path from source and id and accepts the stored path only if it matches, with either
// spelling of the extension. An empty stored path gives the default name; any other path gives "",
// which callers treat as no file. This keeps a changed index from leading reads or deletions to
// other files.
std::string LocalLibrary::own_level_path(const std::string &level_id,
                                         const LibraryEntry &entry) const {
    const char *folder = entry.source == LibraryEntry::SOURCE_DRAFT       ? DRAFTS_DIR
                         : entry.source == LibraryEntry::SOURCE_PUBLISHED ? PUBLISHED_DIR
                                                                          : DOWNLOADED_DIR;
    const std::string stem =
        _storage.path(std::string(folder) + "/" + CommunityStorage::safe_file_component(level_id));
    if (entry.local_path.empty()) return stem + Level::FILE_EXTENSION;
    if (entry.local_path == stem + ".velmora" || entry.local_path == stem + ".Velmora")
        return entry.local_path;
    return "";
}

// The same rule for covers: an empty or matching stored path gives the expected one, and a
// different path gives "".
std::string LocalLibrary::own_cover_path(const std::string &level_id,
                                         const LibraryEntry &entry) const {
    const std::string cover = thumbnail_path(level_id);
    return entry.thumbnail_path.empty() || entry.thumbnail_path == cover ? cover : "";
}

// ---- stored community levels -------------------------------------------------------------------

engine::Json LocalLibrary::load_cached_level(const std::string &level_id) {
    if (const LibraryEntry *entry = find(level_id)) {
        // Drafts and levels with origin "file" end here, without the folder search below, which
        // could otherwise find a file of the same name.
        if ((entry->source != LibraryEntry::SOURCE_PUBLISHED &&
             entry->source != LibraryEntry::SOURCE_DOWNLOADED) ||
            entry->origin.value_or("") == "file")
            return engine::Json::object();
        engine::Json level = read_cached_definition(own_level_path(level_id, *entry));
        if (!level.empty()) return level;
    }
    const std::string safe = CommunityStorage::safe_file_component(level_id);
    // Reached when the id has no entry or its file gave no level. Up to four paths are tried, the
    // published folder before the downloads, and the first that loads wins.
    for (const char *folder : {PUBLISHED_DIR, DOWNLOADED_DIR}) {
        for (const char *extension : {".velmora", ".Velmora"}) {
            engine::Json level =
                read_cached_definition(_storage.path(std::string(folder) + "/" + safe + extension));
            if (!level.empty()) return level;
        }
    }
    return engine::Json::object();
}

engine::Json LocalLibrary::load_level_file(const std::string &path) {
    const std::string file = engine::globalize_path(path);
    return file.empty() ? engine::Json::object() : Level::load_file(file);
}

// Hashes the file on each call, so the memo saves the decoding but not the reading. The digest
// catches a change that keeps both length and modification time.
engine::Json LocalLibrary::read_cached_definition(const std::string &path) {
    if (path.empty() || !engine::file_exists(path)) return engine::Json::object();
    const std::int64_t modified = engine::file_modified_time(path).value_or(0);
    std::optional<std::int64_t> length = engine::file_length(path);
    std::optional<std::string> digest = engine::sha256_file_hex(path);
    if (!length || !digest) return engine::Json::object();
    if (auto it = _memo.find(path); it != _memo.end() && it->second.modified == modified &&
                                    it->second.length == *length && it->second.digest == *digest)
        return it->second.level;
    engine::Json level = load_level_file(path);
    // A failed load is not remembered, so a file that becomes readable later is tried again.
    if (!level.empty()) _memo[path] = MemoEntry{modified, *length, *digest, level};
    return level;
}

// ---- cover texture cache -----------------------------------------------------------------------

std::shared_ptr<engine::Texture> LocalLibrary::texture_from_file(const std::string &path) {
    std::optional<std::string> digest = engine::sha256_file_hex(path);
    auto it = _cover_cache.find(path);
    if (digest && it != _cover_cache.end() && !it->second.digest.empty() &&
        it->second.digest == *digest) {
        // The cache holds weak references and does not keep textures alive. Once the last user has
        // let go, lock() gives null and the cover is decoded again even though the digest still
        // matches.
        if (auto texture = it->second.texture.lock()) return texture;
    }
    engine::FileReadResult file = engine::read_file(path, 16 * 1024 * 1024);
    std::optional<engine::Image> image;
    if (digest && file.error == engine::OK)
        image = engine::Image::decode(file.bytes, engine::ImageLimits{4096, 4096});
    if (!image || image->empty()) {
        // Any failure, be it a missing file, one over the read limit or an image that cannot be
        // decoded, also drops the old cache entry and returns null.
        _cover_cache.erase(path);
        return nullptr;
    }
    std::shared_ptr<engine::Texture> texture = engine::Texture::from_image(*image);
    // Entries whose texture is gone are swept now and then, so the cache does not grow with
    // every cover ever shown.
    if (it == _cover_cache.end() && ++_cover_insertions % 32 == 0) {
        std::erase_if(_cover_cache, [](const auto &item) { return item.second.texture.expired(); });
    }
    _cover_cache[path] = CoverCacheEntry{*digest, texture};
    return texture;
}

}  // namespace velmora
