/*
 * Carries the times of finished runs to the community service and reads a level's Top 10.
 * `queue_completed` puts an eligible time in the journal `_pending`; `retry_pending` copies due
 * entries into `_queue` and starts a `_flush` worker for each; the worker checks the course, posts
 * the time and takes the entry out of the journal once it is settled. A timer, `sync_pending` and
 * the end of each worker start the next pass. Status lines live in `_sync_states`, under the same
 * keys as the journal. `load` replaces the journal, so it belongs before the first queued time.
 */
#include "game/community/world_time_uploader.h"

#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/io/hex.h"
#include "engine/io/sha256.h"
#include "engine/io/unicode.h"
#include "game/level/velmora_level_package.h"

namespace velmora {
namespace {

// One day: 24 * 60 * 60 * 1000. One more than this serves below as "no time yet", because it loses
// against every valid time.
constexpr std::int64_t MAX_MILLISECONDS = 86400000;
constexpr const char *UPLOADING = "Uploading your world time…";

bool is_course_revision(const std::string &text) {
    return engine::is_lower_hex(text, 64);
}
bool is_course_fingerprint(const std::string &text) {
    // The prefix "import-" is 7 characters long, so the digest begins at index 7 and the whole
    // text has 71 characters.
    return text.rfind("import-", 0) == 0 && engine::is_lower_hex(text.substr(7), 64);
}

// A finite whole number, or nullopt.
std::optional<std::int64_t> whole(const engine::Json &value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    // A float passes when it has no fraction: 61234.0 gives 61234, 61234.5 gives nullopt. Below
    // 9e15 a double still holds every whole number exactly and the cast cannot overflow.
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (std::isfinite(number) && std::floor(number) == number && std::fabs(number) < 9e15)
            return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

// The time is left out here; `set_sync_state` adds it and brings the other fields into their final
// form.
engine::Json state_of(const char *state, const char *stage, const char *message,
                      bool retryable = false) {
    return {{"state", state}, {"stage", stage}, {"message", message}, {"retryable", retryable}};
}

}  // namespace

WorldTimeUploader::WorldTimeUploader(Host host, Storage storage)
    : _host(std::move(host)), _storage(std::move(storage)) {
    set_name("WorldTimeUploader");
}

WorldTimeUploader::~WorldTimeUploader() = default;

void WorldTimeUploader::_enter_tree() {
    // A node can enter the tree more than once; the timer of the first entry is kept, so there are
    // never two of them retrying.
    if (_timer) return;
    _timer = new engine::Timer();
    _timer->set_name("WorldTimeRetryTimer");
    _timer->set_wait_time(RETRY_SECONDS);
    _timer->set_process_mode(engine::Node::ProcessMode::ALWAYS);
    _timer->timeout.connect(this, [this] { retry_pending(); });
    add_child(_timer);
    _timer->start();
}

// Microseconds to milliseconds: 2500000 ticks give 2500. The values are compared with the gates in
// `_retry_after`, which come from this same clock and are not written to the journal.
std::int64_t WorldTimeUploader::_now_msec() const {
    return tree() ? static_cast<std::int64_t>(tree()->clock().ticks_usec() / 1000) : 0;
}

// Empty while no one is signed in. Status lines set then are filed under a key with an empty
// player part, apart from those of any account.
std::string WorldTimeUploader::_current_player() const {
    const PlayGamesIdentity identity = _host.account();
    return identity.ok ? identity.player_id : std::string();
}

// A failed write leaves the entry in memory, where it can still upload during this run. The flag
// lets `sync_state` ask the player to keep the game open.
void WorldTimeUploader::_save_journal() {
    _save_failed = !_storage.save(JOURNAL_PATH, _pending);
}

std::string WorldTimeUploader::Upload::level_id() const {
    return engine::json_text(entry, "level_id");
}
std::int64_t WorldTimeUploader::Upload::milliseconds() const {
    return entry.value("milliseconds", std::int64_t(0));
}

// Expects a code already passed through `public_error_code`. The order decides: an expired grant
// first, then the reasons that lie in the server's configuration, then any other code, and last
// the caller's own text. "google_token_exchange_400_invalid_client" ends in "_invalid_client" and
// so gives the configuration message.
std::string WorldTimeUploader::auth_explanation(const std::string &error_code,
                                                const std::string &fallback) {
    if (error_code.find("_invalid_grant") != std::string::npos)
        return "Google's authorization expired or was rejected. A new authorization will be "
               "requested automatically.";
    for (const char *reason :
         {"invalid_client", "deleted_client", "unauthorized_client", "service_disabled",
          "access_not_configured", "insufficient_scope", "redirect_uri_mismatch", "invalid_request",
          "invalid_scope", "org_internal"}) {
        const std::string tail = std::string("_") + reason;
        // The length is compared first because the subtraction is unsigned and would wrap around
        // for a code shorter than the tail.
        if (error_code.size() >= tail.size() &&
            error_code.compare(error_code.size() - tail.size(), tail.size(), tail) == 0)
            return "The Community server's Google configuration needs to be corrected. You do "
                   "not need to reconnect.";
    }
    if (!error_code.empty() ||
        fallback == "Google Play Games authentication was rejected. Reconnect and try again.")
        return "The Community server could not confirm Google authorization. Your time is kept "
               "and will retry automatically.";
    return fallback;
}

// ---- Top 10 ------------------------------------------------------------------------------------

engine::Task<CommunityResult> WorldTimeUploader::top_times(std::string level_id) {
    // Every failure carries an empty "rows" array, so a caller can read the rows without first
    // asking whether the request succeeded.
    auto no_rows = [](CommunityResult result) {
        result.with("rows", engine::Json::array());
        return result;
    };
    // Only a level that cannot have times says "not worth another try", in the record form too
    // (where a missing flag reads as "try again"); every other failure may be tried again and
    // says so, since a missing typed flag reads as "no".
    const auto never_again = [&](CommunityResult result) {
        result.retryable = false;
        result.with("retryable", false);
        return no_rows(result);
    };
    const auto retry_later = [&](CommunityResult result) {
        result.retryable = true;
        return no_rows(result);
    };
    if (!engine::is_lower_hex(level_id, 32))
        co_return never_again(CommunityResult::failure(
            "World times are only available for published Community levels."));
    if (!_host.online_access_allowed()) co_return retry_later(_host.online_access_error());
    // The address can change while the request is suspended. It is remembered here and compared
    // afterwards, so that an answer from the former server is not shown as the current one's.
    const std::string base = _host.api_base_url();
    CommunityResult reply =
        co_await _host.request("GET", "/levels/" + level_id + "/times", engine::Json::object(), "");
    if (_host.api_base_url() != base)
        co_return retry_later(
            CommunityResult::failure("The community server changed. Please try again."));
    if (!reply.ok) {
        const std::int64_t status = reply.status.value_or(0);
        if (status == 404 || status == 410) {
            reply.error = "This Community level is no longer available.";
            co_return never_again(reply);
        }
        co_return retry_later(reply);
    }

    const engine::Json &data = reply.data;
    const std::string revision = engine::json_text(data, "course_revision");
    const engine::Json rows = data.value("rows", engine::Json());
    const auto invalid = [&] {
        return retry_later(CommunityResult::failure("The community server returned invalid data."));
    };
    // One wrong field refuses the whole answer; a partly valid table is not shown. The level id
    // must be the one asked for, and the revision must be well formed because `_flush` compares it
    // with the run's own.
    if (engine::json_text(data, "level_id") != level_id || !is_course_revision(revision) ||
        !rows.is_array() || rows.size() > 10)
        co_return invalid();
    engine::Json cleaned = engine::Json::array();
    // Times may repeat but not fall: 61000, 61000, 62500 is accepted, 62500, 61000 is refused.
    // Starting at 1 keeps the first row to the same lower bound.
    std::int64_t previous = 1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const engine::Json &row = rows[i];
        if (!row.is_object() || !row.contains("player_name") || !row["player_name"].is_string())
            co_return invalid();
        // The rank must be the row's place counted from 1, so equal times still need ranks 1 and
        // 2, not 1 and 1. A float such as 2.0 is accepted for 2.
        const engine::Json rank = row.value("rank", engine::Json());
        if (!rank.is_number() || !std::isfinite(rank.get<double>()) ||
            rank.get<double>() != double(i + 1))
            co_return invalid();
        const std::optional<std::int64_t> ms = whole(row.value("milliseconds", engine::Json()));
        if (!ms || *ms < 1 || *ms < previous || *ms > MAX_MILLISECONDS) co_return invalid();
        previous = *ms;
        // Control characters go first, so that spaces hidden behind them are trimmed as well; the
        // cut to 32 comes last. A name with nothing left refuses the answer.
        const std::string name = engine::utf8_cut(
            engine::trim_text(engine::strip_controls(row["player_name"].get<std::string>())), 32);
        if (name.empty()) co_return invalid();
        cleaned.push_back(
            {{"rank", std::int64_t(i + 1)}, {"player_name", name}, {"milliseconds", *ms}});
    }
    CommunityResult result = CommunityResult::success();
    // The revision goes along with the rows because `_flush` uses this call to learn which version
    // of the course the server now ranks.
    result.with("rows", cleaned).with("course_revision", revision);
    co_return result;
}

// ---- scheduling --------------------------------------------------------------------------------

void WorldTimeUploader::sync_pending() {
    if (!_host.online_access_allowed()) return;
    const PlayGamesIdentity identity = _host.account();
    if (!identity.ok) return;
    // The journal names its owner by the SHA-256 of the player id, so the id is hashed before it
    // is compared.
    const std::string owner = engine::sha256_hex(identity.player_id);
    for (const auto &[key, entry] : _pending.items()) {
        if (engine::json_text(entry, "owner") == owner &&
            engine::json_text(entry, "api_url") == _host.api_base_url())
            _retry_after.erase(key);
    }
    retry_pending();
}

// Starts workers for the entries that are due, and may be called at any time: entries of another
// account or address, behind a gate or already being uploaded are passed over. They stay in the
// journal for a later pass.
void WorldTimeUploader::retry_pending() {
    if (!is_inside_tree() || !_host.online_access_allowed() || !_host.api_configured()) return;
    const PlayGamesIdentity identity = _host.account();
    if (!identity.ok || identity.player_id.empty()) return;
    const std::string base = _host.api_base_url();
    // A refused sign-in holds back the whole pass, not one entry, since every upload would need
    // the same sign-in.
    if (!_host.sign_in_backoff(base, _host.auth_epoch(), identity.player_id).empty()) return;
    const std::string owner = engine::sha256_hex(identity.player_id);
    const std::int64_t now = _now_msec();
    for (const auto &[key, entry] : _pending.items()) {
        if (_workers.size() >= MAX_WORKERS) break;
        if (engine::json_text(entry, "owner") != owner ||
            engine::json_text(entry, "api_url") != base)
            continue;
        if (auto gate = _retry_after.find(key); gate != _retry_after.end() && gate->second > now)
            continue;
        const std::string level_id = engine::json_text(entry, "level_id");
        // One worker per address, level and player. A better time queued during an upload
        // therefore waits until that worker has ended.
        const std::string worker_key = base + "|" + level_id + "|" + identity.player_id;
        if (_workers.contains(worker_key)) continue;
        Upload record;
        record.entry = entry;
        // The epoch and the player are fixed here. After each wait the worker compares them with
        // the current ones, so a time cannot go out under an account that signed in later.
        record.epoch = _host.auth_epoch();
        record.player_id = identity.player_id;
        // Adds the course version to the worker key: a time accepted for one revision says nothing
        // about the next one.
        record.acknowledged_key = worker_key + "|" + engine::json_text(entry, "fingerprint") + "|" +
                                  engine::json_text(entry, "course_revision");
        record.pending_key = key;
        _queue[worker_key] = record;
        // Marked before the deferred call runs, so that a second pass in between does not start
        // another worker for the same key. Deferring also keeps `_flush`, which erases from
        // `_pending`, out of this loop over it.
        _workers.insert(worker_key);
        call_deferred([this, worker_key] { _flush(worker_key); });
    }
}

// Whether the journal still holds this upload's run, and not a better one that replaced it. With
// an upload of 61000, an entry of 61000 matches; an entry of 60500 does not, and has to survive
// the end of this upload. Another fingerprint or revision does not match either.
bool WorldTimeUploader::_pending_matches(const Upload &record) const {
    auto it = _pending.find(record.pending_key);
    return it != _pending.end() &&
           engine::json_text(*it, "fingerprint") ==
               engine::json_text(record.entry, "fingerprint") &&
           engine::json_text(*it, "course_revision") ==
               engine::json_text(record.entry, "course_revision") &&
           it->value("milliseconds", std::int64_t(0)) >= record.milliseconds();
}

// Settles an entry, whether its time was accepted or its course can no longer take it. An entry
// replaced in the meantime is left alone, together with its gate.
void WorldTimeUploader::_acknowledge(const Upload &record) {
    if (!_pending_matches(record)) return;
    _pending.erase(record.pending_key);
    _retry_after.erase(record.pending_key);
    _save_journal();
}

// The answers that another try would not change: the level is gone or its revision differs. The
// same codes from the sign-in stage speak of the account, not of the course, and leave the entry
// waiting.
bool WorldTimeUploader::_target_unavailable(const CommunityResult &result) {
    const std::int64_t status = result.status.value_or(0);
    return (status == 404 || status == 409 || status == 410) && result.stage != "authentication";
}

void WorldTimeUploader::_record_state(const Upload &record, engine::Json state,
                                      std::optional<std::int64_t> milliseconds) {
    // `set_sync_state` builds its key from the current address, so a state from an upload to
    // another address would be filed under the wrong server.
    if (engine::json_text(record.entry, "api_url") != _host.api_base_url()) return;
    const std::string final_state = engine::json_text(state, "state");
    if (auto pending = _pending.find(record.pending_key);
        pending != _pending.end() &&
        pending->value("milliseconds", MAX_MILLISECONDS + 1) < record.milliseconds() &&
        (final_state == "published" || final_state == "outside_top10" ||
         final_state == "unavailable"))
        return;  // the status line follows the better time waiting behind this one
    set_sync_state(record.level_id(), milliseconds.value_or(record.milliseconds()),
                   std::move(state), record.player_id);
}

// Reports a failed upload without touching the journal: callers first call `_acknowledge` where
// the entry is to go. An entry that stays is tried again once its gate has passed.
void WorldTimeUploader::_failed(const Upload &record, CommunityResult result,
                                const std::string &stage) {
    const bool terminal = _target_unavailable(result);
    // The stage named by the result itself is more exact than the caller's step: a submission can
    // fail during its sign-in, and the text is then chosen by `auth_explanation`.
    const std::string used_stage = !result.stage.empty() ? result.stage : stage;
    const std::string code = public_error_code(result.error_code);
    engine::Json state =
        terminal
            ? state_of("unavailable", "",
                       "This course is unavailable or has changed. Download its current version "
                       "and play again.")
            : state_of(
                  "retrying", "",
                  "Your world time is saved. Community synchronization will resume automatically.",
                  true);
    state["stage"] = used_stage;
    state["error"] =
        used_stage == "authentication" ? auth_explanation(code, result.error) : result.error;
    state["error_code"] = code;
    state["status"] = result.status.value_or(0);
    _record_state(record, std::move(state));
    submission_finished.emit(record.level_id(), result);
}

engine::Task<bool> WorldTimeUploader::_context_matches(const Upload &record) {
    co_return co_await _host.context_matches(engine::json_text(record.entry, "api_url"),
                                             record.epoch, record.player_id);
}

// ---- the worker --------------------------------------------------------------------------------

engine::Task<void> WorldTimeUploader::_flush(std::string worker_key) {
    const CommunityResult unconfirmed = [] {
        CommunityResult result = CommunityResult::failure(
            "Google Play Games could not confirm the account for this run.");
        return result;
    }();
    while (true) {
        auto queued = _queue.find(worker_key);
        if (queued == _queue.end()) break;
        // Copied out of the map before the erase, as the record is needed across all the waits
        // below.
        Upload record = queued->second;
        _queue.erase(queued);
        // The gate is set before the first wait, so any failure below already has its delay.
        // Success removes it in `_acknowledge`. A better time that has replaced the entry gets no
        // gate and can start as soon as this worker ends.
        if (_pending_matches(record)) _retry_after[record.pending_key] = _now_msec() + GATE_MSEC;
        const std::string level_id = record.level_id();

        _record_state(record, state_of("uploading", "identity", UPLOADING));
        if (!co_await _context_matches(record)) {
            _failed(record, unconfirmed, "identity");
            continue;
        }

        std::string revision = engine::json_text(record.entry, "course_revision");
        // A run stored without a revision is tied to the server's current one, but only if that
        // level's content gives the fingerprint of the course that was played. Otherwise the time
        // would count for a different course.
        if (!is_course_revision(revision)) {
            CommunityResult lookup =
                co_await _host.request("GET", "/levels/" + level_id, engine::Json::object(), "");
            if (!lookup.ok) {
                if (_target_unavailable(lookup)) _acknowledge(record);
                _failed(record, lookup, "course_lookup");
                continue;
            }
            const engine::Json level = lookup.data.value("level", engine::Json());
            const std::string found = engine::json_text(lookup.data, "course_revision");
            if (!level.is_object() || !is_course_revision(found) ||
                VelmoraLevelPackage::content_id(level) !=
                    engine::json_text(record.entry, "fingerprint")) {
                // The entry is dropped, because the played content is not what the server holds.
                _acknowledge(record);
                CommunityResult mismatch = CommunityResult::failure(
                    "The world time could not be matched to this published course.");
                // No server sent this status; it makes `_failed` treat the mismatch as final and
                // ask for the current version instead of promising another try.
                mismatch.status = 409;
                _failed(record, mismatch, "course_fingerprint");
                continue;
            }
            revision = found;
        }
        // Asked again because the lookup may have waited, and the account or address can have
        // changed meanwhile.
        if (!co_await _context_matches(record)) {
            _failed(record, unconfirmed, "identity");
            continue;
        }

        // The server has already taken an equal or better time for this course version in this
        // run: with 60500 accepted, an upload of 61000 ends here. The status line then shows
        // 60500, not the slower time.
        if (auto accepted = _acknowledged.find(record.acknowledged_key);
            accepted != _acknowledged.end() && accepted->second <= record.milliseconds()) {
            const std::int64_t accepted_ms = accepted->second;
            if (_pending_matches(record)) _acknowledge(record);
            engine::Json state = state_of("published", "complete", "Your world time is published.");
            state["status"] = 0;  // no request was needed
            _record_state(record, std::move(state), accepted_ms);
            continue;
        }

        _record_state(record, state_of("uploading", "ranking_lookup", UPLOADING));
        // The rows are not used here; the call tells whether the level still exists and which
        // revision it has, before the time is sent.
        CommunityResult top = co_await top_times(level_id);
        if (!top.ok) {
            if (_target_unavailable(top) || top.status.value_or(0) == 404 ||
                top.status.value_or(0) == 410)
                _acknowledge(record);
            _failed(record, top, "ranking_lookup");
            continue;
        }
        if (!co_await _context_matches(record)) {
            _failed(record, unconfirmed, "identity");
            continue;
        }
        // The time was driven on another revision than the one now ranked, so the entry is dropped
        // and the player is told to fetch the current version.
        if (top.value("course_revision") != revision) {
            _acknowledge(record);
            CommunityResult changed =
                CommunityResult::failure("The published course revision has changed.");
            changed.status = 409;
            _failed(record, changed, "course_revision");
            continue;
        }

        _record_state(record, state_of("uploading", "submission", UPLOADING));
        engine::Json submission = engine::Json::object();
        submission["milliseconds"] = record.milliseconds();
        submission["course_revision"] = revision;
        // The player id goes with the request so that it is signed in as the account that drove
        // the time, not as whoever is current by then.
        CommunityResult sent = co_await _host.request("POST", "/levels/" + level_id + "/times",
                                                      submission, record.player_id);
        if (sent.ok) {
            // A first acceptance starts from one above the maximum, so the minimum takes the sent
            // time. Later ones can lower it but not raise it: 61000 and then 60500 leaves 60500.
            std::int64_t &best =
                _acknowledged.try_emplace(record.acknowledged_key, MAX_MILLISECONDS + 1)
                    .first->second;
            best = std::min(best, record.milliseconds());
        }
        // Both outcomes are final for this entry. After any other failure it stays in the journal
        // and is sent again later.
        if (sent.ok || _target_unavailable(sent)) _acknowledge(record);
        if (!sent.ok) {
            _failed(record, sent, "submission");
            continue;
        }
        // A missing field counts as not qualified, and so does a value that is not the boolean
        // true.
        const bool qualified = sent.data.value("qualified", engine::Json(false)) == true;
        engine::Json state =
            qualified ? state_of("published", "complete", "Your world time is published.")
                      : state_of("outside_top10", "complete",
                                 "Your time is outside the current world Top 10.");
        state["status"] = sent.status.value_or(0);
        _record_state(record, std::move(state));
        submission_finished.emit(level_id, sent);
    }
    // The key is released before the next pass, which would otherwise still skip this level. That
    // pass picks up a better time queued during the upload and entries held back by MAX_WORKERS,
    // without waiting for the timer.
    _workers.erase(worker_key);
    co_await tree()->next_frame();
    call_deferred([this] { retry_pending(); });
}

// ---- the journal and the status lines ----------------------------------------------------------

void WorldTimeUploader::load() {
    _pending = engine::Json::object();
    // Kept in a named variable because the loop's `items()` refers to it until the last entry.
    const engine::Json stored = _storage.load(JOURNAL_PATH);
    for (const auto &[key, value] : stored.items()) {
        if (!engine::is_lower_hex(key, 64) || !value.is_object()) continue;
        auto ms = value.find("milliseconds");
        if (ms == value.end() || !ms->is_number()) continue;
        const double milliseconds = ms->get<double>();
        // Whole milliseconds from 1 to 86400000, the same range that `queue_completed` lets in.
        // The value is tested as a double, before the cast below could meet one that does not fit.
        if (!std::isfinite(milliseconds) || std::floor(milliseconds) != milliseconds ||
            milliseconds < 1 || milliseconds > MAX_MILLISECONDS)
            continue;
        const std::string level_id = engine::json_text(value, "level_id");
        const std::string owner = engine::json_text(value, "owner");
        const std::string fingerprint = engine::json_text(value, "fingerprint");
        const std::string api_url = engine::json_text(value, "api_url");
        const std::string revision = engine::json_text(value, "course_revision");
        if (!engine::is_lower_hex(level_id, 32) || !engine::is_lower_hex(owner, 64) ||
            !is_course_fingerprint(fingerprint) || !_host.address_allowed(api_url))
            continue;
        // An empty revision is allowed, since `_flush` can look it up; a malformed one is not.
        if (!revision.empty() && !is_course_revision(revision)) continue;
        // A revision stored as something other than text refuses the entry. `contains` has to come
        // first, because indexing a constant object with a missing key is undefined.
        if (value.contains("course_revision") && !value["course_revision"].is_string()) continue;
        _pending[key] = {{"level_id", level_id},
                         {"milliseconds", static_cast<std::int64_t>(milliseconds)},
                         {"course_revision", revision},
                         {"fingerprint", fingerprint},
                         {"api_url", api_url},
                         {"owner", owner}};
    }
}

std::string WorldTimeUploader::_key(const std::string &level_id,
                                    const std::string &player_id) const {
    // Address, level and player together: the same level on another server or under another
    // account has its own entry and status line. The key follows the current address, so changing
    // the address changes which lines are found.
    return engine::sha256_hex(_host.api_base_url() + "|" + level_id + "|" + player_id);
}

void WorldTimeUploader::set_sync_state(const std::string &level_id, std::int64_t milliseconds,
                                       engine::Json state, const std::string &player_id) {
    // Uploads pass the player they began with, so a late result does not land under an account
    // that signed in since. Without one the current player is meant.
    const std::string player = player_id.empty() ? _current_player() : player_id;
    if (!state.is_object()) state = engine::Json::object();
    state["milliseconds"] = milliseconds;
    auto retryable = state.find("retryable");
    // Missing or not a boolean becomes false, so the field can be read without a check.
    state["retryable"] =
        retryable != state.end() && retryable->is_boolean() && retryable->get<bool>();
    // Controls are removed before the cut, so they do not use up any of the 280.
    state["error"] =
        engine::utf8_cut(engine::strip_controls(engine::json_text(state, "error")), 280);
    state["error_code"] = public_error_code(engine::json_text(state, "error_code"));
    // Stored before the signal, so that a listener calling `sync_state` already finds the new
    // line.
    _sync_states[_key(level_id, player)] = std::move(state);
    sync_changed.emit(level_id);
}

// Builds the line to show in layers, each overriding the one before: the last recorded state, the
// waiting journal entry, a sign-in back-off, and a failed save. The last three apply only while an
// entry is waiting.
engine::Json WorldTimeUploader::sync_state(const std::string &level_id) const {
    const std::string key = _key(level_id, _current_player());
    engine::Json state = engine::Json::object();
    if (auto it = _sync_states.find(key); it != _sync_states.end()) state = it->second;
    if (auto pending = _pending.find(key); pending != _pending.end()) {
        // After a restart the journal has entries but no status lines exist yet; this stands in
        // until a worker reports.
        if (state.empty()) {
            state = {{"state", "pending"},
                     {"stage", "queued"},
                     {"message", "Your world time is saved on this device and waiting to upload."},
                     {"retryable", true}};
        }
        state["milliseconds"] = (*pending)["milliseconds"];
        const engine::Json backoff = _host.authentication_retry_state();
        if (!backoff.empty()) {
            const std::string code = public_error_code(engine::json_text(backoff, "error_code"));
            state["state"] = "waiting";
            state["stage"] = "authentication";
            state["message"] =
                "Your world time is saved. Community synchronization will resume automatically.";
            // A back-off that is not empty must hold "retry_after_seconds", since it is read
            // without a default.
            state["retry_after_seconds"] = backoff["retry_after_seconds"];
            state["error_code"] = code;
            state["error"] = auth_explanation(code, engine::json_text(backoff, "error"));
            state["status"] = backoff.value("status", engine::Json(0));
        }
        // Comes last so that its message replaces the others: the time exists in memory alone, and
        // closing the game would lose it.
        if (_save_failed) {
            state["message"] =
                "Keep the game open until your time uploads. Saving it for the next launch "
                "failed; check free storage.";
        }
    }
    return state;
}

// Lets through only codes of the form google_source_status_reason whose parts are all known, and
// gives "" for the rest, so no other text from a server reaches the status line.
// "google_token_exchange_400_invalid_grant" leaves "400_invalid_grant" after its head, splits into
// "400" and "invalid_grant", and is returned whole.
std::string WorldTimeUploader::public_error_code(const std::string &code) {
    static const char *const sources[] = {"token_exchange", "app_verification", "player_profile"};
    static const char *const reasons[] = {"invalid_client",        "deleted_client",
                                          "unauthorized_client",   "service_disabled",
                                          "access_not_configured", "insufficient_scope",
                                          "redirect_uri_mismatch", "invalid_request",
                                          "invalid_scope",         "org_internal",
                                          "invalid_grant",         "access_denied",
                                          "invalid_token",         "unauthenticated",
                                          "permission_denied",     "not_found",
                                          "failed_precondition",   "rate_limited",
                                          "transport_error",       "upstream_unavailable",
                                          "invalid_response",      "rejected"};
    const std::string prefix = "google_";
    if (code.rfind(prefix, 0) != 0) return "";
    for (const char *source : sources) {
        const std::string head = prefix + source + "_";
        if (code.rfind(head, 0) != 0) continue;
        const std::string rest = code.substr(head.size());
        // The first underscore is the border, because the reasons contain underscores themselves.
        const std::size_t bar = rest.find('_');
        if (bar == std::string::npos) return "";
        const std::string status = rest.substr(0, bar);
        const std::string reason = rest.substr(bar + 1);
        // Either "0" or three digits from 100 to 599. The digits are tested before `std::stoi`,
        // which would throw on other text.
        const bool status_ok =
            status == "0" ||
            (status.size() == 3 && std::isdigit((unsigned char)status[0]) &&
             std::isdigit((unsigned char)status[1]) && std::isdigit((unsigned char)status[2]) &&
             std::stoi(status) >= 100 && std::stoi(status) <= 599);
        if (!status_ok) return "";
        for (const char *allowed : reasons)
            if (reason == allowed) return code;
        return "";
    }
    return "";
}

// Takes the time of a finished run, stops at the first reason not to send it, and otherwise makes
// it the journal's entry for this level and player and starts a pass. The refusals set a
// "local_only" line and leave the journal unchanged.
void WorldTimeUploader::queue_completed(const engine::Json &level, double elapsed) {
    const std::string level_id = engine::json_text(level, "level_id");
    // Rounded to the nearest millisecond and at least 1: 61.2346 s gives 61235, and 0.0002 s gives
    // 1 instead of 0. A value that is not finite cannot be rounded and becomes 0, which appears
    // just in the status line, as such a run is refused below.
    const std::int64_t milliseconds =
        std::isfinite(elapsed) ? std::max<std::int64_t>(1, std::llround(elapsed * 1000.0)) : 0;
    std::optional<LibraryEntry> entry = _host.course(level_id);
    const PlayGamesIdentity identity = _host.account();
    const bool server_entry = entry && entry->id == level_id && entry->is_server_copy();
    if (!_host.online_access_allowed() || !_host.api_configured() || !identity.ok ||
        !server_entry || !std::isfinite(elapsed) || elapsed <= 0.0 || elapsed > 86400.0) {
        set_sync_state(
            level_id, milliseconds,
            {{"state", "local_only"},
             {"stage", "eligibility"},
             {"message", "Local time saved. This run is not eligible for online submission."}});
        return;
    }
    const std::string current_url = _host.api_base_url();
    // An entry without an address of its own counts as belonging to the current server.
    if (entry->api_url.value_or(current_url) != current_url) {
        set_sync_state(level_id, milliseconds,
                       {{"state", "local_only"},
                        {"stage", "server"},
                        {"message",
                         "This course is unavailable or has changed. Download its "
                         "current version and play again."}});
        return;
    }
    // Computed from the level as it was played, so a stored course altered after its download no
    // longer matches the recorded fingerprint. An entry without a fingerprint passes.
    const std::string fingerprint = VelmoraLevelPackage::content_id(level);
    if (entry->course_fingerprint && *entry->course_fingerprint != fingerprint) {
        set_sync_state(level_id, milliseconds,
                       {{"state", "local_only"},
                        {"stage", "course_fingerprint"},
                        {"message",
                         "The saved course does not match its download. Download it "
                         "again before submitting a world time."}});
        return;
    }
    // Left empty when the library knows no revision; `_flush` then asks the server for it.
    const std::string revision = entry->course_revision && entry->course_revision->is_string()
                                     ? entry->course_revision->get<std::string>()
                                     : std::string();
    const std::string worker_key = current_url + "|" + level_id + "|" + identity.player_id;
    const std::string acknowledged_key = worker_key + "|" + fingerprint + "|" + revision;
    // With 60500 already accepted in this run, a time of 61000 changes nothing, not even the
    // status line.
    if (auto it = _acknowledged.find(acknowledged_key);
        it != _acknowledged.end() && it->second <= milliseconds)
        return;
    const std::string key = _key(level_id, identity.player_id);
    // A waiting time that is equal or better is kept, but only for the same version of the course.
    // A run on another fingerprint or revision replaces the entry even when it is slower, as the
    // two times are not comparable.
    if (auto pending = _pending.find(key);
        pending != _pending.end() && engine::json_text(*pending, "fingerprint") == fingerprint &&
        engine::json_text(*pending, "course_revision") == revision &&
        pending->value("milliseconds", std::int64_t(0)) <= milliseconds)
        return;

    _pending[key] = {
        {"level_id", level_id},        {"milliseconds", milliseconds},
        {"course_revision", revision}, {"fingerprint", fingerprint},
        {"api_url", current_url},      {"owner", engine::sha256_hex(identity.player_id)}};
    // Saved before the status line is set, because the line's error text depends on
    // `_save_failed`.
    _save_journal();
    set_sync_state(
        level_id, milliseconds,
        {{"state", "pending"},
         {"stage", "queued"},
         {"message", "Uploading your world time…"},
         {"retryable", true},
         {"error", _save_failed
                       ? "The upload could not be saved for the next launch. Check free storage."
                       : ""}},
        identity.player_id);
    // The gate belonged to the entry just replaced; without this the new time would wait out the
    // old one's delay. If a worker for this level is still running, the pass skips it and the
    // worker's end starts another.
    _retry_after.erase(key);
    retry_pending();
}

}  // namespace velmora
