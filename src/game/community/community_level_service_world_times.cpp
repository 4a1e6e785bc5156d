// World times: the strictly checked Top 10, and the uploads of the journal's times by at most two
// workers, each confirming the account, the course and its revision before it submits.
#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/io/hex.h"
#include "engine/io/sha256.h"
#include "engine/io/unicode.h"
#include "game/community/community_level_service.h"
#include "game/community/creator_identity.h"
#include "game/level/velmora_level_package.h"

namespace velmora {
namespace {

// One day: 24 x 60 x 60 x 1000 ms. The value one above it serves below as "no time yet", since no
// accepted time can reach it.
constexpr std::int64_t MAX_MILLISECONDS = 86400000;
constexpr const char *UPLOADING = "Uploading your world time…";

// Demands exactly 64 lowercase hex digits, so a missing revision, read as empty text, fails. The
// worker relies on that to notice entries that still need a lookup.
bool is_course_revision(const std::string &text) { return engine::is_lower_hex(text, 64); }

// A finite whole number, or nullopt.
std::optional<std::int64_t> whole(const engine::Json &value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // The limit lies just under 2^53, up to which a double holds every whole number exactly,
        // so the cast loses nothing. 61500.0 gives 61500, while 61500.5, infinity and NaN give
        // nullopt.
        if (std::isfinite(number) && std::floor(number) == number && std::fabs(number) < 9e15)
            return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

// Every sync state starts with the same four fields. Callers add error, error_code or status
// afterwards where they apply.
engine::Json state_of(const char *state, const char *stage, const char *message,
                      bool retryable = false) {
    return {{"state", state}, {"stage", stage}, {"message", message}, {"retryable", retryable}};
}

}  // namespace

std::string CommunityLevelService::WorldTimeUpload::level_id() const {
    return engine::json_text(entry, "level_id");
}
std::int64_t CommunityLevelService::WorldTimeUpload::milliseconds() const {
    return entry.value("milliseconds", std::int64_t(0));
}

std::string CommunityLevelService::_world_time_auth_explanation(const std::string &error_code,
                                                                const std::string &fallback) {
    // Tested first and anywhere in the code, because an expired grant can be cured by a new
    // authorization, while the reasons below cannot be cured by the player.
    if (error_code.find("_invalid_grant") != std::string::npos)
        return "Google's authorization expired or was rejected. A new authorization will be "
               "requested automatically.";
    for (const char *reason : {"invalid_client", "deleted_client", "unauthorized_client",
                               "service_disabled", "access_not_configured", "insufficient_scope",
                               "redirect_uri_mismatch", "invalid_request", "invalid_scope",
                               "org_internal"}) {
        // The reason must end the code and follow an underscore: "token_invalid_scope" matches,
        // "invalid_scope" alone does not. The size check comes first because a code shorter than
        // the tail would make the subtraction wrap around.
        const std::string tail = std::string("_") + reason;
        if (error_code.size() >= tail.size() &&
            error_code.compare(error_code.size() - tail.size(), tail.size(), tail) == 0)
            return "The Community server's Google configuration needs to be corrected. You do "
                   "not need to reconnect.";
    }
    // Any code not recognised above gets this neutral text. With an empty code the fallback is
    // kept, except for the one sentence that would ask the player to reconnect although the upload
    // is retried anyway.
    if (!error_code.empty() ||
        fallback == "Google Play Games authentication was rejected. Reconnect and try again.")
        return "The Community server could not confirm Google authorization. Your time is kept "
               "and will retry automatically.";
    return fallback;
}

// ---- Top 10 ------------------------------------------------------------------------------------

engine::Task<CommunityResult> CommunityLevelService::get_top_times(std::string level_id) {
    // Gives each failure an empty rows array, so a reader can loop over rows without first
    // checking for success.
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
    // Checked before any request, since the id becomes part of the URL path.
    if (!engine::is_lower_hex(level_id, 32))
        co_return never_again(CommunityResult::failure(
            "World times are only available for published Community levels."));
    if (!_online_access_allowed()) co_return retry_later(_online_access_error());
    // The address can change while the request is suspended. It is remembered here and compared
    // afterwards, so a reply from the former server is never shown as the current one's.
    const std::string base = api_base_url();
    CommunityResult reply = co_await _request_json("GET", "/levels/" + level_id + "/times");
    if (api_base_url() != base)
        co_return retry_later(
            CommunityResult::failure("The community server changed. Please try again."));
    if (!reply.ok) {
        const std::int64_t status = reply.status.value_or(0);
        // Only the text is replaced. The status stays on the reply, and the upload worker reads it
        // to tell a vanished level from a passing failure.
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
    // The reply must name the level that was asked for. An empty rows array is valid and ends in
    // success with no rows; one bad field further down rejects the whole list rather than a single
    // row.
    if (engine::json_text(data, "level_id") != level_id || !is_course_revision(revision) ||
        !rows.is_array() || rows.size() > 10)
        co_return invalid();
    engine::Json cleaned = engine::Json::array();
    std::int64_t previous = 1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const engine::Json &row = rows[i];
        if (!row.is_object() || !row.contains("player_name") || !row["player_name"].is_string())
            co_return invalid();
        // The rank must equal the row's position, as 1 or 1.0. The third row must say 3, so gaps,
        // shared ranks and a different order are all refused.
        const engine::Json rank = row.value("rank", engine::Json());
        if (!rank.is_number() || !std::isfinite(rank.get<double>()) ||
            rank.get<double>() != double(i + 1))
            co_return invalid();
        const std::optional<std::int64_t> ms = whole(row.value("milliseconds", engine::Json()));
        // Times may repeat but not fall: 61000, 61000, 62500 passes, while 62500 followed by 61000
        // is invalid. Starting previous at 1 lets any allowed first time through.
        if (!ms || *ms < 1 || *ms < previous || *ms > MAX_MILLISECONDS) co_return invalid();
        previous = *ms;
        // Cleaning comes before the empty check, so a name made up only of control characters and
        // blanks counts as missing.
        const std::string name =
            engine::utf8_cut(engine::trim_text(engine::strip_controls(row["player_name"].get<std::string>())), 32);
        if (name.empty()) co_return invalid();
        // Rows are rebuilt from checked values, so further fields sent by the server do not reach
        // the caller.
        cleaned.push_back({{"rank", std::int64_t(i + 1)}, {"player_name", name}, {"milliseconds", *ms}});
    }
    CommunityResult result = CommunityResult::success();
    result.with("rows", cleaned).with("course_revision", revision);
    co_return result;
}

// ---- scheduling --------------------------------------------------------------------------------

void CommunityLevelService::sync_pending_times() {
    // An explicit sync lifts the waiting time, but only for entries of this account on this
    // server. Entries of other accounts or servers keep theirs. The actual start, with its own
    // checks, is left to the retry pass.
    if (!_online_access_allowed()) return;
    const PlayGamesIdentity identity = CreatorIdentity::verified_account_identity();
    if (!identity.ok) return;
    // Entries hold the owner as a hash of the player id, so the current id must be hashed before
    // it can be compared.
    const std::string owner = engine::sha256_hex(identity.player_id);
    for (const auto &[key, entry] : _pending_world_times.items()) {
        if (engine::json_text(entry, "owner") == owner && engine::json_text(entry, "api_url") == api_base_url())
            _world_time_retry_after.erase(key);
    }
    _retry_pending_world_times();
}

void CommunityLevelService::_retry_pending_world_times() {
    if (!is_inside_tree() || !_online_access_allowed() || !api_configured()) return;
    const PlayGamesIdentity identity = CreatorIdentity::verified_account_identity();
    if (!identity.ok || identity.player_id.empty()) return;
    const std::string base = api_base_url();
    // A non-empty result for this server, epoch and player holds back all uploads, so no worker is
    // started just to meet the same authentication trouble.
    if (!_authentication_retry_result(base, _auth_epoch, identity.player_id).empty()) return;
    const std::string owner = engine::sha256_hex(identity.player_id);
    const std::int64_t now = _now_msec();
    for (const auto &[key, entry] : _pending_world_times.items()) {
        // Checked per entry because the set grows inside this loop. Entries left over are picked
        // up when a finishing worker calls this method again.
        if (_world_time_workers.size() >= MAX_WORLD_TIME_WORKERS) break;
        if (engine::json_text(entry, "owner") != owner || engine::json_text(entry, "api_url") != base) continue;
        // A gate equal to now is already open. With now at 60000, a gate of 60000 lets the entry
        // through and one of 60001 skips it.
        if (auto gate = _world_time_retry_after.find(key);
            gate != _world_time_retry_after.end() && gate->second > now)
            continue;
        const std::string level_id = engine::json_text(entry, "level_id");
        // One worker per server, course and player. If two pending entries share these, the second
        // waits until the first worker has released the key.
        const std::string worker_key = base + "|" + level_id + "|" + identity.player_id;
        if (_world_time_workers.contains(worker_key)) continue;
        WorldTimeUpload record;
        // A copy, because the pending entry may be replaced by a better time or erased while the
        // upload is suspended. _pending_matches later compares the two.
        record.entry = entry;
        record.epoch = _auth_epoch;
        record.player_id = identity.player_id;
        // Fingerprint and revision are part of this key, so a time accepted for one revision does
        // not suppress an upload for the next.
        record.acknowledged_key = worker_key + "|" + engine::json_text(entry, "fingerprint") + "|" +
                                  engine::json_text(entry, "course_revision");
        record.pending_key = key;
        _world_time_queue[worker_key] = record;
        // Reserved before the deferred call runs, so another pass in between cannot start a second
        // worker for the same key.
        _world_time_workers.insert(worker_key);
        // Deferred because a worker can erase pending entries, which must not happen while this
        // loop walks them. The key is captured by value since the local is gone by then.
        call_deferred([this, worker_key] { _flush_world_times(worker_key); });
    }
}

// True while the journal still holds this time or a slower one for the same course and revision.
// With an upload of 62000, a pending 62000 matches, but a newer 60000 does not and so survives the
// acknowledgement of the slower run.
bool CommunityLevelService::_pending_matches(const WorldTimeUpload &record) const {
    auto it = _pending_world_times.find(record.pending_key);
    return it != _pending_world_times.end() &&
           engine::json_text(*it, "fingerprint") == engine::json_text(record.entry, "fingerprint") &&
           engine::json_text(*it, "course_revision") == engine::json_text(record.entry, "course_revision") &&
           it->value("milliseconds", std::int64_t(0)) >= record.milliseconds();
}

// Removes the entry together with its gate and saves the journal at once. If saving fails, the
// entry stays removed in memory and the flag records the failure.
void CommunityLevelService::_acknowledge_pending_world_time(const WorldTimeUpload &record) {
    if (!_pending_matches(record)) return;
    _pending_world_times.erase(record.pending_key);
    _world_time_retry_after.erase(record.pending_key);
    _world_time_save_failed =
        _save_json_file(_path(PENDING_WORLD_TIMES_PATH), _pending_world_times) != engine::OK;
}

// These statuses mean the course is gone or changed, so repeating the upload cannot help. The same
// statuses from the authentication stage say nothing about the course and stay retryable.
bool CommunityLevelService::_world_time_target_unavailable(const CommunityResult &result) {
    const std::int64_t status = result.status.value_or(0);
    return (status == 404 || status == 409 || status == 410) && result.stage != "authentication";
}

void CommunityLevelService::_world_time_record_state(const WorldTimeUpload &record,
                                                     engine::Json state,
                                                     std::optional<std::int64_t> milliseconds) {
    // A worker may outlive a change of server; its progress then no longer belongs in the states
    // on display.
    if (engine::json_text(record.entry, "api_url") != api_base_url()) return;
    const std::string final_state = engine::json_text(state, "state");
    // Only final states are held back. If 62000 has been published while 60000 waits, the 62000
    // result is not shown. An entry without a time defaults to above the maximum and so never
    // counts as better.
    if (auto pending = _pending_world_times.find(record.pending_key);
        pending != _pending_world_times.end() &&
        pending->value("milliseconds", MAX_MILLISECONDS + 1) < record.milliseconds() &&
        (final_state == "published" || final_state == "outside_top10" ||
         final_state == "unavailable"))
        return;  // the status line follows the better time waiting behind this one
    _set_world_time_sync_state(record.level_id(), milliseconds.value_or(record.milliseconds()),
                               std::move(state), record.player_id);
}

// Reports a failure but leaves the journal alone. Callers must acknowledge the entry first when
// the failure is final; otherwise it stays for a later pass.
void CommunityLevelService::_world_time_failed(const WorldTimeUpload &record,
                                               CommunityResult result, const std::string &stage) {
    const bool terminal = _world_time_target_unavailable(result);
    // The stage named by the result wins over the worker's own, so an authentication failure
    // during a submission is explained as authentication.
    const std::string used_stage = !result.stage.empty() ? result.stage : stage;
    const std::string code = _world_time_public_error_code(result.error_code);
    engine::Json state =
        terminal ? state_of("unavailable", "", "This course is unavailable or has changed. Download its current version and play again.")
                 : state_of("retrying", "", "Your world time is saved. Community synchronization will resume automatically.", true);
    state["stage"] = used_stage;
    state["error"] = used_stage == "authentication" ? _world_time_auth_explanation(code, result.error)
                                                    : result.error;
    state["error_code"] = code;
    // Zero stands for a failure that carries no HTTP status.
    state["status"] = result.status.value_or(0);
    _world_time_record_state(record, std::move(state));
    world_time_submission_finished.emit(record.level_id(), result);
}

// Compares against the server, epoch and player captured when the upload was scheduled. The worker
// repeats this after its network steps, because the account may change during any wait.
engine::Task<bool> CommunityLevelService::_world_time_context_matches(const WorldTimeUpload &record) {
    co_return co_await _await_auth_context_matches(engine::json_text(record.entry, "api_url"),
                                                   record.epoch, record.player_id);
}

// ---- the worker --------------------------------------------------------------------------------

engine::Task<void> CommunityLevelService::_flush_world_times(std::string worker_key) {
    // No status is set on this failure, so it counts as retryable and the time stays in the
    // journal.
    const CommunityResult unconfirmed = [] {
        CommunityResult result =
            CommunityResult::failure("Google Play Games could not confirm the account for this run.");
        return result;
    }();
    // Every outcome below returns here through continue or the end of the body, so the release of
    // the worker key after the loop is reached once the queue holds nothing more for it.
    while (true) {
        auto queued = _world_time_queue.find(worker_key);
        if (queued == _world_time_queue.end()) break;
        // Copied before the erase, which invalidates the iterator. With the slot empty, another
        // record can be queued under this key while this one is in flight.
        WorldTimeUpload record = queued->second;
        _world_time_queue.erase(queued);
        // Set before the first wait, so an entry that survives a failure is not retried at once. A
        // better time that has replaced it is not held back.
        if (_pending_matches(record))
            _world_time_retry_after[record.pending_key] = _now_msec() + WORLD_TIME_GATE_MSEC;
        const std::string level_id = record.level_id();

        _world_time_record_state(record, state_of("uploading", "identity", UPLOADING));
        if (!co_await _world_time_context_matches(record)) {
            _world_time_failed(record, unconfirmed, "identity");
            continue;
        }

        std::string revision = engine::json_text(record.entry, "course_revision");
        // An entry may lack a revision. It is then taken from the server, but only if the course
        // content hashes to the fingerprint of the one that was played.
        if (!is_course_revision(revision)) {
            CommunityResult lookup = co_await _request_json("GET", "/levels/" + level_id);
            if (!lookup.ok) {
                // Must precede the report: a course that is gone leaves the journal, while a
                // network failure leaves the entry for the next pass.
                if (_world_time_target_unavailable(lookup)) _acknowledge_pending_world_time(record);
                _world_time_failed(record, lookup, "course_lookup");
                continue;
            }
            const engine::Json level = lookup.data.value("level", engine::Json());
            const std::string found = engine::json_text(lookup.data, "course_revision");
            if (!level.is_object() || !is_course_revision(found) ||
                VelmoraLevelPackage::content_id(level) != engine::json_text(record.entry, "fingerprint")) {
                _acknowledge_pending_world_time(record);
                CommunityResult mismatch = CommunityResult::failure(
                    "The world time could not be matched to this published course.");
                // The 409 is set by hand so that _world_time_failed reports the course as
                // unavailable instead of promising a retry.
                mismatch.status = 409;
                _world_time_failed(record, mismatch, "course_fingerprint");
                continue;
            }
            revision = found;
        }
        if (!co_await _world_time_context_matches(record)) {
            _world_time_failed(record, unconfirmed, "identity");
            continue;
        }

        // Skips the request when an equal or better time was already accepted for this exact
        // course. With 58000 accepted, a record of 60000 is dropped from the journal and the state
        // shows 58000. This path emits no finished signal.
        if (auto accepted = _acknowledged_world_times.find(record.acknowledged_key);
            accepted != _acknowledged_world_times.end() && accepted->second <= record.milliseconds()) {
            const std::int64_t accepted_ms = accepted->second;
            if (_pending_matches(record)) _acknowledge_pending_world_time(record);
            engine::Json state = state_of("published", "complete", "Your world time is published.");
            state["status"] = 0;  // no request was needed
            _world_time_record_state(record, std::move(state), accepted_ms);
            continue;
        }

        _world_time_record_state(record, state_of("uploading", "ranking_lookup", UPLOADING));
        // Fetched for the current revision, not to judge the time. Whether it ranks is left to the
        // server's answer to the submission.
        CommunityResult top = co_await get_top_times(level_id);
        if (!top.ok) {
            if (_world_time_target_unavailable(top) || top.status.value_or(0) == 404 ||
                top.status.value_or(0) == 410)
                _acknowledge_pending_world_time(record);
            _world_time_failed(record, top, "ranking_lookup");
            continue;
        }
        if (!co_await _world_time_context_matches(record)) {
            _world_time_failed(record, unconfirmed, "identity");
            continue;
        }
        // Catches a course republished since the run. The old time is discarded, because it was
        // not set on the course that players now see.
        if (top.value("course_revision") != revision) {
            _acknowledge_pending_world_time(record);
            CommunityResult changed = CommunityResult::failure("The published course revision has changed.");
            changed.status = 409;
            _world_time_failed(record, changed, "course_revision");
            continue;
        }

        _world_time_record_state(record, state_of("uploading", "submission", UPLOADING));
        engine::Json submission = engine::Json::object();
        submission["milliseconds"] = record.milliseconds();
        submission["course_revision"] = revision;
        CommunityResult sent = co_await _request_json("POST", "/levels/" + level_id + "/times",
                                                      submission, record.player_id);
        if (sent.ok) {
            // A new key starts one above the maximum, so the first accepted time always replaces
            // it. Later ones can only lower it: 60000 and then 62000 leaves 60000.
            std::int64_t &best = _acknowledged_world_times.try_emplace(record.acknowledged_key,
                                                                       MAX_MILLISECONDS + 1)
                                     .first->second;
            best = std::min(best, record.milliseconds());
        }
        // Success and an unavailable course both settle the entry. Any other failure keeps it, and
        // the gate set at the start delays the next attempt.
        if (sent.ok || _world_time_target_unavailable(sent)) _acknowledge_pending_world_time(record);
        if (!sent.ok) {
            _world_time_failed(record, sent, "submission");
            continue;
        }
        // Only a JSON true counts; a missing field means not qualified. Either way the server has
        // taken the time, so it is not sent again.
        const bool qualified = sent.data.value("qualified", engine::Json(false)) == true;
        engine::Json state =
            qualified ? state_of("published", "complete", "Your world time is published.")
                      : state_of("outside_top10", "complete", "Your time is outside the current world Top 10.");
        state["status"] = sent.status.value_or(0);
        _world_time_record_state(record, std::move(state));
        world_time_submission_finished.emit(level_id, sent);
    }
    // Released before the wait so that the retry pass sees a free place and can start this course
    // again or another one.
    _world_time_workers.erase(worker_key);
    co_await tree()->next_frame();
    // Takes up entries that were passed over while the worker places were full. Those with a
    // closed gate are skipped, so a failed upload does not loop without pause.
    call_deferred([this] { _retry_pending_world_times(); });
}

}  // namespace velmora
