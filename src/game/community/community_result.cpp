/*
 * Looks up members kept by name and flattens a result into one JSON object, in which the typed
 * fields are written over same-named members.
 */
#include "game/community/community_result.h"

namespace velmora {

const engine::Json &CommunityResult::value(const std::string &key) const {
    static const engine::Json none;
    auto it = values.find(key);
    return it == values.end() ? none : *it;
}

// The reply bytes in `body` are left out. A "status" kept through with() survives only while the
// typed status is unset, and "ok" is replaced in every case.
engine::Json CommunityResult::to_json() const {
    engine::Json out = values.is_object() ? values : engine::Json::object();
    out["ok"] = ok;
    if (!error.empty()) out["error"] = error;
    if (offline) out["offline"] = true;
    if (restricted) out["restricted"] = true;
    if (pending) out["pending"] = true;
    if (status) out["status"] = *status;
    if (!error_code.empty()) out["error_code"] = error_code;
    if (!data.empty()) out["data"] = data;
    if (rejected) out["rejected"] = true;
    if (already_voted) out["already_voted"] = true;
    if (!stage.empty()) out["stage"] = stage;
    if (retryable) out["retryable"] = true;
    if (retry_after_seconds) out["retry_after_seconds"] = *retry_after_seconds;
    if (!warning.empty()) out["warning"] = warning;
    return out;
}

}  // namespace velmora
