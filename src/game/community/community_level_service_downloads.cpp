// The service's side of the download queue: the facade the browser and its activity panel use,
// and the hooks through which the queue asks about stored copies and what is on screen.
#include <algorithm>

#include "engine/core/scene_tree.h"
#include "engine/io/file_system.h"
#include "game/community/community_download_queue.h"
#include "game/community/community_level_service.h"
#include "game/community/download_preparation.h"
#include "game/core/level_manager.h"
#include "game/core/scene_transition.h"
#include "game/play/ball.h"

namespace velmora {

namespace {

// Creates the download queue the first time a caller needs it and passes the service's download
// calls on to it. The queue works back through the callbacks in its Host, which read the service's
// current address, access setting, library and screen state when they are called. A cached copy is
// reported only after its library entry, origin and path have been checked. Forgetting a level is
// the one call here that looks for the queue without creating it.
bool starts_with(const std::string &text, const std::string &prefix) {
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

DownloadQueue *CommunityLevelService::_ensure_download_queue() {
    if (auto *queue = get_node<DownloadQueue>("DownloadQueue")) return queue;
    // The callbacks capture this, so they must not run after the service is gone; adding the queue
    // as a child ties it to the service. Address and access are passed as functions, not values,
    // so a change made after the queue was built is still seen.
    auto *queue = new DownloadQueue(DownloadQueue::Host{
        .api_base_url = [this] { return api_base_url(); },
        .api_configured = [this] { return api_configured(); },
        .online_access_allowed = [this] { return _web.online_access_allowed(); },
        .cached_download_info =
            [this](const std::string &level_id, const std::string &api) {
                return _cached_download_info(level_id, api);
            },
        .store_decoded_download =
            [this](const engine::Json &entry, const engine::Json &artifact,
                   const std::string &expected_api) {
                return _store_prepared_download_payload(entry, artifact, expected_api);
            },
        .preparation_should_pause = [this] { return _download_preparation_should_pause(); },
        .preparation_is_interactive = [this] { return _download_preparation_is_interactive(); },
    });
    // The factory and the signal connection are set before add_child, so both are in place when
    // the queue enters the tree.
    queue->set_preparer_factory([] { return new DownloadPreparation(); });
    queue->jobs_changed.connect(this, [this] { download_jobs_changed.emit(); });
    add_child(queue);
    return queue;
}

CommunityResult CommunityLevelService::queue_download(const engine::Json &entry) {
    // The queue is created even if online access is refused, but the refusal returns before
    // enqueue, so no job is added.
    DownloadQueue *queue = _ensure_download_queue();
    if (!_web.online_access_allowed()) return _web.online_access_error();
    return queue->enqueue(entry);
}

std::vector<DownloadJob> CommunityLevelService::list_download_jobs() {
    return _ensure_download_queue()->snapshot();
}

CommunityResult CommunityLevelService::retry_download(const std::string &job_id) {
    return _ensure_download_queue()->retry(job_id);
}

bool CommunityLevelService::cancel_download(const std::string &job_id) {
    return _ensure_download_queue()->cancel(job_id);
}

void CommunityLevelService::dismiss_completed_downloads() {
    _ensure_download_queue()->dismiss_completed();
}

bool CommunityLevelService::is_download_ready(const std::string &level_id) {
    return _ensure_download_queue()->is_level_ready(level_id, api_base_url());
}

// Without a queue there are no jobs to forget, so that counts as success. A false result makes
// delete_download stop before it removes files.
bool CommunityLevelService::_forget_queued_downloads(const std::string &level_id) {
    DownloadQueue *queue = get_node<DownloadQueue>("DownloadQueue");
    return !queue || queue->forget_level(level_id);
}

// An empty object means there is no usable stored copy; otherwise the result holds the file path
// and the course fingerprint, which is empty if the entry has none.
engine::Json CommunityLevelService::_cached_download_info(const std::string &level_id,
                                                          const std::string &api) const {
    const LibraryEntry *stored = _library.find(level_id);
    if (!stored) return engine::Json::object();
    const LibraryEntry &entry = *stored;
    // The copy must come from the same service. An entry without an address compares as an empty
    // string, so the second test keeps it from matching an empty api.
    if (entry.api_url.value_or("") != api || api.empty()) return engine::Json::object();
    if (entry.source != LibraryEntry::SOURCE_DOWNLOADED &&
        entry.source != LibraryEntry::SOURCE_PUBLISHED)
        return engine::Json::object();
    const std::string &path = entry.local_path;
    // The added slash keeps out a sibling folder whose name merely begins the same way, and the
    // search for "/../" refuses a path that starts in the right folder but climbs out of it.
    const bool inside = (starts_with(path, _storage.path(DOWNLOADED_DIR) + "/") ||
                         starts_with(path, _storage.path(PUBLISHED_DIR) + "/")) &&
                        path.find("/../") == std::string::npos;
    if (!inside || !engine::file_exists(path)) return engine::Json::object();
    return {{"path", path}, {"fingerprint", entry.course_fingerprint.value_or("")}};
}

bool CommunityLevelService::_download_preparation_should_pause() const {
    // A fixed course loads straight behind its own panel, not behind the covered change, so the
    // course table's load counts apart.
    const auto *transition = services().find<SceneTransition>();
    if (transition && transition->is_busy()) return true;
    const auto *levels = services().find<LevelManager>();
    // A missing level manager does not pause preparation; a loading level of 0 does not either,
    // while 3 does.
    return levels && levels->loading_level() > 0;
}

bool CommunityLevelService::_download_preparation_is_interactive() const {
    // The tree is asked for its scene only while this node is inside it; without a scene the
    // answer is false.
    const engine::Node *scene = is_inside_tree() ? tree()->current_scene() : nullptr;
    if (!scene) return false;
    const std::string &file = scene->scene_file_path();
    if (starts_with(file, "assets://Scene/") || starts_with(file, RUNTIME_SCENE) ||
        starts_with(file, EDITOR_SCENE))
        return true;
    // A page that decides the ball's death floor is a course being played, wherever it came from.
    return dynamic_cast<const BallCoursePage *>(scene) != nullptr;
}

}  // namespace velmora
