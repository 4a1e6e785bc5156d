// The frame of the community service: start-up, the per-user CommunityLevels folder and its JSON
// stores, the crash-safe writes and commits, identifiers, the installation id and the cover cache.
#include "game/community/community_level_service.h"

#include <cctype>
#include <ctime>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/atomic_file_group.h"
#include "engine/io/atomic_write.h"
#include "engine/io/file_system.h"
#include "engine/io/paths.h"
#include "engine/io/secure_random.h"
#include "engine/io/sha256.h"
#include "engine/io/translation_server.h"
#include "engine/io/unicode.h"
#include "engine/render/texture.h"
#include "game/community/creator_identity.h"
#include "game/core/privacy_settings.h"
#include "game/core/scene_transition.h"
#include "game/level/editor_course_tools.h"
#include "game/level/prepared_level_cache.h"
#include "game/level/velmora_level_definition.h"

namespace velmora {

const char *const CommunityLevelService::PUBLICATION_LICENSE_TEXT =
    "VELMORA COMMUNITY PUBLISHING TERMS\n"
    "\n"
    "I made this level myself, and I hold every right needed for its name, its design and its "
    "cover. I will not publish content that is unlawful, hateful, harassing, sexually explicit, "
    "violent in a way that harms others, that infringes anyone's rights or shares their private "
    "data, and I will not publish spam.\n"
    "\n"
    "I give the developer and the publisher of Velmora a broad, unpaid, lasting and worldwide "
    "licence, which they may pass on to others, to keep, copy, change, spread, show and reuse "
    "this level with the game, also in commerce and in promotion of the game.\n"
    "\n"
    "I understand that this level may be reviewed, changed, hidden or removed at any time. I keep "
    "ownership of my level under this licence.";

namespace {

constexpr const char *COMMIT_READ_ERROR = "The previous saved level could not be read.";
constexpr const char *COMMIT_WRITE_ERROR = "The level or cover could not be saved on this device.";
constexpr const char *COMMIT_INDEX_ERROR =
    "The level library could not be saved. Your previous files were kept.";
constexpr const char *FILE_NAME_TAKEN =
    "This level could not be saved: another saved level already uses its file name.";
constexpr const char *IMPORT_REFUSED = "Levels are downloaded directly from Community.";
constexpr const char *SHARE_REFUSED = "Publish your level to share it through Community.";

}  // namespace

CommunityLevelService::CommunityLevelService()
    : _lists(
          {.load =
               [this](const std::string &relative) { return _storage.load_store(relative, true); },
           .save =
               [this](const std::string &relative, const engine::Json &value) {
                   return _storage.save_store(relative, value);
               }}),
      _web({.tree = [this] { return tree(); },
            .publication_sender =
                [this](const std::string &publication_id) {
                    return _publication_sender(publication_id);
                },
            .identity_observed = [this] { _observe_active_run_identity(); },
            // The new context may be the one that waiting times belong to: their retry gates
            // lift.
            .context_changed = [this] { call_deferred([this] { sync_pending_times(); }); }}),
      _publication_records({.load =
                                [this](const std::string &relative) {
                                    return _storage.read_store_strictly(relative);
                                },
                            .save =
                                [this](const std::string &relative, const engine::Json &value) {
                                    return _storage.save_store(relative, value);
                                }}) {
    set_name(SERVICE_NAME);
    _hooks.get_cached_scene = [](const engine::Json &level) {
        PreparedSceneResult cached = PreparedLevelCache::get_cached_scene(level);
        return PreparedScene{.ok = cached.ok, .scene = cached.scene, .error = cached.error};
    };
    _hooks.remove_prepared_scenes = [](const engine::Json &level) {
        PreparedLevelCache::remove_for_level(level);
    };
    _hooks.create_starter = [](const std::string &template_id) {
        return EditorCourseTools::create_starter(template_id);
    };
    _hooks.forget_downloads = [](const std::string &) { return true; };
    _world_times = new WorldTimeUploader(
        this,
        {.load =
             [this](const std::string &relative) { return _storage.load_store(relative, true); },
         .save = [this](
                     const std::string &relative,
                     const engine::Json &value) { return _storage.save_store(relative, value); }});
    _world_times->submission_finished.connect(
        this, [this](const std::string &level_id, const CommunityResult &result) {
            world_time_submission_finished.emit(level_id, result);
        });
    _world_times->sync_changed.connect(
        this, [this](const std::string &level_id) { world_time_sync_changed.emit(level_id); });
    add_child(_world_times);
}

CommunityLevelService::~CommunityLevelService() = default;

void CommunityLevelService::set_course_hooks(CourseHooks hooks) {
    if (hooks.get_cached_scene) _hooks.get_cached_scene = std::move(hooks.get_cached_scene);
    if (hooks.remove_prepared_scenes)
        _hooks.remove_prepared_scenes = std::move(hooks.remove_prepared_scenes);
    if (hooks.create_starter) _hooks.create_starter = std::move(hooks.create_starter);
    if (hooks.forget_downloads) _hooks.forget_downloads = std::move(hooks.forget_downloads);
}

// ---- start-up ----------------------------------------------------------------------------------

void CommunityLevelService::_enter_tree() {
    _ensure_directories();
    // A commit of level, cover and index that a crash cut short is put back first, so the stores
    // below read one consistent state.
    engine::AtomicFileGroup::recover(_storage.path(COMMIT_JOURNAL_PATH));
    _load_library();
    _publication_records.load();
    _lists.load();
    _world_times->load();
    _installation_id = _load_or_create_installation_id();
    _ensure_download_queue();
    // The services created before this one (scene changes, privacy, the platform bridge) are
    // reached at the end of the frame, when every start-up service is registered.
    call_deferred([this] {
        if (!is_inside_tree()) return;
        if (!_transition_connected) {
            if (auto *transition = services().find<SceneTransition>()) {
                transition->transition_failed.connect(
                    this, &CommunityLevelService::_on_transition_failed);
                _transition_connected = true;
            }
        }
        _web.connect_invalidation();
        _world_times->retry_pending();
    });
}

void CommunityLevelService::_ensure_directories() const {
    for (const char *folder : {"", DRAFTS_DIR, PUBLISHED_DIR, DOWNLOADED_DIR, THUMBNAILS_DIR})
        engine::make_folder(_storage.path(folder));
}

void CommunityLevelService::_load_library() {
    _library.clear();
    const engine::Json stored = _storage.load_store(INDEX_PATH, true);
    for (const auto &[id, value] : stored.items()) {
        if (value.is_object()) _library[id] = LibraryEntry::from_json(value);
    }
}

engine::Error CommunityLevelService::_save_library() {
    engine::Json index = engine::Json::object();
    for (const auto &[id, entry] : _library) index[id] = entry.to_json();
    return _storage.save_json_file(_storage.path(INDEX_PATH), index);
}

// ---- commits -----------------------------------------------------------------------------------

CommunityResult CommunityLevelService::_commit_local_level(const engine::Json &level,
                                                           const LibraryEntry &entry,
                                                           const std::string *cover_bytes,
                                                           const std::string &staged_level_path) {
    // Ids that differ only in what a file name cannot hold would share one set of files, and
    // the second save would overwrite the first.
    const std::string stem = CommunityStorage::safe_file_component(entry.id);
    for (const auto &[id, item] : _library)
        if (id != entry.id && CommunityStorage::safe_file_component(id) == stem)
            return CommunityResult::failure(engine::tr(FILE_NAME_TAKEN));
    if (!staged_level_path.empty()) return _commit_staged_download_level(entry, staged_level_path);

    // Level, cover and index go through one journalled group: a failure at any step, or a crash
    // between the writes, leaves all three as they were.
    const std::string level_text = VelmoraLevelDefinition::encode(level);
    std::map<std::string, LibraryEntry> next_library = _library;
    next_library[entry.id] = entry;
    engine::Json index = engine::Json::object();
    for (const auto &[id, item] : next_library) index[id] = item.to_json();

    engine::AtomicFileGroup group(_storage.path(COMMIT_JOURNAL_PATH),
                                  &CommunityStorage::write_temp_path);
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
    _library = std::move(next_library);
    _memo.erase(entry.local_path);
    library_changed.emit();
    return CommunityResult::success();
}

CommunityResult CommunityLevelService::_commit_staged_download_level(
    const LibraryEntry &entry, const std::string &staged_path) {
    const std::string level_path = entry.local_path;
    const std::string backup_path = level_path + ".download-backup";

    if (engine::file_exists(backup_path)) {
        if (!engine::file_exists(level_path)) {
            if (engine::rename_file(backup_path, level_path) != engine::OK)
                return CommunityResult::failure(COMMIT_READ_ERROR);
        } else {
            engine::remove_file(backup_path);
        }
    }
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
    engine::sync_path(level_path.substr(0, level_path.rfind('/')));
    std::optional<LibraryEntry> previous;
    if (auto it = _library.find(entry.id); it != _library.end()) previous = it->second;
    _library[entry.id] = entry;
    if (_save_library() != engine::OK) {
        if (previous)
            _library[entry.id] = *previous;
        else
            _library.erase(entry.id);
        engine::remove_file(level_path);
        if (moved_aside) engine::rename_file(backup_path, level_path);
        return CommunityResult::failure(COMMIT_INDEX_ERROR);
    }
    engine::remove_file(backup_path);
    _memo.erase(level_path);
    library_changed.emit();
    return CommunityResult::success();
}

void CommunityLevelService::_restore_deleted_draft_files(
    const std::vector<std::pair<std::string, std::string>> &backups) {
    for (const auto &[path, bytes] : backups) {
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

// ---- identifiers and paths ---------------------------------------------------------------------

std::string CommunityLevelService::_thumbnail_path(const std::string &level_id) const {
    return _storage.path(std::string(THUMBNAILS_DIR) + "/" +
                         CommunityStorage::safe_file_component(level_id) + ".jpg");
}

std::string CommunityLevelService::_draft_path(const std::string &level_id) const {
    return _storage.path(std::string(DRAFTS_DIR) + "/" +
                         CommunityStorage::safe_file_component(level_id) +
                         VelmoraLevelDefinition::FILE_EXTENSION);
}

std::string CommunityLevelService::_own_level_path(const std::string &level_id,
                                                   const LibraryEntry &entry) const {
    const char *folder = entry.source == LibraryEntry::SOURCE_DRAFT       ? DRAFTS_DIR
                         : entry.source == LibraryEntry::SOURCE_PUBLISHED ? PUBLISHED_DIR
                                                                          : DOWNLOADED_DIR;
    const std::string stem =
        _storage.path(std::string(folder) + "/" + CommunityStorage::safe_file_component(level_id));
    if (entry.local_path.empty()) return stem + VelmoraLevelDefinition::FILE_EXTENSION;
    if (entry.local_path == stem + ".velmora" || entry.local_path == stem + ".Velmora")
        return entry.local_path;
    return "";
}

std::string CommunityLevelService::_own_cover_path(const std::string &level_id,
                                                   const LibraryEntry &entry) const {
    const std::string cover = _thumbnail_path(level_id);
    return entry.thumbnail_path.empty() || entry.thumbnail_path == cover ? cover : "";
}

std::string CommunityLevelService::_join_errors(const std::vector<std::string> &errors) {
    std::string out;
    for (const std::string &message : errors) {
        if (!out.empty()) out += "\n";
        out += engine::tr(message);
    }
    return out;
}

std::string CommunityLevelService::_library_tab(const engine::Json &value) {
    if (value.is_string()) {
        const std::string tab = value.get<std::string>();
        if (tab == "community" || tab == "downloaded" || tab == "drafts") return tab;
    }
    return "community";
}

// ---- installation identity ---------------------------------------------------------------------

std::string CommunityLevelService::_load_or_create_installation_id() {
    const std::string path = _storage.path(INSTALLATION_PATH);
    engine::FileReadResult file = engine::read_file(path);
    if (file.error == engine::OK) {
        std::string existing = engine::trim_text(file.bytes);
        // Any id of 32 characters or more is kept as it stands: the token of an existing
        // installation must never change, or its earlier votes and reports stop matching it.
        if (engine::utf8_length(existing) >= 32) return existing;
    }
    std::string id = engine::secure_random_hex(64);
    // Atomic, so a full disk cannot leave a short id that the next start would accept.
    if (_storage.write_bytes_atomic(path, id) != engine::OK)
        engine::log_warning("Unable to store the installation id; using a fresh one this run");
    return id;
}

std::string CommunityLevelService::installation_token() const {
    return engine::sha256_hex(_installation_id);
}

// ---- refusals and new levels -------------------------------------------------------------------

CommunityResult CommunityLevelService::import_level_text(const std::string &, const std::string &) {
    return CommunityResult::failure(engine::tr(IMPORT_REFUSED));
}

CommunityResult CommunityLevelService::import_level_file(const std::string &) {
    return CommunityResult::failure(engine::tr(IMPORT_REFUSED));
}

CommunityResult CommunityLevelService::prepare_level_share(const std::string &) {
    return CommunityResult::failure(engine::tr(SHARE_REFUSED));
}

engine::Json CommunityLevelService::create_level() const {
    engine::Json level = _hooks.create_starter("blank");
    level["title"] = VelmoraLevelDefinition::DEFAULT_TITLE;
    level["level_id"] = CommunityStorage::new_identifier("draft");
    level["creator"] = CreatorIdentity::display_name();
    return level;
}

// ---- cover texture cache -----------------------------------------------------------------------

std::shared_ptr<engine::Texture> CommunityLevelService::_texture_from_file(
    const std::string &path) {
    std::optional<std::string> digest = engine::sha256_file_hex(path);
    auto it = _cover_cache.find(path);
    if (digest && it != _cover_cache.end() && !it->second.digest.empty() &&
        it->second.digest == *digest) {
        if (auto texture = it->second.texture.lock()) return texture;
    }
    engine::FileReadResult file = engine::read_file(path, 16 * 1024 * 1024);
    std::optional<engine::Image> image;
    if (digest && file.error == engine::OK)
        image = engine::Image::decode(file.bytes, engine::ImageLimits{4096, 4096});
    if (!image || image->empty()) {
        _cover_cache.erase(path);
        return nullptr;
    }
    std::shared_ptr<engine::Texture> texture = engine::Texture::from_image(*image);
    if (it == _cover_cache.end() && ++_cover_insertions % 32 == 0) {
        std::erase_if(_cover_cache, [](const auto &item) { return item.second.texture.expired(); });
    }
    _cover_cache[path] = CoverCacheEntry{*digest, texture};
    return texture;
}

// ---- clock -------------------------------------------------------------------------------------

std::int64_t CommunityLevelService::_now_msec() const {
    return tree() ? static_cast<std::int64_t>(tree()->clock().ticks_usec() / 1000) : 0;
}

}  // namespace velmora
