// The process-wide owner of every piece of community state on the device: the local level
// library and its files, the personal lists, the publication records, the world times waiting
// for upload and the active community run or editor test. Registered as "CommunityLevelService";
// every operation runs on the main loop and none of them throws.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/error.h"
#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/core/task.h"
#include "engine/io/image.h"
#include "engine/io/json.h"
#include "engine/math/vector3.h"
#include "engine/net/http_transfer.h"
#include "game/community/active_community_run.h"
#include "game/community/community_result.h"
#include "game/community/community_storage.h"
#include "game/community/community_web_client.h"
#include "game/community/library_entry.h"
#include "game/community/local_library.h"
#include "game/community/personal_lists.h"
#include "game/community/publication_records.h"
#include "game/community/world_time_uploader.h"
#include "game/core/community_data_requests.h"
#include "game/core/community_run_service.h"
#include "game/core/community_votes.h"
#include "game/core/community_world_times.h"
#include "game/core/run_result.h"

namespace engine {
class PackedScene;
class Texture;
class Timer;
}  // namespace engine

namespace velmora {

struct PlayGamesIdentity;
class DownloadQueue;
struct DownloadJob;

class CommunityLevelService : public engine::Node,
                              public CommunityRunService,
                              public CommunityVotes,
                              public CommunityWorldTimes,
                              public CommunityDataRequests {
public:
    static constexpr const char *SERVICE_NAME = "CommunityLevelService";

    static constexpr const char *BROWSER_SCENE = ActiveCommunityRun::BROWSER_SCENE;
    static constexpr const char *EDITOR_SCENE = ActiveCommunityRun::EDITOR_SCENE;
    static constexpr const char *RUNTIME_SCENE = ActiveCommunityRun::RUNTIME_SCENE;

    static constexpr const char *ROOT_DIR = COMMUNITY_ROOT_DIR;
    static constexpr const char *INDEX_PATH = LocalLibrary::INDEX_PATH;
    static constexpr const char *VOTES_PATH = PersonalLists::VOTES_PATH;
    static constexpr const char *HIDDEN_PATH = PersonalLists::HIDDEN_PATH;
    static constexpr const char *BLOCKED_CREATORS_PATH = PersonalLists::BLOCKED_CREATORS_PATH;
    static constexpr const char *REPORTS_PATH = PersonalLists::REPORTS_PATH;
    static constexpr const char *PENDING_WORLD_TIMES_PATH = WorldTimeUploader::JOURNAL_PATH;
    static constexpr const char *PUBLICATIONS_PATH = PublicationRecords::STORE_PATH;
    static constexpr const char *INSTALLATION_PATH = "installation.dat";
    static constexpr const char *DRAFTS_DIR = LocalLibrary::DRAFTS_DIR;
    static constexpr const char *PUBLISHED_DIR = LocalLibrary::PUBLISHED_DIR;
    static constexpr const char *DOWNLOADED_DIR = LocalLibrary::DOWNLOADED_DIR;
    static constexpr const char *THUMBNAILS_DIR = LocalLibrary::THUMBNAILS_DIR;
    static constexpr const char *COMMIT_JOURNAL_PATH = LocalLibrary::COMMIT_JOURNAL_PATH;

    static constexpr const char *TERMS_VERSION = "2026-08-31-v1";
    static const char *const PUBLICATION_LICENSE_TEXT;

    static constexpr int COVER_WIDTH = LocalLibrary::COVER_WIDTH;
    static constexpr int COVER_HEIGHT = LocalLibrary::COVER_HEIGHT;
    static constexpr double COVER_JPEG_QUALITY = LocalLibrary::COVER_JPEG_QUALITY;
    static constexpr std::size_t SAFE_COMPONENT_LENGTH = CommunityStorage::SAFE_COMPONENT_LENGTH;

    // What the prepared-scene cache answers for a level.
    using PreparedScene = ActiveCommunityRun::PreparedScene;
    // Services of the course-building side that the library needs. Each has a default that is
    // right while that side is absent: no level has a prepared scene, nothing needs removing,
    // every download can be forgotten.
    struct CourseHooks {
        std::function<PreparedScene(const engine::Json &level)> get_cached_scene;
        std::function<void(const engine::Json &level)> remove_prepared_scenes;
        std::function<engine::Json(const std::string &template_id)> create_starter;
        std::function<bool(const std::string &level_id)> forget_downloads;
    };

    engine::Signal<> library_changed;
    engine::Signal<bool> active_level_changed;
    engine::Signal<std::string> network_error;
    // world_time_submission_finished and world_time_sync_changed come with CommunityWorldTimes.
    engine::Signal<> download_jobs_changed;

    CommunityLevelService();
    ~CommunityLevelService() override;
    const char *class_name() const override { return "CommunityLevelService"; }

    void set_course_hooks(CourseHooks hooks);

    // ---- frame and storage ----
    std::string publication_terms() const { return PUBLICATION_LICENSE_TEXT; }
    engine::Json create_level() const;
    std::string thumbnail_path_for_level(const std::string &level_id) const {
        return _library.thumbnail_path(level_id);
    }
    std::string installation_token() const;
    CommunityResult import_level_text(const std::string &text, const std::string &source_name = "");
    CommunityResult import_level_file(const std::string &path);
    CommunityResult prepare_level_share(const std::string &level_id);

    // ---- local library ----
    CommunityResult save_draft(const engine::Json &level_data,
                               const engine::Image *thumbnail = nullptr);
    engine::Json load_draft(const std::string &level_id);
    bool can_duplicate_creation(const std::string &level_id) const;
    CommunityResult duplicate_creation(const std::string &level_id);
    std::vector<LibraryEntry> list_drafts() const;
    std::vector<LibraryEntry> list_downloaded() const;
    bool delete_draft(const std::string &level_id);
    bool delete_download(const std::string &level_id);
    std::optional<LibraryEntry> library_entry(const std::string &level_id) const;
    // The levels, files and commits behind the calls above.
    LocalLibrary &library() { return _library; }
    const LocalLibrary &library() const { return _library; }

    // ---- publication state ----
    bool is_level_published(const std::string &level_id) const;
    bool is_publication_pending(const std::string &level_id) const;
    // What became of each draft sent for publication, behind the calls above and publishing.
    PublicationRecords &publications() { return _publication_records; }
    const PublicationRecords &publications() const { return _publication_records; }

    // ---- active run and editor tests ----
    engine::Error start_community_level(const engine::Json &level_data,
                                        const engine::Json &entry_data = engine::Json::object());
    std::shared_ptr<engine::PackedScene> take_active_prepared_scene();
    engine::Error test_editor_level(const engine::Json &level_data,
                                    const engine::Json &test_options = engine::Json::object());
    engine::Error open_new_editor(const std::string &template_id = "blank");
    engine::Error open_draft_in_editor(const std::string &level_id);
    engine::Json editor_restore_level();

    bool has_active_level() const override { return _run.has_active_level(); }
    engine::Json active_level() const override { return _run.level(); }
    std::string active_level_id() const override { return _run.level_id(); }
    engine::Json active_entry() const override { return _run.entry(); }
    std::string active_source() const override { return _run.source(); }
    bool active_returns_to_editor() const override { return _run.returns_to_editor(); }
    std::optional<engine::Vector3> active_test_spawn_position() const {
        return _run.test_spawn_position();
    }

    void begin_active_run(bool force_restart = false) override { _run.begin(force_restart); }
    void pause_active_run() override { _run.pause(); }
    void resume_active_run() override { _run.resume(); }
    double active_elapsed_seconds() const override { return _run.elapsed_seconds(); }
    RunResult complete_active_run() override { return _run.complete(); }
    void leave_active_level() override { _run.leave(); }
    // Drops the active community level without a scene change, as leaving it for the browser
    // does (the browser tab from the entry, the editor hand-over cleared): for a page that
    // cannot play the level and goes back to the browser by itself.
    void abandon_active_level() { _run.abandon(); }
    engine::Error restart_active_level() override { return _run.restart(); }

    // Carried across an editor test (the editor writes and reads it whole).
    engine::Json editor_view_state = engine::Json::object();

    // ---- online context ----
    static constexpr double WORLD_TIME_RETRY_SECONDS = WorldTimeUploader::RETRY_SECONDS;

    std::string api_base_url() const { return _web.api_base_url(); }
    bool api_configured() const override { return _web.api_configured(); }
    engine::Json authentication_retry_state() const { return _web.authentication_retry_state(); }
    // The web client and sign-in session behind the online calls.
    CommunityWebClient &web_client() { return _web; }
    const CommunityWebClient &web_client() const { return _web; }

    // ---- publishing ----
    engine::Task<CommunityResult> check_publication_title(std::string title);
    engine::Task<CommunityResult> publish_level(engine::Json level_data, std::string thumbnail_path,
                                                bool terms_accepted);
    engine::Task<CommunityResult> retry_pending_publication(std::string draft_id);

    // ---- browsing, votes, reports, filters, covers ----
    static constexpr int MAX_PAGE_SIZE = 60;
    engine::Task<CommunityResult> browse_levels(std::string search = "", std::int64_t page = 1,
                                                std::int64_t page_size = 30,
                                                std::string sort_by = "votes");
    engine::Task<CommunityResult> download_level(engine::Json entry_data);
    engine::Json completed_level_vote_state(const std::string &level_id) const override;
    engine::Task<CommunityResult> vote_for_level(std::string level_id) override;
    engine::Task<CommunityResult> report_level(std::string level_id, std::string reason);
    engine::Task<CommunityResult> report_creator(std::string creator_id, std::string level_id,
                                                 std::string reason);
    engine::Task<CommunityResult> report_and_hide_level(std::string level_id, std::string reason);
    engine::Task<CommunityResult> request_data_deletion() override;
    bool hide_level(const std::string &level_id, const engine::Json &entry = engine::Json::object());
    bool unhide_level(const std::string &level_id);
    bool block_creator(const std::string &creator_id,
                       const engine::Json &entry = engine::Json::object());
    bool unblock_creator(const std::string &creator_id);
    std::vector<engine::Json> list_hidden_levels() const;
    std::vector<engine::Json> list_blocked_creators() const;
    bool is_level_hidden(const std::string &level_id) const;
    // The votes, reports, hidden levels and blocked creators behind the calls above.
    PersonalLists &personal_lists() { return _lists; }
    const PersonalLists &personal_lists() const { return _lists; }
    engine::Task<std::shared_ptr<engine::Texture>> load_thumbnail(engine::Json entry_data);

    // ---- download queue ----
    CommunityResult queue_download(const engine::Json &entry);
    std::vector<DownloadJob> list_download_jobs();
    CommunityResult retry_download(const std::string &job_id);
    bool cancel_download(const std::string &job_id);
    void dismiss_completed_downloads();
    bool is_download_ready(const std::string &level_id);

    // ---- world times ----
    engine::Json get_world_time_sync_state(const std::string &level_id) const override {
        return _world_times->sync_state(level_id);
    }
    engine::Task<CommunityResult> get_top_times(std::string level_id) override {
        return _world_times->top_times(std::move(level_id));
    }
    void sync_pending_times() override { _world_times->sync_pending(); }
    static constexpr int MAX_WORLD_TIME_WORKERS = WorldTimeUploader::MAX_WORKERS;
    static constexpr std::int64_t WORLD_TIME_GATE_MSEC = WorldTimeUploader::GATE_MSEC;
    // The journal of times waiting for upload and their uploads, behind the calls above.
    WorldTimeUploader &world_times() { return *_world_times; }
    const WorldTimeUploader &world_times() const { return *_world_times; }

    // The community folder's files: paths, stores and atomic writes.
    const CommunityStorage &storage() const { return _storage; }

protected:
    void _enter_tree() override;

private:
    std::string _load_or_create_installation_id();
    static std::string _join_errors(const std::vector<std::string> &errors);
    static std::string _library_tab(const engine::Json &value);
    // What the library asks of the rest of the service.
    LocalLibrary::Host _library_host();
    bool _entry_is_blocked(const LibraryEntry &entry) const;
    static bool _is_server_level_entry(const std::string &level_id, const LibraryEntry &entry);
    std::string _now_utc() const;
    // A downloaded level into the library, when the address is still the one it came from.
    CommunityResult _store_download_payload(const engine::Json &entry_data,
                                            const engine::Json &payload,
                                            const std::string &expected_api);
    CommunityResult _store_prepared_download_payload(const engine::Json &entry_data,
                                                     const engine::Json &artifact,
                                                     const std::string &expected_api);
    // Where a stored copy of a level lies, for the queue to decode instead of fetching it.
    engine::Json _cached_download_info(const std::string &level_id, const std::string &api) const;
    // Decoding and preparation hold still during covered scene changes.
    bool _download_preparation_should_pause() const;
    // Gameplay or the editor is on screen: preparation takes smaller steps.
    bool _download_preparation_is_interactive() const;
    // The child "DownloadQueue", created (and its changes relayed) when there is none, reaching
    // the service through the four calls above and the download hand-off.
    DownloadQueue *_ensure_download_queue();
    // Cancels the queue's jobs of the level before its files go; false when one can't be.
    bool _forget_queued_downloads(const std::string &level_id);

    engine::Error _change_creative_scene(const std::string &path, const std::string &title,
                                         const std::string &subtitle);
    bool _creative_transition_busy() const;
    void _on_transition_failed(const std::string &path, const std::string &message);
    void _observe_active_run_identity() { _run.observe_identity(); }
    // What the active run reaches of the rest of the service.
    ActiveCommunityRun::Host _run_host();
    // What the world-time uploader reaches of the rest of the service.
    WorldTimeUploader::Host _world_time_host();
    std::string _current_verified_player() const;
    std::int64_t _now_msec() const;

    CommunityWebClient::PublicationSender _publication_sender(const std::string &publication_id) const;

    std::set<std::string> _publication_requests;
    std::set<std::string> _vote_requests;
    struct ThumbnailLoad {
        bool done = false;
        std::shared_ptr<engine::Texture> texture;
    };
    std::map<std::string, std::shared_ptr<ThumbnailLoad>> _thumbnail_loads;
    std::string _creator_name_of(const std::string &creator_id, const engine::Json &entry) const;

    CourseHooks _hooks;
    std::string _installation_id;
    CommunityStorage _storage;
    LocalLibrary _library;
    PersonalLists _lists;
    CommunityWebClient _web;
    PublicationRecords _publication_records;
    ActiveCommunityRun _run;
    // A child node, made with the service: the facade's calls reach it before start-up too.
    WorldTimeUploader *_world_times = nullptr;
    bool _transition_connected = false;
};

// The interfaces it serves are looked up under its name.
static_assert(std::string_view(CommunityLevelService::SERVICE_NAME) ==
              CommunityRunService::SERVICE_NAME);
static_assert(std::string_view(CommunityLevelService::SERVICE_NAME) ==
              CommunityVotes::SERVICE_NAME);
static_assert(std::string_view(CommunityLevelService::SERVICE_NAME) ==
              CommunityWorldTimes::SERVICE_NAME);
static_assert(std::string_view(CommunityLevelService::SERVICE_NAME) ==
              CommunityDataRequests::SERVICE_NAME);

}  // namespace velmora
