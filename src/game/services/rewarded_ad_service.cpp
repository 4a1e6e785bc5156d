/*
 * Turns a provider's three callbacks into one RewardResult that a coroutine can await.
 * request_reward() publishes a RewardRequest through _active(), starts a timer and calls the
 * provider's Show. Whichever of close, failure or timeout comes first settles the request and
 * wakes the coroutine.
 */
#include "game/services/rewarded_ad_service.h"

#include "engine/core/scene_tree.h"
#include "engine/core/scene_tree_timer.h"

namespace velmora {

namespace {

struct Provider {
    RewardedAdService::Availability availability;
    RewardedAdService::Show show;
};

Provider &provider() {
    static Provider instance;
    return instance;
}

}  // namespace

// Only notes the reward and leaves the request open: closed() turns the note into a rewarded
// result, while a failure or timeout after it still gives an unrewarded one.
void RewardedAdService::RewardRequest::reward_earned() {
    if (!finished) earned = true;
}

void RewardedAdService::RewardRequest::closed() {
    _finish(earned ? RewardResult{true, ""}
                   : RewardResult{false, "The ad was closed without a reward."});
}

void RewardedAdService::RewardRequest::failed(const std::string &message) {
    _finish(RewardResult{false, message});
}

// The first outcome wins and later ones are dropped. The result is stored before the signal, since
// the awaiting coroutine reads it once woken.
void RewardedAdService::RewardRequest::_finish(RewardResult value) {
    if (finished) return;
    finished = true;
    result = std::move(value);
    completed.emit();
}

std::shared_ptr<RewardedAdService::RewardRequest> &RewardedAdService::_active() {
    static std::shared_ptr<RewardRequest> active;
    return active;
}

void RewardedAdService::set_provider(Availability availability, Show show) {
    if (auto running = _active()) running->failed("The rewarded ad provider became unavailable.");
    provider() = Provider{std::move(availability), std::move(show)};
}

bool RewardedAdService::is_available() {
    if (_active() || !provider().availability || !provider().show) return false;
    const engine::Variant answer = provider().availability();
    const bool *value = answer.get_if<bool>();
    return value && *value;
}

engine::Task<RewardResult> RewardedAdService::request_reward() {
    if (_active()) co_return RewardResult{false, "A rewarded ad is already in progress."};
    if (!is_available()) co_return RewardResult{false, "No rewarded ad is available right now."};
    engine::SceneTree *tree = engine::SceneTree::main();
    if (!tree) co_return RewardResult{false, "The rewarded ad could not be started."};

    auto request = std::make_shared<RewardRequest>();
    _active() = request;
    // The callbacks hold the request weakly, so one that a provider keeps and calls late does not
    // extend the request's life.
    std::weak_ptr<RewardRequest> weak = request;
    // Real time, paused or not: a game paused under the advert must not hold the request open.
    auto timer = tree->create_timer(REQUEST_TIMEOUT_SECONDS, true, false, true);
    engine::Connection timeout = timer->timeout.connect([weak] {
        if (auto r = weak.lock()) r->failed("The rewarded ad did not finish. Please try again.");
    });
    // A copy, so that replacing the provider during the call does not destroy the function being
    // run.
    Show show = provider().show;
    show(
        [weak] {
            if (auto r = weak.lock()) r->reward_earned();
        },
        [weak] {
            if (auto r = weak.lock()) r->closed();
        },
        [weak](const std::string &message) {
            if (auto r = weak.lock())
                r->failed(message.empty() ? "The rewarded ad could not be shown." : message);
        });
    // Show may answer before it returns; waiting then would miss the signal already emitted.
    if (!request->finished) co_await request->completed.next();
    timeout.disconnect();
    if (_active() == request) _active().reset();
    if (!request->finished) co_return RewardResult{false, "The rewarded ad could not be shown."};
    co_return request->result;
}

}  // namespace velmora
