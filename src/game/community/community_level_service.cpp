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

// The wording is one string: adjacent literals are joined by the compiler, so line breaks appear
// just where "\n" stands. TERMS_VERSION in the header is a separate constant, and editing this
// text does not change it.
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

// Both texts pass through engine::tr when they are returned, so a change of wording here also
// changes the string that is looked up for translation.
constexpr const char *IMPORT_REFUSED = "Levels are downloaded directly from Community.";
constexpr const char *SHARE_REFUSED = "Publish your level to share it through Community.";

}  // namespace

// Members are built in the order the header declares them, so _storage exists before _library and
// the store callbacks that use it. The callbacks capture this and read the other members when
// called, not now. Publication records load through read_store_strictly, while the lists and the
// world times use load_store.
CommunityLevelService::CommunityLevelService()
    : _library(_storage, _library_host()),
      _lists(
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
                                }}),
      _run(_run_host()) {
    set_name(SERVICE_NAME);
    // The cache has its own result type, so the three fields are copied over to the one the active
    // run uses.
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
    // Created here and not in _enter_tree because sync_pending_times, get_top_times and other
    // header methods dereference the pointer without a null check.
    _world_times = new WorldTimeUploader(
        _world_time_host(),
        {.load =
             [this](const std::string &relative) { return _storage.load_store(relative, true); },
         .save = [this](
                     const std::string &relative,
                     const engine::Json &value) { return _storage.save_store(relative, value); }});
    // The uploader's two signals are passed on under the service's own, so listeners connect to
    // the service and need not know the uploader.
    _world_times->submission_finished.connect(
        this, [this](const std::string &level_id, const CommunityResult &result) {
            world_time_submission_finished.emit(level_id, result);
        });
    _world_times->sync_changed.connect(
        this, [this](const std::string &level_id) { world_time_sync_changed.emit(level_id); });
    add_child(_world_times);
}

CommunityLevelService::~CommunityLevelService() = default;

// Replaces just the hooks that are filled in; an empty one leaves the current function in place.
// Passing only create_starter, for example, keeps the other three defaults. Since the constructor
// fills all four, the stored hooks can be called without a check, as create_level does.
void CommunityLevelService::set_course_hooks(CourseHooks hooks) {
    if (hooks.get_cached_scene) _hooks.get_cached_scene = std::move(hooks.get_cached_scene);
    if (hooks.remove_prepared_scenes)
        _hooks.remove_prepared_scenes = std::move(hooks.remove_prepared_scenes);
    if (hooks.create_starter) _hooks.create_starter = std::move(hooks.create_starter);
    if (hooks.forget_downloads) _hooks.forget_downloads = std::move(hooks.forget_downloads);
}

// ---- world times -------------------------------------------------------------------------------

WorldTimeUploader::Host CommunityLevelService::_world_time_host() {
    // The uploader gets functions instead of values, so an address, sign-in or privacy setting
    // that changes later is seen at its next call. The address rule and the account come from
    // static functions and need no this.
    return {
        .api_base_url = [this] { return api_base_url(); },
        .api_configured = [this] { return api_configured(); },
        .address_allowed =
            [](const std::string &url) { return CommunityWebClient::transport_url_allowed(url); },
        .online_access_allowed = [this] { return _web.online_access_allowed(); },
        .online_access_error = [this] { return _web.online_access_error(); },
        .account = [] { return CreatorIdentity::verified_account_identity(); },
        .auth_epoch = [this] { return _web.auth_epoch(); },
        .sign_in_backoff =
            [this](const std::string &base, std::uint64_t epoch, const std::string &player_id) {
                return _web.authentication_retry_result(base, epoch, player_id);
            },
        .authentication_retry_state = [this] { return _web.authentication_retry_state(); },
        .context_matches =
            [this](std::string base, std::uint64_t epoch, std::string player_id) {
                return _web.await_auth_context_matches(std::move(base), epoch,
                                                       std::move(player_id));
            },
        .request =
            [this](std::string method, std::string endpoint, engine::Json payload,
                   std::string expected_player_id) {
                return _web.request_json(std::move(method), std::move(endpoint), std::move(payload),
                                         std::move(expected_player_id));
            },
        .course = [this](const std::string &level_id) { return library_entry(level_id); },
    };
}

// ---- start-up ----------------------------------------------------------------------------------

void CommunityLevelService::_enter_tree() {
    // The library first: it puts back a commit a crash cut short, so the stores below read one
    // consistent state.
    _library.load();
    _publication_records.load();
    _lists.load();
    _world_times->load();
    // The id is kept in memory from here on. installation_token hashes this member, so it has to
    // be loaded before the first vote or report is sent.
    _installation_id = _load_or_create_installation_id();
    _ensure_download_queue();
    // The services created before this one (scene changes, privacy, the platform bridge) are
    // reached at the end of the frame, when every start-up service is registered.
    call_deferred([this] {
        // The call runs later than the entry into the tree, and the node may have left it again by
        // then; the service lookup below needs the tree.
        if (!is_inside_tree()) return;
        // Keeps a second entry into the tree from connecting the handler twice. The flag stays
        // false when no SceneTransition is found, so a later entry tries again.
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

// ---- small helpers -----------------------------------------------------------------------------

std::string CommunityLevelService::_join_errors(const std::vector<std::string> &errors) {
    // Translates each message and puts one on each line, with no newline at the end: "A" and "B"
    // give "A\nB". An empty list gives an empty string, which is why the download code brings its
    // own text for that case.
    std::string out;
    for (const std::string &message : errors) {
        if (!out.empty()) out += "\n";
        out += engine::tr(message);
    }
    return out;
}

// ---- installation identity ---------------------------------------------------------------------

std::string CommunityLevelService::_load_or_create_installation_id() {
    const std::string path = _storage.path(INSTALLATION_PATH);
    engine::FileReadResult file = engine::read_file(path);
    if (file.error == engine::OK) {
        // Trimmed before it is measured, so blank space around the id neither counts towards the
        // length nor ends up in the token.
        std::string existing = engine::trim_text(file.bytes);
        // Any id of 32 characters or more is kept as it stands: the token of an existing
        // installation must never change, or its earlier votes and reports stop matching it.
        if (engine::utf8_length(existing) >= 32) return existing;
    }
    // Reached when the file is missing, cannot be read or holds fewer than 32 characters. The new
    // id makes this device a new installation for votes and reports.
    std::string id = engine::secure_random_hex(64);
    // Atomic, so a full disk cannot leave a short id that the next start would accept.
    if (_storage.write_bytes_atomic(path, id) != engine::OK)
        engine::log_warning("Unable to store the installation id; using a fresh one this run");
    // Returned even when the write failed: the id still serves this run from memory, and the next
    // start finds no usable file and draws another.
    return id;
}

std::string CommunityLevelService::installation_token() const {
    // Votes and reports carry this SHA-256 digest, not the stored id. The digest is the same for
    // as long as the file's id is, which lets the server recognise a repeat.
    return engine::sha256_hex(_installation_id);
}

// ---- refusals and new levels -------------------------------------------------------------------

CommunityResult CommunityLevelService::import_level_text(const std::string &, const std::string &) {
    // The parameters are unnamed because nothing is read from them. This call and the two below
    // fail for any input and touch neither files nor library.
    return CommunityResult::failure(engine::tr(IMPORT_REFUSED));
}

CommunityResult CommunityLevelService::import_level_file(const std::string &) {
    return CommunityResult::failure(engine::tr(IMPORT_REFUSED));
}

CommunityResult CommunityLevelService::prepare_level_share(const std::string &) {
    return CommunityResult::failure(engine::tr(SHARE_REFUSED));
}

// Builds the level in memory; nothing is saved until it is passed to save_draft or another storing
// call.
engine::Json CommunityLevelService::create_level() const {
    engine::Json level = _hooks.create_starter("blank");
    level["title"] = VelmoraLevelDefinition::DEFAULT_TITLE;
    // Overwrites any id the starter brings along, so two levels made from the same template do not
    // share one.
    level["level_id"] = CommunityStorage::new_identifier("draft");
    level["creator"] = CreatorIdentity::display_name();
    return level;
}

// ---- clock -------------------------------------------------------------------------------------

std::int64_t CommunityLevelService::_now_msec() const {
    // Microseconds become whole milliseconds, with the rest cut off: 1,234,567 gives 1234. The
    // clock belongs to the tree, so outside it the answer is 0, and a difference between two
    // readings means something only if both were taken inside the tree.
    return tree() ? static_cast<std::int64_t>(tree()->clock().ticks_usec() / 1000) : 0;
}

}  // namespace velmora
