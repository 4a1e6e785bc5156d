// The answer of every community operation that stores levels or goes online: success or a message
// for the player, with the recurring flags typed and the members of single operations ("level",
// "entry", "cover_copied", ...) kept by name. Never thrown; always returned.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/io/json.h"

namespace velmora {

struct CommunityResult {
    bool ok = false;
    std::string error;
    bool offline = false;
    bool restricted = false;  // set only by the privacy gate, always with `offline`
    bool pending = false;
    std::optional<std::int64_t> status;  // HTTP status of a server reply
    std::string error_code;              // at most 64 characters
    engine::Json data = engine::Json::object();
    bool rejected = false;
    bool already_voted = false;
    std::string stage;
    bool retryable = false;
    std::optional<std::int64_t> retry_after_seconds;
    std::string warning;
    // The reply bytes of a byte request.
    std::string body;
    // Members that only one operation returns, by their names.
    engine::Json values = engine::Json::object();

    static CommunityResult success() {
        CommunityResult result;
        result.ok = true;
        return result;
    }
    static CommunityResult failure(std::string message) {
        CommunityResult result;
        result.error = std::move(message);
        return result;
    }

    CommunityResult &with(const std::string &key, engine::Json value) {
        values[key] = std::move(value);
        return *this;
    }
    const engine::Json &value(const std::string &key) const;

    // The object form: "ok" always, the other recurring keys when set, then `values`.
    engine::Json to_json() const;
};

}  // namespace velmora
