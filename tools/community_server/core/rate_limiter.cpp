#include "core/rate_limiter.h"

namespace community_server {

bool RateLimiter::allow(const std::string &key, int limit, std::int64_t now) {
    if (limit <= 0) return true;
    std::lock_guard lock(_mutex);
    // Keys whose window has emptied are dropped so the map does not grow with every address.
    if (_attempts.size() > 100000) {
        std::erase_if(_attempts, [&](const auto &entry) {
            return entry.second.empty() || entry.second.back() <= now - WINDOW_SECONDS;
        });
    }
    auto &times = _attempts[key];
    while (!times.empty() && times.front() <= now - WINDOW_SECONDS) times.pop_front();
    if (static_cast<int>(times.size()) >= limit) return false;
    times.push_back(now);
    return true;
}

void RateLimiter::clear() {
    std::lock_guard lock(_mutex);
    _attempts.clear();
}

}  // namespace community_server
