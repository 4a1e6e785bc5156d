// The records kept beside the library: publication states (which drafts are published or
// awaiting confirmation) and the world times waiting for upload, with their status lines.
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/project_settings.h"
#include "engine/io/file_system.h"
#include "engine/io/sha256.h"
#include "engine/io/unicode.h"
#include "engine/io/hex.h"
#include "game/community/community_level_service.h"
#include "game/community/creator_identity.h"
#include "game/level/velmora_level_definition.h"
#include "game/level/velmora_level_package.h"

namespace velmora {
namespace {

bool is_course_revision(const std::string &text) { return engine::is_lower_hex(text, 64); }
bool is_course_fingerprint(const std::string &text) {
    return text.rfind("import-", 0) == 0 && engine::is_lower_hex(text.substr(7), 64);
}

std::string lower_ascii(std::string text) {
    for (char &c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

constexpr std::int64_t MAX_WORLD_TIME_MS = 86400000;

}  // namespace

// ---- publication states ------------------------------------------------------------------------

void CommunityLevelService::_load_publications() {
    _publications = engine::Json::object();
    _publication_store_error = false;
    const std::string path = _path(PUBLICATIONS_PATH);
    if (!engine::file_exists(path)) return;
    engine::FileReadResult file = engine::read_file(path);
    engine::JsonParseResult parsed;
    if (file.error == engine::OK) parsed = engine::parse_json(file.bytes);
    // An unreadable store may stand for uploads the server already accepted: every draft stays
    // locked until a start finds the file readable, and the file is never overwritten meanwhile.
    if (file.error != engine::OK || !parsed.ok || !parsed.value.is_object()) {
        _publication_store_error = true;
        return;
    }
    _publications = parsed.value;
}

bool CommunityLevelService::is_level_published(const std::string &level_id) const {
    if (auto it = _library.find(level_id);
        it != _library.end() && it->second.source == LibraryEntry::SOURCE_PUBLISHED)
        return true;
    auto record = _publications.find(level_id);
    return record != _publications.end() && record->is_object() &&
           engine::json_text(*record, "state") == "published";
}

bool CommunityLevelService::is_publication_pending(const std::string &level_id) const {
    if (_publication_store_error) return true;
    auto record = _publications.find(level_id);
    return record != _publications.end() && record->is_object() &&
           engine::json_text(*record, "state") == "pending";
}

// ---- address rule ------------------------------------------------------------------------------

bool CommunityLevelService::_transport_url_allowed(const std::string &url) {
    if (url.empty() || engine::trim_text(url) != url) return false;
    if (url.find_first_of("\\\r\n\t") != std::string::npos) return false;
    // Trimming covers only codes up to 32; other white space at the ends is refused too.
    if (std::isspace(static_cast<unsigned char>(url.front())) ||
        std::isspace(static_cast<unsigned char>(url.back())))
        return false;
    const std::size_t marker = url.find("://");
    if (marker == std::string::npos) return false;
    const std::string scheme = lower_ascii(url.substr(0, marker));
    if (scheme != "https" && scheme != "http") return false;
    std::string authority = url.substr(marker + 3);
    for (char stop : {'/', '?', '#'}) authority = authority.substr(0, authority.find(stop));
    authority = lower_ascii(authority);
    if (authority.empty() || authority.find_first_of("@ ") != std::string::npos) return false;
    if (scheme == "https") return true;
    if (!engine::ProjectSettings::is_debug_build()) return false;
    const std::string host = authority.substr(0, authority.find(':'));
    return host == "localhost" || host == "127.0.0.1" || authority == "[::1]" ||
           authority.rfind("[::1]:", 0) == 0;
}

bool CommunityLevelService::api_configured() const {
    return _transport_url_allowed(api_base_url());
}

// ---- world times, local half -------------------------------------------------------------------

void CommunityLevelService::_load_pending_world_times() {
    _pending_world_times = engine::Json::object();
    const engine::Json stored = _load_store(PENDING_WORLD_TIMES_PATH, true);
    for (const auto &[key, value] : stored.items()) {
        if (!engine::is_lower_hex(key, 64) || !value.is_object()) continue;
        auto ms = value.find("milliseconds");
        if (ms == value.end() || !ms->is_number()) continue;
        const double milliseconds = ms->get<double>();
        if (!std::isfinite(milliseconds) || std::floor(milliseconds) != milliseconds ||
            milliseconds < 1 || milliseconds > MAX_WORLD_TIME_MS)
            continue;
        const std::string level_id = engine::json_text(value, "level_id");
        const std::string owner = engine::json_text(value, "owner");
        const std::string fingerprint = engine::json_text(value, "fingerprint");
        const std::string api_url = engine::json_text(value, "api_url");
        const std::string revision = engine::json_text(value, "course_revision");
        if (!engine::is_lower_hex(level_id, 32) || !engine::is_lower_hex(owner, 64) ||
            !is_course_fingerprint(fingerprint) || !_transport_url_allowed(api_url))
            continue;
        if (!revision.empty() && !is_course_revision(revision)) continue;
        if (value.contains("course_revision") && !value["course_revision"].is_string()) continue;
        _pending_world_times[key] = {{"level_id", level_id},
                                     {"milliseconds", static_cast<std::int64_t>(milliseconds)},
                                     {"course_revision", revision},
                                     {"fingerprint", fingerprint},
                                     {"api_url", api_url},
                                     {"owner", owner}};
    }
}

std::string CommunityLevelService::_world_time_key(const std::string &level_id,
                                                   const std::string &player_id) const {
    return engine::sha256_hex(api_base_url() + "|" + level_id + "|" + player_id);
}

void CommunityLevelService::_set_world_time_sync_state(const std::string &level_id,
                                                       std::int64_t milliseconds,
                                                       engine::Json state,
                                                       const std::string &player_id) {
    const std::string player = player_id.empty() ? _current_verified_player() : player_id;
    if (!state.is_object()) state = engine::Json::object();
    state["milliseconds"] = milliseconds;
    auto retryable = state.find("retryable");
    state["retryable"] = retryable != state.end() && retryable->is_boolean() && retryable->get<bool>();
    state["error"] =
        engine::utf8_cut(engine::strip_controls(engine::json_text(state, "error")), 280);
    state["error_code"] = _world_time_public_error_code(engine::json_text(state, "error_code"));
    _world_time_sync_states[_world_time_key(level_id, player)] = std::move(state);
    world_time_sync_changed.emit(level_id);
}

engine::Json CommunityLevelService::get_world_time_sync_state(const std::string &level_id) const {
    const std::string key = _world_time_key(level_id, _current_verified_player());
    engine::Json state = engine::Json::object();
    if (auto it = _world_time_sync_states.find(key); it != _world_time_sync_states.end())
        state = it->second;
    if (auto pending = _pending_world_times.find(key); pending != _pending_world_times.end()) {
        if (state.empty()) {
            state = {{"state", "pending"},
                     {"stage", "queued"},
                     {"message", "Your world time is saved on this device and waiting to upload."},
                     {"retryable", true}};
        }
        state["milliseconds"] = (*pending)["milliseconds"];
        const engine::Json backoff = authentication_retry_state();
        if (!backoff.empty()) {
            const std::string code =
                _world_time_public_error_code(engine::json_text(backoff, "error_code"));
            state["state"] = "waiting";
            state["stage"] = "authentication";
            state["message"] =
                "Your world time is saved. Community synchronization will resume automatically.";
            state["retry_after_seconds"] = backoff["retry_after_seconds"];
            state["error_code"] = code;
            state["error"] = _world_time_auth_explanation(code, engine::json_text(backoff, "error"));
            state["status"] = backoff.value("status", engine::Json(0));
        }
        if (_world_time_save_failed) {
            state["message"] =
                "Keep the game open until your time uploads. Saving it for the next launch "
                "failed; check free storage.";
        }
    }
    return state;
}

std::string CommunityLevelService::_world_time_public_error_code(const std::string &code) {
    static const char *const sources[] = {"token_exchange", "app_verification", "player_profile"};
    static const char *const reasons[] = {
        "invalid_client",     "deleted_client",        "unauthorized_client", "service_disabled",
        "access_not_configured", "insufficient_scope", "redirect_uri_mismatch", "invalid_request",
        "invalid_scope",      "org_internal",          "invalid_grant",       "access_denied",
        "invalid_token",      "unauthenticated",       "permission_denied",   "not_found",
        "failed_precondition", "rate_limited",         "transport_error",     "upstream_unavailable",
        "invalid_response",   "rejected"};
    const std::string prefix = "google_";
    if (code.rfind(prefix, 0) != 0) return "";
    for (const char *source : sources) {
        const std::string head = prefix + source + "_";
        if (code.rfind(head, 0) != 0) continue;
        const std::string rest = code.substr(head.size());
        const std::size_t bar = rest.find('_');
        if (bar == std::string::npos) return "";
        const std::string status = rest.substr(0, bar);
        const std::string reason = rest.substr(bar + 1);
        const bool status_ok =
            status == "0" || (status.size() == 3 && std::isdigit((unsigned char)status[0]) &&
                              std::isdigit((unsigned char)status[1]) &&
                              std::isdigit((unsigned char)status[2]) && std::stoi(status) >= 100 &&
                              std::stoi(status) <= 599);
        if (!status_ok) return "";
        for (const char *allowed : reasons)
            if (reason == allowed) return code;
        return "";
    }
    return "";
}

void CommunityLevelService::_queue_completed_world_time(const engine::Json &level,
                                                        double elapsed) {
    const std::string level_id = engine::json_text(level, "level_id");
    const std::int64_t milliseconds =
        std::isfinite(elapsed) ? std::max<std::int64_t>(1, std::llround(elapsed * 1000.0)) : 0;
    std::optional<LibraryEntry> entry = library_entry(level_id);
    const PlayGamesIdentity identity = CreatorIdentity::verified_account_identity();
    const bool server_entry = entry && entry->id == level_id && entry->is_server_copy();
    if (!_online_access_allowed() || !api_configured() || !identity.ok || !server_entry ||
        !std::isfinite(elapsed) || elapsed <= 0.0 || elapsed > 86400.0) {
        _set_world_time_sync_state(
            level_id, milliseconds,
            {{"state", "local_only"},
             {"stage", "eligibility"},
             {"message", "Local time saved. This run is not eligible for online submission."}});
        return;
    }
    const std::string current_url = api_base_url();
    if (entry->api_url.value_or(current_url) != current_url) {
        _set_world_time_sync_state(level_id, milliseconds,
                                   {{"state", "local_only"},
                                    {"stage", "server"},
                                    {"message",
                                     "This course is unavailable or has changed. Download its "
                                     "current version and play again."}});
        return;
    }
    const std::string fingerprint = VelmoraLevelPackage::content_id(level);
    if (entry->course_fingerprint && *entry->course_fingerprint != fingerprint) {
        _set_world_time_sync_state(level_id, milliseconds,
                                   {{"state", "local_only"},
                                    {"stage", "course_fingerprint"},
                                    {"message",
                                     "The saved course does not match its download. Download it "
                                     "again before submitting a world time."}});
        return;
    }
    const std::string revision =
        entry->course_revision && entry->course_revision->is_string()
            ? entry->course_revision->get<std::string>()
            : std::string();
    const std::string worker_key = current_url + "|" + level_id + "|" + identity.player_id;
    const std::string acknowledged_key = worker_key + "|" + fingerprint + "|" + revision;
    if (auto it = _acknowledged_world_times.find(acknowledged_key);
        it != _acknowledged_world_times.end() && it->second <= milliseconds)
        return;
    const std::string key = _world_time_key(level_id, identity.player_id);
    if (auto pending = _pending_world_times.find(key);
        pending != _pending_world_times.end() &&
        engine::json_text(*pending, "fingerprint") == fingerprint &&
        engine::json_text(*pending, "course_revision") == revision &&
        pending->value("milliseconds", std::int64_t(0)) <= milliseconds)
        return;

    _pending_world_times[key] = {{"level_id", level_id},
                                 {"milliseconds", milliseconds},
                                 {"course_revision", revision},
                                 {"fingerprint", fingerprint},
                                 {"api_url", current_url},
                                 {"owner", engine::sha256_hex(identity.player_id)}};
    _world_time_save_failed =
        _save_json_file(_path(PENDING_WORLD_TIMES_PATH), _pending_world_times) != engine::OK;
    _set_world_time_sync_state(
        level_id, milliseconds,
        {{"state", "pending"},
         {"stage", "queued"},
         {"message", "Uploading your world time…"},
         {"retryable", true},
         {"error", _world_time_save_failed
                       ? "The upload could not be saved for the next launch. Check free storage."
                       : ""}},
        identity.player_id);
    _world_time_retry_after.erase(key);
    _retry_pending_world_times();
}

}  // namespace velmora
