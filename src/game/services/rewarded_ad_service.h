// One awaitable rewarded advert with a single answer, over the callback-style advert of the
// platform bridge. Process-wide: there are no instances, and one request runs at a time across
// every screen. The bridge installs the provider pair while it has a native advert service;
// without one no rewarded advert is ever available.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/signal.h"
#include "engine/core/task.h"
#include "engine/core/variant.h"

namespace velmora {

struct RewardResult {
    bool rewarded = false;
    std::string error;  // "" when rewarded
};

class RewardedAdService {
public:
    static constexpr double REQUEST_TIMEOUT_SECONDS = 180.0;

    // Counts as available only when it answers exactly the bool true.
    using Availability = std::function<engine::Variant()>;
    using Earned = std::function<void()>;
    using Closed = std::function<void()>;
    using Failed = std::function<void(const std::string &message)>;
    using Show = std::function<void(Earned, Closed, Failed)>;

    class RewardRequest {
    public:
        bool finished = false;
        bool earned = false;
        RewardResult result;
        engine::Signal<> completed;

        void reward_earned();
        void closed();
        void failed(const std::string &message = "The rewarded ad could not be shown.");

    private:
        void _finish(RewardResult value);
    };

    RewardedAdService() = delete;

    // Fails a running request, then stores the new pair (either may be empty).
    static void set_provider(Availability availability, Show show);
    static bool is_available();
    static engine::Task<RewardResult> request_reward();
    static bool is_request_running() { return _active() != nullptr; }

private:
    static std::shared_ptr<RewardRequest> &_active();
};

}  // namespace velmora
