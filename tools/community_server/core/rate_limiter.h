// Counts attempts per key over a sliding hour of the server clock, so that votes, reports,
// sign-ins and publications from one source can be answered 429 past their limit.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace community_server {

class RateLimiter final {
public:
    static constexpr std::int64_t WINDOW_SECONDS = 3600;

    // Counts one attempt for `key` at `now` and answers whether it stays within `limit`
    // attempts per window. A refused attempt is not counted. A limit of 0 or less never refuses.
    bool allow(const std::string &key, int limit, std::int64_t now);
    void clear();

private:
    std::mutex _mutex;
    std::map<std::string, std::deque<std::int64_t>> _attempts;
};

}  // namespace community_server
