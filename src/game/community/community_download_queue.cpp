/*
 * Downloads community levels, decodes them and prepares them for play, with one job for each pair
 * of service address and level id. _schedule() runs every frame and moves jobs on: a transport
 * fetches the level, its response waits in `_responses`, a worker thread decodes it, and a
 * preparer builds the files that make it ready. Transfers may overlap, but a single slot is shared
 * by decoding and preparation. The worker touches only `_decode.result` and `_decode.done`; job
 * state changes outside it and goes to a journal, from which _load_journal() resumes the queue.
 */
#include "game/community/community_download_queue.h"

#include <algorithm>
#include <cmath>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/atomic_write.h"
#include "engine/io/file_system.h"
#include "engine/io/secure_random.h"
#include "engine/io/sha256.h"
#include "engine/io/unicode.h"
#include "engine/net/url.h"
#include "game/community/community_storage.h"
#include "game/community/download_cache_worker.h"
#include "game/community/download_transport.h"
#include "game/level/level_asset_catalog.h"

namespace velmora {

namespace {

constexpr const char *QUEUE_UNREADABLE =
    "The download queue could not be read. Your saved levels have been kept.";
constexpr const char *NO_IDENTIFIER = "This level has no identifier.";
constexpr const char *NOT_AVAILABLE = "This level is not available offline.";
constexpr const char *QUEUE_UNSAVED =
    "The download queue could not be saved. Check free storage and try again.";
constexpr const char *NOT_IN_QUEUE = "This download is no longer in the queue.";
constexpr const char *CANT_CONTACT = "Unable to contact the community server.";
constexpr const char *INTERRUPTED = "The download was interrupted. It will resume when connected.";
constexpr const char *DOWNLOAD_FAILED = "The level download failed. Please try again.";
constexpr const char *CANT_PREPARE = "The level could not be prepared. Please try again.";
constexpr const char *LEVEL_INVALID = "The downloaded level is invalid.";
constexpr const char *CANT_STORE = "The downloaded level could not be saved.";
constexpr const char *PREPARED_UNSAVED =
    "The prepared level could not be saved. Check free storage and try again.";

// These names are stored in the journal, and a job with an unknown state is dropped on load, so
// renaming one loses the jobs saved under the old name.
constexpr const char *STATES[] = {"queued", "downloading", "preparing", "ready", "error"};

bool known_state(const std::string &state) {
    return std::find_if(std::begin(STATES), std::end(STATES),
                        [&](const char *s) { return state == s; }) != std::end(STATES);
}

// Lowercase only. An empty text passes, so the caller has to fix the length first.
bool is_hex(const std::string &text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// "<job id>-<16 hex digits>.json.part"
bool stage_name_valid(const std::string &name, const std::string &job_id) {
    const std::string suffix = ".json.part";
    // The exact length comes first so that the index and substrings below stay in range; for a
    // 32-character job id it is 32 + 1 + 16 + 10 = 59. The whole name is matched because it
    // becomes part of a path that is written and deleted.
    if (name.size() != job_id.size() + 1 + 16 + suffix.size()) return false;
    return name.compare(0, job_id.size(), job_id) == 0 && name[job_id.size()] == '-' &&
           is_hex(name.substr(job_id.size() + 1, 16)) &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Missing, non-numeric, non-finite and negative values all read as 0, so a damaged field cannot
// bring a negative size or a NaN time into a job.
double number_of(const engine::Json &record, const char *key) {
    auto it = record.find(key);
    if (it == record.end() || !it->is_number()) return 0.0;
    const double value = it->get<double>();
    return std::isfinite(value) ? std::max(0.0, value) : 0.0;
}

// A count read back from the journal: a damaged value beyond what a count can hold stays the
// largest count instead of wrapping to a negative one.
std::int64_t whole_of(const engine::Json &record, const char *key) {
    constexpr double LARGEST = 9.0e18;  // below INT64_MAX and exactly representable
    return static_cast<std::int64_t>(std::min(number_of(record, key), LARGEST));
}

std::string text_of(const engine::Json &record, const char *key) {
    auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A NaN would pass through std::clamp, because its comparisons are false. Infinity becomes 0 as
// well, not 1.
double clamp01(double value) { return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0; }

}  // namespace

// _load_journal() reads these keys back, so a name changed here must change there too. It drops a
// record whose `entry` is not an object, yet fills the job from the other fields.
engine::Json DownloadJob::to_json() const {
    return {{"id", id},
            {"level_id", level_id},
            {"title", title},
            {"entry", entry()},
            {"api_url", api_url},
            {"state", state},
            {"progress", progress},
            {"download_progress", download_progress},
            {"preparation_progress", preparation_progress},
            {"error", error},
            {"created_at", created_at},
            {"downloaded_bytes", downloaded_bytes},
            {"total_bytes", total_bytes},
            {"stage_name", stage_name},
            {"retry_at", retry_at},
            {"attempts", attempts},
            {"dismissed", dismissed},
            {"scene_path", scene_path},
            {"manifest_path", manifest_path}};
}

DownloadQueue::DownloadQueue(Host host) : _host(std::move(host)) {
    set_name("DownloadQueue");
    set_process_mode(ProcessMode::ALWAYS);
    _transport_factory = [] { return new DownloadTransport(); };
}

DownloadQueue::~DownloadQueue() {
    // The worker's function uses `this`, so the thread has to end before the members are
    // destroyed.
    if (_decode.thread.is_started()) _decode.thread.join();
}

void DownloadQueue::set_transport_factory(TransportFactory factory) {
    _transport_factory = std::move(factory);
}

void DownloadQueue::set_preparer_factory(DownloadPreparerFactory factory) {
    _preparer_factory = std::move(factory);
    // Jobs that decoded while no preparer existed are prepared again from their stored copy.
    for (const std::string &id : _awaiting_preparer) {
        auto it = _jobs.find(id);
        // A job waiting for a preparer stays in "preparing" with no worker behind it, so nothing
        // else would move it on. It may have been cancelled meanwhile, hence the lookup.
        if (it != _jobs.end() && it->second.state == "preparing") {
            it->second.state = "queued";
            _announce();
        }
    }
    _awaiting_preparer.clear();
}

// ---- identity ----------------------------------------------------------------------------------

std::string DownloadQueue::job_id_for(const std::string &api_url, const std::string &level_id) {
    // The same level on two services makes two jobs. The newline keeps pairs apart: without it
    // "ab" + "c" and "a" + "bc" would hash alike.
    return engine::sha256_hex(api_url + "\n" + level_id).substr(0, 32);
}

// Checked byte by byte: a dot, a slash, a space or any byte of a non-ASCII character refuses the
// id, as does an empty or overlong text.
bool DownloadQueue::level_id_valid(const std::string &level_id) {
    if (level_id.empty() || level_id.size() > MAX_LEVEL_ID_LENGTH) return false;
    return std::all_of(level_id.begin(), level_id.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-';
    });
}

// Outside the tree there is no clock and the time is 0, so a job queued then sorts before those
// with a real creation time.
double DownloadQueue::_now() const { return is_inside_tree() ? tree()->clock().unix_time() : 0.0; }

std::uint64_t DownloadQueue::_ticks_usec() const {
    return is_inside_tree() ? tree()->clock().ticks_usec() : 0;
}

// Each call gives a fresh name. _finish_decode() depends on this: a job cancelled and queued again
// has the same id, and only the stage name tells it from the old one.
std::string DownloadQueue::_new_stage_name(const std::string &job_id) const {
    const std::string seed =
        std::to_string(_ticks_usec()) + std::to_string(engine::secure_random_u32());
    return job_id + "-" + engine::sha256_hex(seed).substr(0, 16) + ".json.part";
}

std::string DownloadQueue::staging_path(const std::string &stage_name) const {
    return std::string(COMMUNITY_ROOT_DIR) + "/" + STAGING_DIR + "/" + stage_name;
}

void DownloadQueue::_delete_staging_files(const std::string &stage_name) const {
    // An empty name would give the path of the staging folder itself. The last side file below is
    // the one _start_decode() names for the worker.
    if (stage_name.empty()) return;
    const std::string path = staging_path(stage_name);
    for (const std::string &file :
         {path, path + ".cfg", path + ".cfg.tmp", path + ".level.velmora.tmp"})
        engine::remove_file(file);
}

// The pointer leads into `_jobs`, so it must not be kept across cancel() or a journal load, which
// remove jobs.
const DownloadJob *DownloadQueue::job(const std::string &id) const {
    auto it = _jobs.find(id);
    return it != _jobs.end() ? &it->second : nullptr;
}

std::vector<DownloadTransport *> DownloadQueue::transports() const {
    std::vector<DownloadTransport *> out;
    for (const auto &[id, transport] : _transfers) out.push_back(transport);
    return out;
}

// Waits for the work, not for its effects: a finished decode keeps its slot until the next
// _schedule() collects it.
void DownloadQueue::wait_for_workers() {
    for (const auto &[id, transport] : _transfers) transport->wait_for_worker();
    if (_decode.thread.is_started()) _decode.thread.join();
}

// ---- lifecycle ---------------------------------------------------------------------------------

void DownloadQueue::_enter_tree() {
    // The catalog is built here, on the main thread, before a decode worker reads it.
    LevelAssetCatalog::has_asset(LevelAssetCatalog::START_ID);
    _load_journal();
    set_process(true);
}

void DownloadQueue::_exit_tree() {
    if (_decode.thread.is_started()) _decode.thread.join();
}

// ---- journal -----------------------------------------------------------------------------------

bool DownloadQueue::_write_journal() {
    // Set when a damaged journal could not be moved aside. Refusing to write keeps its bytes from
    // being replaced by the queue in memory.
    if (_journal_corrupt) return false;
    // The whole queue is written each time. Callers change memory first and then call this;
    // enqueue(), retry(), cancel() and dismiss_completed() undo their change when it answers
    // false.
    engine::Json jobs = engine::Json::object();
    for (const auto &[id, job] : _jobs) jobs[id] = job.to_json();
    const engine::Json journal = {{"version", 1}, {"jobs", jobs}};
    const std::string path = std::string(COMMUNITY_ROOT_DIR) + "/" + JOURNAL_PATH;
    engine::Error error = engine::make_folder(COMMUNITY_ROOT_DIR);
    if (error == engine::OK)
        error = engine::atomic_write(path, engine::canonical_json(journal, engine::JsonForm::Compact),
                                     path + ".tmp");
    if (error != engine::OK) {
        // Logged once per run of failures, because the flag stays set until a write succeeds.
        // While it is set, _schedule() visits no jobs.
        if (!_store_error)
            engine::log_error("Unable to write %s: %s", path, engine::error_name(error));
        _store_error = true;
        _last_store_retry_usec = _ticks_usec();
        return false;
    }
    _store_error = false;
    return true;
}

void DownloadQueue::_load_journal() {
    _jobs.clear();
    const std::string path = std::string(COMMUNITY_ROOT_DIR) + "/" + JOURNAL_PATH;
    if (!engine::file_exists(path)) return;
    engine::FileReadResult file = engine::read_file(path);
    engine::JsonParseResult parsed;
    if (file.error == engine::OK) parsed = engine::parse_json(file.bytes);
    const bool valid = file.error == engine::OK && parsed.ok && parsed.value.is_object() &&
                       parsed.value.value("version", engine::Json()) == 1 &&
                       parsed.value.contains("jobs") && parsed.value["jobs"].is_object();
    if (!valid) {
        // A damaged journal kept in place would refuse every download on every later start; moved
        // aside, its bytes survive and the queue starts empty. The stored levels stay in the
        // library either way.
        if (engine::quarantine_file(path) != engine::OK) {
            engine::log_error("Unable to move the unreadable download queue aside: %s", path);
            _store_error = true;
            _journal_corrupt = true;
        }
        return;
    }
    for (const auto &[key, value] : parsed.value["jobs"].items()) {
        // Each record stands alone: one that fails a check is dropped and the others are kept. The
        // key must equal the stored id and, further down, the hash of address and level id, so the
        // three cannot disagree.
        if (!value.is_object()) continue;
        const auto entry = value.find("entry");
        if (text_of(value, "id") != key || entry == value.end() || !entry->is_object()) continue;
        // A structured binding cannot be captured by the clang this project builds with.
        const engine::Json &fields = value;
        auto is_text = [&fields](const char *member) {
            auto it = fields.find(member);
            return it != fields.end() && it->is_string();
        };
        if (!is_text("level_id") || !is_text("api_url") || !is_text("title")) continue;
        DownloadJob job;
        job.id = key;
        job.level_id = text_of(value, "level_id");
        job.api_url = text_of(value, "api_url");
        job.title = text_of(value, "title");
        job.state = text_of(value, "state");
        if (job_id_for(job.api_url, job.level_id) != key || !known_state(job.state)) continue;
        job.error = text_of(value, "error");
        job.dismissed = value.value("dismissed", engine::Json()) == true;
        job.stage_name = text_of(value, "stage_name");
        // A name that does not fit the pattern is replaced, because staging_path() joins it into a
        // path without looking at it.
        if (!stage_name_valid(job.stage_name, job.id)) job.stage_name = _new_stage_name(job.id);
        job.scene_path = text_of(value, "scene_path");
        job.manifest_path = text_of(value, "manifest_path");
        job.progress = number_of(value, "progress");
        job.download_progress = number_of(value, "download_progress");
        job.preparation_progress = number_of(value, "preparation_progress");
        job.created_at = number_of(value, "created_at");
        job.downloaded_bytes = whole_of(value, "downloaded_bytes");
        job.total_bytes = whole_of(value, "total_bytes");
        job.retry_at = number_of(value, "retry_at");
        job.attempts = whole_of(value, "attempts");
        // No transfer, decode or preparer outlives the process, so a job caught midway goes back
        // to the queue without its delay. `attempts` is kept, so the waits after further failures
        // continue from there.
        if (job.state == "downloading" || job.state == "preparing") {
            job.state = "queued";
            job.retry_at = 0.0;
            job.preparation_progress = 0.0;
            job.error.clear();
        }
        _jobs[key] = std::move(job);
    }
    _scan_dirty = true;
}

// ---- facade operations -------------------------------------------------------------------------

CommunityResult DownloadQueue::enqueue(const engine::Json &entry) {
    if (_journal_corrupt) return CommunityResult::failure(QUEUE_UNREADABLE);
    // `level_id` is read only when `id` is missing, empty or not text.
    std::string level_id = entry.is_object() ? text_of(entry, "id") : "";
    if (level_id.empty() && entry.is_object()) level_id = text_of(entry, "level_id");
    if (!level_id_valid(level_id)) return CommunityResult::failure(NO_IDENTIFIER);
    const std::string api = _host.api_base_url();
    if (api.empty() || !_host.api_configured()) return CommunityResult::failure(NOT_AVAILABLE);

    const std::string id = job_id_for(api, level_id);
    // Asking again for a known level only makes it visible again. Its state and error stay, so a
    // failed job still needs retry().
    if (auto it = _jobs.find(id); it != _jobs.end()) {
        it->second.dismissed = false;
        _write_journal();
        _announce();
        CommunityResult result = CommunityResult::success();
        result.with("job_id", id).with("duplicate", true);
        return result;
    }
    DownloadJob job;
    job.id = id;
    job.level_id = level_id;
    std::string title = entry.is_object() ? text_of(entry, "title") : "";
    job.title = title.empty() ? DEFAULT_TITLE : engine::utf8_cut(title, MAX_TITLE_LENGTH);
    job.api_url = api;
    job.state = "queued";
    job.created_at = _now();
    job.stage_name = _new_stage_name(id);
    _jobs[id] = job;
    _scan_dirty = true;
    // The job has to be in `_jobs` before the write, which saves that map. Taking it out on
    // failure means that success is reported only for a job that is on disk.
    if (!_write_journal()) {
        _jobs.erase(id);
        return CommunityResult::failure(QUEUE_UNSAVED);
    }
    _announce();
    CommunityResult result = CommunityResult::success();
    result.with("job_id", id).with("duplicate", false);
    return result;
}

std::vector<DownloadJob> DownloadQueue::snapshot() const {
    std::vector<DownloadJob> out;
    for (const auto &[id, job] : _jobs)
        if (!job.dismissed) out.push_back(job);
    // The sort is stable, so jobs with equal times keep the order of `_jobs` and do not change
    // places between two snapshots.
    std::stable_sort(out.begin(), out.end(), [](const DownloadJob &a, const DownloadJob &b) {
        return a.created_at < b.created_at;
    });
    return out;
}

// A "ready" state read from the journal is not enough: `_verified_ready` is filled only when a
// preparation completes in this process. Both prepared files must also still exist.
bool DownloadQueue::is_level_ready(const std::string &level_id, const std::string &api) {
    const std::string id = job_id_for(api, level_id);
    auto it = _jobs.find(id);
    if (!_verified_ready.contains(id) || it == _jobs.end() || it->second.state != "ready")
        return false;
    if (engine::file_exists(it->second.scene_path) && engine::file_exists(it->second.manifest_path))
        return true;
    _verified_ready.erase(id);  // the scheduler prepares it again
    return false;
}

CommunityResult DownloadQueue::retry(const std::string &id) {
    auto it = _jobs.find(id);
    if (it == _jobs.end()) return CommunityResult::failure(NOT_IN_QUEUE);
    DownloadJob &job = it->second;
    CommunityResult ok = CommunityResult::success();
    ok.with("job_id", id);
    // Work under way is not restarted; the call reports success and changes nothing.
    if (job.state == "downloading" || job.state == "preparing") return ok;
    // The job and its verified mark are put back together if the write fails. `_invalid_cached` is
    // not touched, so a stored copy already found bad is not tried again.
    const DownloadJob before = job;
    const bool was_verified = _verified_ready.contains(id);
    job.state = "queued";
    job.error.clear();
    job.retry_at = 0.0;
    job.attempts = 0;
    _verified_ready.erase(id);
    if (!_write_journal()) {
        job = before;
        if (was_verified) _verified_ready.insert(id);
        return CommunityResult::failure(QUEUE_UNSAVED);
    }
    _announce();
    return ok;
}

bool DownloadQueue::cancel(const std::string &id) {
    auto it = _jobs.find(id);
    if (it == _jobs.end()) return false;
    // Copied because the erase destroys the job, while a failed write needs it back and the
    // cleanup needs its stage name. Workers are stopped only after the write, so a cancel that
    // fails leaves them running for the restored job.
    const DownloadJob removed = it->second;
    _jobs.erase(it);
    _scan_dirty = true;
    if (!_write_journal()) {
        _jobs[id] = removed;
        return false;
    }
    _verified_ready.erase(id);
    _invalid_cached.erase(id);
    _awaiting_preparer.erase(id);
    bool had_transfer = false;
    if (auto transfer = _transfers.find(id); transfer != _transfers.end()) {
        had_transfer = true;
        DownloadTransport *transport = transfer->second;
        // Unregistered before it is cancelled, so that a signal it still sends is ignored: both
        // transfer handlers compare the sender with the registered transport.
        _transfers.erase(transfer);
        _free_transport(transport, true);
    }
    // A finished transfer keeps its transport while its response waits, so it is freed here too.
    // erase() returns the next position, and stepping again would skip a response.
    for (auto response = _responses.begin(); response != _responses.end();) {
        if (response->job_id == id) {
            had_transfer = true;
            _free_transport(response->transport, true);
            response = _responses.erase(response);
        } else {
            ++response;
        }
    }
    // A running decode deletes the files it names when it ends.
    if (!had_transfer && _decode.job_id != id) _delete_staging_files(removed.stage_name);
    // The preparer keeps the slot until it reports completion. With the id cleared,
    // _on_preparation_completed() frees it and drops the result.
    if (_preparer && _preparer_job_id == id) {
        _preparer->cancel();
        _preparer_job_id.clear();
    }
    _announce();
    return true;
}

// Dismissed jobs are hidden from snapshot() but not removed, so is_level_ready() still answers for
// them and enqueue() can show them again.
void DownloadQueue::dismiss_completed() {
    const auto before = _jobs;
    for (auto &[id, job] : _jobs)
        if (job.state == "ready") job.dismissed = true;
    if (!_write_journal()) _jobs = before;
    _announce();
}

bool DownloadQueue::forget_level(const std::string &level_id) {
    // The ids are collected first because cancel() erases from the map this loop walks. A level
    // can have one job per service address. If a cancel fails, those before it stay cancelled.
    std::vector<std::string> ids;
    for (const auto &[id, job] : _jobs)
        if (job.level_id == level_id) ids.push_back(id);
    for (const std::string &id : ids)
        if (!cancel(id)) return false;
    return true;
}

// ---- scheduler ---------------------------------------------------------------------------------

bool DownloadQueue::_paused_by_service() const {
    return _host.preparation_should_pause();
}

bool DownloadQueue::_interactive() const {
    return _host.preparation_is_interactive();
}

void DownloadQueue::_refresh_scan_list() {
    std::vector<const DownloadJob *> ordered;
    for (const auto &[id, job] : _jobs) ordered.push_back(&job);
    std::stable_sort(ordered.begin(), ordered.end(), [](const DownloadJob *a, const DownloadJob *b) {
        return a->created_at < b->created_at;
    });
    // Ids are kept rather than pointers, since jobs can be erased before their turn. The oldest
    // job comes first, and a cursor left beyond a shorter list starts over.
    _scan_list.clear();
    for (const DownloadJob *job : ordered) _scan_list.push_back(job->id);
    if (_scan_cursor >= _scan_list.size()) _scan_cursor = 0;
    _scan_dirty = false;
}

void DownloadQueue::_process(double) { _schedule(); }

// One pass per frame, in a fixed order. A finished decode is collected first, so if it failed, its
// slot can take the next waiting response in the same frame.
void DownloadQueue::_schedule() {
    const bool paused = _paused_by_service();
    const bool interactive = _interactive();
    if (_preparer) {
        _preparer->set_suspended(paused);
        _preparer->set_interactive_priority(interactive);
    }
    // The job id marks the slot as taken and `done` says that `_decode.result` is complete;
    // reading the result before `done` is true would race with the worker. During a pause the
    // result simply waits.
    if (!_decode.job_id.empty() && _decode.done.load() && !paused) _finish_decode();
    if (!paused && _decode.job_id.empty() && !_preparer && !_responses.empty()) {
        Response response = std::move(_responses.front());
        _responses.pop_front();
        _consume(std::move(response));
    }

    // A write that failed is tried again from memory now and then, so that a moment without
    // storage does not stall the queue until some unrelated change is written.
    if (_store_error && !_journal_corrupt &&
        _ticks_usec() - _last_store_retry_usec >=
            static_cast<std::uint64_t>(STORE_RETRY_SECONDS * 1e6)) {
        _last_store_retry_usec = _ticks_usec();
        if (_write_journal()) engine::log_info("The download queue was saved again.");
    }

    if (!_store_error) {
        if (_scan_dirty) _refresh_scan_list();
        const std::size_t count = _scan_list.size();
        const std::size_t visits = std::min<std::size_t>(count, MAX_JOBS_PER_FRAME);
        const std::string api = _host.api_base_url();
        const double now = _now();
        const std::size_t first = _scan_cursor;
        // Visits go on where the last frame stopped. With 10 jobs and a limit of, say, 4, the
        // frames see 0-3, 4-7, then 8, 9, 0 and 1. The cursor moves before the checks, so a
        // `break` resumes behind the current job.
        for (std::size_t k = 0; k < visits; ++k) {
            const std::size_t index = (first + k) % count;
            _scan_cursor = (index + 1) % count;
            auto it = _jobs.find(_scan_list[index]);
            if (it == _jobs.end()) continue;
            DownloadJob &job = it->second;
            const bool busy = !_decode.job_id.empty() || _preparer != nullptr;
            // A downloaded job is "queued" again while its response waits. Without this check it
            // would be fetched a second time.
            const bool waiting = std::any_of(_responses.begin(), _responses.end(),
                                             [&](const Response &r) { return r.job_id == job.id; });
            if (waiting) continue;
            // A ready job from an earlier start, or one whose files have gone, is sent through the
            // queue again to be prepared anew.
            if (job.state == "ready" && !_verified_ready.contains(job.id)) {
                if (paused || busy) continue;
                job.state = "queued";
            }
            if (job.state != "queued") continue;
            // Jobs of another service address stay queued until that address is configured again.
            if (job.api_url != api) continue;
            if (job.retry_at > now) continue;
            // A job that is fully downloaded needs the decode slot, not the network. Without this
            // line it would fall through to a new transfer whenever the slot is taken.
            if (job.download_progress >= 1.0 && (busy || paused)) continue;
            // The stored copy is tried before the network and needs no online access. A copy that
            // a decode has already found bad is passed over.
            if (!paused && !busy && !_invalid_cached.contains(job.id)) {
                const engine::Json info = _host.cached_download_info(job.level_id, api);
                if (!text_of(info, "path").empty()) {
                    job.download_progress = 1.0;
                    _start_decode(job, "cached", info, nullptr);
                    continue;
                }
            }
            if (_decode.job_id == job.id) continue;
            if (static_cast<int>(_transfers.size()) >= MAX_TRANSFERS) break;
            // Counts running transfers, responses that wait and the download being decoded, so
            // fast transfers cannot pile up files while decoding or preparation lags behind.
            const int staged = static_cast<int>(_transfers.size() + _responses.size()) +
                               (_decode.transport ? 1 : 0);
            if (staged >= MAX_STAGED_TRANSFERS) break;
            if (!_host.online_access_allowed() || !_host.api_configured()) continue;
            _start_transfer(job);
        }
    }

    // Changes are gathered into one signal per interval, and the first goes out without waiting.
    // The flag is cleared before the emit, so a change made by a listener can ask for another.
    if (_notify_pending) {
        const std::uint64_t now_usec = _ticks_usec();
        if (!_notified_once ||
            now_usec - _last_notify_usec >= static_cast<std::uint64_t>(NOTIFY_INTERVAL_SECONDS * 1e6)) {
            _notify_pending = false;
            _notified_once = true;
            _last_notify_usec = now_usec;
            jobs_changed.emit();
        }
    }
}

// ---- transfers ---------------------------------------------------------------------------------

void DownloadQueue::_free_transport(DownloadTransport *transport, bool cancel) {
    // Null is normal here: a decode from the stored copy has no transport.
    if (!transport) return;
    if (cancel) transport->cancel();
    transport->queue_free();
}

void DownloadQueue::_start_transfer(DownloadJob &job) {
    job.state = "downloading";
    job.error.clear();
    if (job.stage_name.empty()) job.stage_name = _new_stage_name(job.id);
    // The state is saved before the network is used. A job that cannot be saved ends in "error"
    // and waits for retry().
    if (!_write_journal()) {
        job.state = "error";
        job.error = QUEUE_UNSAVED;
        _announce();
        return;
    }
    DownloadTransport *transport = _transport_factory ? _transport_factory() : nullptr;
    // The callbacks get a copy of the id because they can run after the job was erased, when a
    // reference to it would dangle.
    const std::string id = job.id;
    if (!transport) {
        _on_transfer_completed(id, nullptr,
                               {{"ok", false}, {"error", CANT_CONTACT}, {"retryable", false}});
        return;
    }
    // Registered before begin(), because a completion that arrives during that call is accepted
    // only from a registered transport.
    _transfers[id] = transport;
    add_child(transport);
    transport->completed.connect(this, [this, id, transport](engine::Json result) {
        _on_transfer_completed(id, transport, std::move(result));
    });
    transport->download_progress.connect(
        this, [this, id, transport](std::int64_t bytes, std::int64_t total) {
            _on_transfer_progress(id, transport, bytes, total);
        });
    const std::string url = job.api_url + "/levels/" + engine::percent_encode(job.level_id);
    // A failed start takes the same path as a failed transfer, which unregisters and frees the
    // transport and marks the job as failed.
    if (transport->begin(url, staging_path(job.stage_name)) != engine::OK) {
        _on_transfer_completed(id, transport,
                               {{"ok", false}, {"error", CANT_CONTACT}, {"retryable", false}});
        return;
    }
    _announce();
}

void DownloadQueue::_on_transfer_progress(const std::string &job_id, DownloadTransport *transport,
                                          std::int64_t bytes, std::int64_t total) {
    // A cancelled transport can still report. Comparing the pointer drops it even when the same
    // job already has a new one.
    auto registered = _transfers.find(job_id);
    if (registered == _transfers.end() || registered->second != transport) return;
    auto it = _jobs.find(job_id);
    if (it == _jobs.end()) return;
    DownloadJob &job = it->second;
    job.downloaded_bytes = std::max<std::int64_t>(0, bytes);
    job.total_bytes = std::max<std::int64_t>(0, total);
    job.download_progress =
        job.total_bytes > 0 ? clamp01(double(job.downloaded_bytes) / double(job.total_bytes)) : 0.0;
    // The transfer fills the first half of the total and preparation the second: 3 MB of 4 MB is
    // 0.75 of the download and 0.375 overall. With an unknown total both stay at 0.
    job.progress = job.download_progress * 0.5;
    _announce();
}

void DownloadQueue::_on_transfer_completed(const std::string &job_id,
                                           DownloadTransport *transport, engine::Json result) {
    if (transport) {
        auto registered = _transfers.find(job_id);
        if (registered == _transfers.end() || registered->second != transport) return;
        _transfers.erase(registered);
    }
    // A failure needs no decode slot and is handled at once; a success joins `_responses` until
    // the slot is free.
    if (result.value("ok", engine::Json(false)) != true) {
        _consume(Response{job_id, std::move(result), transport});
        return;
    }
    auto it = _jobs.find(job_id);
    if (it == _jobs.end()) {
        _free_transport(transport, false);
        return;
    }
    DownloadJob &job = it->second;
    job.state = "queued";
    job.download_progress = 1.0;
    job.preparation_progress = 0.0;
    job.progress = 0.5;
    _responses.push_back(Response{job_id, std::move(result), transport});
    _write_journal();
    _announce();
}

// Takes over the response's transport: each path frees it or passes it on to _start_decode().
void DownloadQueue::_consume(Response response) {
    auto it = _jobs.find(response.job_id);
    if (it == _jobs.end()) {
        _free_transport(response.transport, false);
        return;
    }
    DownloadJob &job = it->second;
    if (response.result.value("ok", engine::Json(false)) != true) {
        _free_transport(response.transport, false);
        if (response.result.value("retryable", engine::Json(false)) == true) {
            job.attempts += 1;
            // The wait doubles with each attempt: 2, 4, 8, 16 and 32 seconds, then 60, as 2^6 = 64
            // is cut to 60. Limiting the exponent keeps a huge count from the journal harmless.
            const double wait = std::min(60.0, std::pow(2.0, double(std::min<std::int64_t>(6, job.attempts))));
            job.retry_at = _now() + wait;
            job.state = "queued";
            const std::string error = text_of(response.result, "error");
            job.error = error.empty() ? INTERRUPTED : error;
            _write_journal();
            _announce();
        } else {
            // Staged files are deleted only for a final failure. After one that can be retried
            // they stay, and the next transfer uses the same stage name.
            _delete_staging_files(job.stage_name);
            const std::string error = text_of(response.result, "error");
            _fail(job, error.empty() ? DOWNLOAD_FAILED : error);
        }
        return;
    }
    _start_decode(job, "download", response.result, response.transport);
}

// ---- decoding ----------------------------------------------------------------------------------

void DownloadQueue::_start_decode(DownloadJob &job, const std::string &kind, engine::Json input,
                                  DownloadTransport *transport) {
    // Setting the id takes the decode slot, so callers make sure it is free. The job is copied
    // because _finish_decode() must be able to name its files even after a cancel.
    _decode.job_id = job.id;
    _decode.kind = kind;
    _decode.job = job;
    _decode.transport = transport;
    // Reset before the thread starts; doing it afterwards could wipe out the worker's answer.
    _decode.result = engine::Json::object();
    _decode.done = false;
    job.state = "preparing";
    job.preparation_progress = 0.0;
    job.progress = 0.5;
    // The worker gets copies of what it needs, since `job` may be erased while it runs.
    const std::string level_id = job.level_id;
    const std::string staged_level = staging_path(job.stage_name) + ".level.velmora.tmp";
    const bool started = _decode.thread.start(
        [this, kind, input = std::move(input), level_id, staged_level] {
            engine::Json result = kind == "cached"
                                      ? DownloadCacheWorker::load_cached_definition(input, level_id)
                                      : DownloadCacheWorker::prepare_download(input, level_id,
                                                                              staged_level);
            _decode.result = std::move(result);
            _decode.done.store(true);  // publishes `result` to the main thread
        },
        engine::WorkerThread::Priority::Low);
    // The slot is given back before the job fails; left taken, it would block every later decode
    // and preparation.
    if (!started) {
        _decode.job_id.clear();
        _free_transport(_decode.transport, false);
        _decode.transport = nullptr;
        _fail(job, CANT_PREPARE);
        return;
    }
    _write_journal();
    _announce();
}

void DownloadQueue::_finish_decode() {
    if (_decode.thread.is_started()) _decode.thread.join();
    const engine::Json result = std::move(_decode.result);
    // All fields are taken out and the slot emptied before the result is judged, so no early
    // return below can leave it occupied.
    const std::string id = _decode.job_id;
    const std::string kind = _decode.kind;
    const DownloadJob copy = _decode.job;
    _free_transport(_decode.transport, false);
    _decode.transport = nullptr;
    _decode.job_id.clear();
    _decode.done = false;

    auto it = _jobs.find(id);
    // The job may be gone, or cancelled and queued again under the same id with a new stage name.
    // The outdated result is dropped, and only the files under the old name are deleted.
    if (it == _jobs.end() || it->second.stage_name != copy.stage_name) {
        _delete_staging_files(copy.stage_name);
        return;
    }
    DownloadJob &job = it->second;
    const bool ok = result.value("ok", engine::Json(false)) == true;
    // A bad stored copy is not shown as an error. The job returns to the queue, and the mark in
    // `_invalid_cached` makes a later visit download the level instead.
    if (!ok && kind == "cached") {
        _invalid_cached.insert(id);
        job.state = "queued";
        job.download_progress = 0.0;
        job.progress = 0.0;
        _write_journal();
        _announce();
        return;
    }
    if (!ok) {
        _delete_staging_files(job.stage_name);
        const std::string error = text_of(result, "error");
        _fail(job, error.empty() ? LEVEL_INVALID : error);
        return;
    }
    // A cached result came from the stored copy and needs no storing. A download replaces that
    // copy, so the mark against it is lifted.
    if (kind == "download") {
        CommunityResult stored = _host.store_decoded_download(job.entry(), result, job.api_url);
        if (!stored.ok) {
            _fail(job, stored.error.empty() ? CANT_STORE : stored.error);
            return;
        }
        _delete_staging_files(job.stage_name);
        _invalid_cached.erase(id);
    }
    job.retry_at = 0.0;
    job.attempts = 0;
    job.error.clear();
    _start_preparation(job, result.value("level", engine::Json::object()),
                       text_of(result, "fingerprint"));
}

// ---- preparation -------------------------------------------------------------------------------

void DownloadQueue::_start_preparation(DownloadJob &job, const engine::Json &level,
                                       const std::string &fingerprint) {
    job.state = "preparing";
    job.download_progress = 1.0;
    job.preparation_progress = 0.0;
    job.progress = 0.5;
    if (!_write_journal()) {
        job.state = "error";
        job.error = QUEUE_UNSAVED;
        _announce();
        return;
    }
    DownloadPreparer *preparer = _preparer_factory ? _preparer_factory() : nullptr;
    if (!preparer) {
        // The level is stored and plays from the library; it becomes ready once a preparer
        // exists (set_preparer_factory puts it back in the queue).
        if (_awaiting_preparer.insert(job.id).second)
            engine::log_info("Download %s waits for a level preparer.", job.level_id);
        _announce();
        return;
    }
    const std::string id = job.id;
    // Set before begin(), because the handlers accept reports only from the current preparer and
    // job. A non-null `_preparer` also keeps the slot taken.
    _preparer = preparer;
    _preparer_job_id = id;
    add_child(preparer);
    preparer->progress.connect(this, [this, id, preparer](double value) {
        _on_preparation_progress(id, preparer, value);
    });
    preparer->completed.connect(this, [this, id, preparer](engine::Json result) {
        _on_preparation_completed(id, preparer, std::move(result));
    });
    // Given before begin() so that the work starts with the right priority; _schedule() refreshes
    // it every frame afterwards.
    preparer->set_interactive_priority(_interactive());
    preparer->begin(level, fingerprint);
    _announce();
}

void DownloadQueue::_on_preparation_progress(const std::string &job_id, DownloadPreparer *preparer,
                                             double value) {
    if (_preparer != preparer || _preparer_job_id != job_id) return;
    auto it = _jobs.find(job_id);
    if (it == _jobs.end()) return;
    it->second.preparation_progress = clamp01(value);
    // Preparation fills the second half: a value of 0.4 shows as 0.7 overall.
    it->second.progress = 0.5 + 0.5 * it->second.preparation_progress;
    _announce();
}

void DownloadQueue::_on_preparation_completed(const std::string &job_id,
                                              DownloadPreparer *preparer, engine::Json result) {
    if (_preparer != preparer) return;
    // cancel() empties the id but leaves the preparer in place. It is released here in either
    // case, or the slot would stay taken, and a cancelled result goes no further.
    const bool still_ours = _preparer_job_id == job_id;
    _preparer = nullptr;
    _preparer_job_id.clear();
    preparer->queue_free();
    auto it = _jobs.find(job_id);
    if (!still_ours || it == _jobs.end()) return;
    DownloadJob &job = it->second;
    // `ok` alone is not enough: the result must also say that the files were stored, since
    // is_level_ready() looks for them on disk.
    if (result.value("ok", engine::Json(false)) != true ||
        result.value("stored", engine::Json(false)) != true) {
        const std::string error = text_of(result, "error");
        _fail(job, error.empty() ? PREPARED_UNSAVED : error);
        return;
    }
    job.state = "ready";
    job.error.clear();
    job.progress = job.download_progress = job.preparation_progress = 1.0;
    job.scene_path = text_of(result, "scene_path");
    job.manifest_path = text_of(result, "manifest_path");
    _verified_ready.insert(job_id);
    // A ready state that could not be saved is shown as an error, so it can be retried; retry()
    // then removes the verified mark set above.
    if (!_write_journal()) {
        job.state = "error";
        job.error = QUEUE_UNSAVED;
    }
    _announce();
}

// An "error" job is not picked up by _schedule() until retry() queues it again. `job` must be the
// element inside `_jobs`, because the write saves that map.
void DownloadQueue::_fail(DownloadJob &job, const std::string &message) {
    job.state = "error";
    job.error = message;
    _write_journal();
    _announce();
}

}  // namespace velmora
